/*
 * Routes Xlib's handling of a lost connection to a stored callback, and asks the server for
 * detectable key auto-repeat on a given display.
 */
#include "platform/xlib_hooks.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <atomic>

namespace platform {
namespace {

// Null until a callback is stored; until then the handler calls nothing and returns.
std::atomic<void (*)()> EndForLostConnection = nullptr;

int OnConnectionLost(Display*) {
    if (void (*end)() = EndForLostConnection.load()) end();
    return 0;  // Xlib exits after a handler that returns
}

}  // namespace

void EndOnXlibConnectionLoss(void (*end)()) {
    EndForLostConnection = end;
    XSetIOErrorHandler(&OnConnectionLost);
}

bool AskForDetectableAutoRepeat(void* display) {
    Bool supported = False;
    return XkbSetDetectableAutoRepeat(static_cast<Display*>(display), True, &supported) == True && supported == True;
}

}  // namespace platform

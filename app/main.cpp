#include "app/shell.h"
#include "platform/process.h"

int main() {
    platform::SettleProcess();
    if (!StartTumblora()) return 1;
    RunEventLoop();
    ShutDownTumblora();
    return 0;
}

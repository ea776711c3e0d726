#include "app/shell.h"
#include "platform/events.h"
#include "platform/patterns.h"
#include "platform/toolkit.h"
#include "platform/windows.h"

void ShutDownTumblora() {
    platform::ReleasePatterns();
    platform::ReleaseWidgets();
    platform::ReleaseWindows();
    platform::DiscardEvents();
    platform::StopToolkit();
}

#include "app/shell.h"
#include "media/media.h"
#include "platform/events.h"
#include "platform/fonts.h"
#include "platform/images.h"
#include "platform/patterns.h"
#include "platform/toolkit.h"
#include "platform/windows.h"

void ShutDownTumblora() {
    ReleaseAudio();
    platform::ReleasePatterns();
    platform::ReleaseWidgets();
    platform::ReleaseWindows();
    platform::ReleaseImages();
    platform::ReleaseFonts();
    platform::DiscardEvents();
    platform::StopToolkit();
}

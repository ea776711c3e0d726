// Test entry for tests that need the real toolkit: starts it once and keeps it for every test of the
// program. Always on the offscreen platform, whatever the caller's environment names: listing or
// running these tests never needs a display, and every run draws the same pixels. Only the platform's
// own options (its screens, from a configuration file) may come from the environment.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/accessibility.h"
#include "platform/events.h"
#include "platform/fonts.h"
#include "platform/images.h"
#include "platform/patterns.h"
#include "platform/toolkit.h"
#include "platform/windows.h"

int main(int argc, char** argv) {
    const char* asked = std::getenv("QT_QPA_PLATFORM");
    if (asked == nullptr || std::strncmp(asked, "offscreen:", 10) != 0) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    testing::InitGoogleTest(&argc, argv);
    const std::string failure = platform::StartToolkit();
    if (!failure.empty()) {
        fprintf(stderr, "%s\n", failure.c_str());
        return 1;
    }
    platform::InstallAccessibleRoles();
    const int result = RUN_ALL_TESTS();
    // What the tests left behind goes before the toolkit does.
    platform::ReleasePatterns();
    platform::ReleaseWidgets();
    platform::ReleaseWindows();
    platform::ReleaseImages();
    platform::ReleaseFonts();
    platform::DiscardEvents();
    platform::StopToolkit();
    return result;
}

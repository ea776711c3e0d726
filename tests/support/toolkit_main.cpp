// Test entry for tests that need the real toolkit: starts it once (on the offscreen platform unless
// a display is asked for) and keeps it for every test of the program.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/toolkit.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing::InitGoogleTest(&argc, argv);
    const std::string failure = platform::StartToolkit();
    if (!failure.empty()) {
        fprintf(stderr, "%s\n", failure.c_str());
        return 1;
    }
    const int result = RUN_ALL_TESTS();
    platform::StopToolkit();
    return result;
}

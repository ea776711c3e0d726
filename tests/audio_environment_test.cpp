// The audio library is quietened while it reads its settings, and the environment is then left as
// the program found it: whatever the program or a library starts later inherits it unchanged.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/audio.h"

namespace {

TEST(AudioEnvironment, TheLogSettingLentToTheLibraryIsTakenBack) {
    unsetenv("ALSOFT_LOGLEVEL");
    platform::PrepareAudioLibrary();
    EXPECT_EQ(std::getenv("ALSOFT_LOGLEVEL"), nullptr);
}

}  // namespace

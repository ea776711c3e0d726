// The audio library is loaded at run time, so a machine without it still runs Tumblora in silence.
#include <gtest/gtest.h>

#include "platform/openal_library.h"

namespace {

TEST(AudioLibrary, AMissingLibraryGivesNothingInsteadOfFailingToStart) {
    EXPECT_EQ(platform::LoadOpenAl("libtumblora-no-such-openal.so.1"), nullptr);
    EXPECT_EQ(platform::LoadOpenAl("libm.so.6"), nullptr) << "a library without the audio functions";
}

TEST(AudioLibrary, TheInstalledLibraryLoadsWhole) {
    const platform::OpenAlLibrary* library = platform::LoadOpenAl();
    ASSERT_NE(library, nullptr);
    EXPECT_NE(library->alcOpenDevice, nullptr);
    EXPECT_NE(library->alSourcePlay, nullptr);
    EXPECT_EQ(platform::LoadOpenAl(), library) << "loaded once";
}

}  // namespace

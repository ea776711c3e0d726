// The audio library is loaded at run time, so a machine without it still runs Tumblora in silence.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>

#include "platform/audio.h"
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

// The library's log is kept off through the environment while it reads its settings; afterwards the
// environment is as the program found it. (ctest runs each test in a process of its own, so each one
// prepares the library afresh.)
TEST(AudioLibrary, PreparingItTakesItsLogLevelBackOutOfTheEnvironment) {
    unsetenv("ALSOFT_LOGLEVEL");
    platform::PrepareAudioLibrary();
    EXPECT_EQ(std::getenv("ALSOFT_LOGLEVEL"), nullptr) << "the log level chosen for the library stayed set";
}

TEST(AudioLibrary, PreparingItKeepsTheUsersOwnLogLevel) {
    setenv("ALSOFT_LOGLEVEL", "2", 1);
    platform::PrepareAudioLibrary();
    ASSERT_NE(std::getenv("ALSOFT_LOGLEVEL"), nullptr);
    EXPECT_STREQ(std::getenv("ALSOFT_LOGLEVEL"), "2");
}

}  // namespace

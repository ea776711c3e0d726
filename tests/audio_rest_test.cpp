// The audio output rests (stops mixing) once it has been quiet for a while and wakes for the next
// sound, so an idle window costs no processor time. OpenAL's null output stands in for a sound card:
// it mixes in real time like one, and its clock stands still while it rests.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "media/embedded_assets.h"
#include "platform/audio.h"
#include "platform/testing/looks.h"
#include "platform/testing/probe.h"
#include "state/object_numbers.h"
#include "support/sound_output.h"

namespace {

class NullOutputEnvironment : public testing::Environment {
public:
    void SetUp() override {
        char pattern[] = "/tmp/tumblora-rest-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory_ = pattern;
        const std::string config = directory_ + "/alsoft.conf";
        std::ofstream(config) << "[general]\ndrivers = null\n";
        setenv("ALSOFT_CONF", config.c_str(), 1);
        // OpenAL's null output is the output under test: no desktop sound server may take its place.
        sound_testing::ShutOutSoundServers(directory_);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }

private:
    std::string directory_;
};

[[maybe_unused]] const auto* const NullOutput = testing::AddGlobalTestEnvironment(new NullOutputEnvironment);

bool Resting() { return platform::testing::LookAtAudioOutput()->resting; }
std::int64_t FramesMixed() { return platform::testing::LookAtAudioOutput()->framesMixed; }

// Runs the toolkit until the condition holds; false after `seconds` without it.
bool PumpUntil(const std::function<bool()>& condition, int seconds) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        platform::testing::Pump(20);
    }
    return true;
}

class AudioRest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(platform::OpenAudioOutput()) << "OpenAL's null output should open";
        ASSERT_TRUE(platform::testing::LookAtAudioOutput().has_value());
        platform::EnableOggVorbis();
        ASSERT_TRUE(platform::DecodeSound(RollSound, RollSoundData, RollSoundDataSize));
    }
    void TearDown() override { platform::CloseAudioOutput(); }
};

TEST_F(AudioRest, AQuietOutputRestsAndWakesForEachSound) {
    EXPECT_FALSE(Resting()) << "a fresh output mixes until it has been quiet for a while";
    ASSERT_TRUE(PumpUntil(Resting, 10)) << "a quiet output never rested";
    const std::int64_t restedAt = FramesMixed();
    platform::testing::Pump(200);
    EXPECT_EQ(FramesMixed(), restedAt) << "a resting output still mixes";

    for (int sound = 0; sound < 2; ++sound) {
        SCOPED_TRACE("sound " + std::to_string(sound + 1));
        ASSERT_TRUE(platform::PlaySound(RollSound));
        ASSERT_TRUE(platform::testing::WaitForAudioOutput()) << "the output never took the request";
        EXPECT_FALSE(Resting()) << "playing must wake the output";
        const std::int64_t wokenAt = FramesMixed();
        // The clip lasts about 2.1 s: the output mixes it, then rests again.
        ASSERT_TRUE(PumpUntil([&] { return FramesMixed() > wokenAt + 44100; }, 10)) << "the clip is not mixed";
        EXPECT_FALSE(Resting()) << "rested while the clip was still playing";
        ASSERT_TRUE(PumpUntil(Resting, 10)) << "never rested after the clip";
        EXPECT_GE(FramesMixed(), wokenAt + platform::testing::LookAtSound(RollSound)->frames)
            << "rested before the whole clip was mixed";
    }
}

}  // namespace

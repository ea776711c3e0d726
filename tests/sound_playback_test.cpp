// Playing the roll sound, heard through OpenAL's wave-file output: what reaches the output is read
// back from the recording and compared, sample by sample, with the stream decoded by vorbisfile.
// Time is counted in recorded frames: the output's own count of mixed frames, read around each play
// request, says where in the recording the clip must start.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "media/embedded_assets.h"
#include "platform/audio.h"
#include "platform/testing/looks.h"
#include "state/object_numbers.h"
#include "support/sound_output.h"

namespace {

using sound_testing::kPeriodFrames;

[[maybe_unused]] const auto* const Recorder =
    testing::AddGlobalTestEnvironment(new sound_testing::WaveRecorderEnvironment);

// Recorded samples may differ from the decoded ones by this much (float mixing, rounding).
constexpr int kSampleTolerance = 2;

// Where the output stood around one play request: the clip must start in [before, after + period].
struct PlayRequest {
    std::int64_t before = 0;
    std::int64_t after = 0;
};

class SoundPlayback : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(platform::OpenAudioOutput());
        ASSERT_TRUE(platform::testing::LookAtAudioOutput().has_value()) << "the output must report its clock";
        ASSERT_EQ(platform::testing::LookAtAudioOutput()->sampleRate, 44100);
        platform::EnableOggVorbis();
        ASSERT_TRUE(platform::DecodeSound(RollSound, RollSoundData, RollSoundDataSize));
        auto reference = sound_testing::DecodeForReference(RollSoundData, RollSoundDataSize);
        ASSERT_TRUE(reference.has_value());
        ASSERT_EQ(reference->channels, 2);
        clip_ = reference->samples;
        clipFrames_ = std::int64_t(clip_.size()) / 2;
        ASSERT_EQ(clipFrames_, platform::testing::LookAtSound(RollSound)->frames);
        for (std::int16_t sample : clip_) clipPeak_ = std::max(clipPeak_, std::abs(int(sample)));
        const auto loud = std::find_if(clip_.begin(), clip_.end(), [&](std::int16_t s) {
            return std::abs(int(s)) > clipPeak_ / 4;
        });
        transientFrame_ = (loud - clip_.begin()) / 2;
    }
    void TearDown() override { platform::CloseAudioOutput(); }

    static std::int64_t FramesMixed() { return platform::testing::LookAtAudioOutput()->framesMixed; }

    // Waits until the output has mixed up to a frame; a stalled output fails instead of hanging.
    static void WaitUntilMixed(std::int64_t frame) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (FramesMixed() < frame) {
            ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "the output stopped mixing";
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    static PlayRequest Play() {
        PlayRequest request;
        request.before = FramesMixed();
        EXPECT_TRUE(platform::PlaySound(RollSound));
        EXPECT_TRUE(platform::testing::WaitForAudioOutput()) << "the output never took the request";
        request.after = FramesMixed();
        return request;
    }

    // Closes the output (which completes the file) and reads what was recorded.
    std::optional<sound_testing::Recording> StopAndRead() {
        platform::CloseAudioOutput();
        auto recording = sound_testing::ReadWave(sound_testing::RecordingPath());
        if (recording) {
            EXPECT_EQ(recording->channels, 2);
            EXPECT_EQ(recording->rate, 44100);
        }
        return recording;
    }

    // Where the clip's beginning lies in the recording for one request: the frame inside the allowed
    // window from which the recording repeats the clip's opening, up to past its first loud click.
    std::optional<std::int64_t> FindStart(const sound_testing::Recording& recording, PlayRequest request) const {
        const std::int64_t compared = transientFrame_ + 2205;
        for (std::int64_t start = request.before; start <= request.after + kPeriodFrames; ++start) {
            if (start + compared > recording.Frames()) break;
            bool same = true;
            for (std::int64_t i = 0; i < compared * 2 && same; ++i)
                same = std::abs(recording.samples[start * 2 + i] - clip_[i]) <= kSampleTolerance;
            if (same) return start;
        }
        return std::nullopt;
    }

    // What the recording should hold when the clip started at each of the starts (in order), each
    // start cutting off the copy before it: silence, then the clip from its beginning at every start.
    std::vector<std::int16_t> Expected(const std::vector<std::int64_t>& starts, std::int64_t frames) const {
        std::vector<std::int16_t> expected(frames * 2, 0);
        for (std::size_t k = 0; k < starts.size(); ++k) {
            const std::int64_t end = k + 1 < starts.size() ? starts[k + 1] : frames;
            for (std::int64_t f = starts[k]; f < end && f - starts[k] < clipFrames_; ++f)
                for (int c = 0; c < 2; ++c) expected[f * 2 + c] = clip_[(f - starts[k]) * 2 + c];
        }
        return expected;
    }

    // The first frame where recording and expectation part, or nothing when they agree throughout.
    static std::optional<std::int64_t> FirstDifference(const sound_testing::Recording& recording,
                                                       const std::vector<std::int16_t>& expected) {
        for (std::size_t i = 0; i < expected.size(); ++i)
            if (std::abs(recording.samples[i] - expected[i]) > kSampleTolerance) return std::int64_t(i / 2);
        return std::nullopt;
    }

    static int Peak(const sound_testing::Recording& recording) {
        int peak = 0;
        for (std::int16_t sample : recording.samples) peak = std::max(peak, std::abs(int(sample)));
        return peak;
    }

    std::vector<std::int16_t> clip_;
    std::int64_t clipFrames_ = 0;
    int clipPeak_ = 0;
    std::int64_t transientFrame_ = 0;  // the clip's first loud click
};

TEST_F(SoundPlayback, PlaysTheClipOnceFromItsBeginning) {
    WaitUntilMixed(4 * kPeriodFrames);  // some silence first, so a start at frame 0 proves nothing
    const PlayRequest request = Play();
    WaitUntilMixed(request.after + clipFrames_ + 8 * kPeriodFrames);  // long enough to hear any loop
    const auto recording = StopAndRead();
    ASSERT_TRUE(recording.has_value()) << "the recorder's file should be complete once closed";

    const auto start = FindStart(*recording, request);
    ASSERT_TRUE(start.has_value()) << "the clip's opening should start within one mixing period of "
                                   << request.before << ".." << request.after;
    const auto firstSound = std::find_if(recording->samples.begin(), recording->samples.end(),
                                         [](std::int16_t s) { return s != 0; });
    const auto firstClipSound =
        std::find_if(clip_.begin(), clip_.end(), [](std::int16_t s) { return s != 0; });
    EXPECT_EQ((firstSound - recording->samples.begin()) / 2, *start + (firstClipSound - clip_.begin()) / 2)
        << "the first sound in the output is the clip's own first sample";

    const auto difference = FirstDifference(*recording, Expected({*start}, recording->Frames()));
    EXPECT_FALSE(difference.has_value())
        << "the recording leaves the clip (played once, unchanged, then silence) at frame " << *difference
        << "; the clip started at frame " << *start;
    EXPECT_EQ(Peak(*recording), clipPeak_) << "full volume, no more";
}

// A play request while the clip plays cuts it off and starts it over; several in a row do so each
// time, and two copies are never heard together.
TEST_F(SoundPlayback, PlayingAgainRestartsFromTheBeginning) {
    WaitUntilMixed(4 * kPeriodFrames);
    std::vector<PlayRequest> requests;
    requests.push_back(Play());
    // Into the first burst of clicks, then a little later into the restarted clip's own first burst.
    for (const double seconds : {0.35, 0.2}) {
        WaitUntilMixed(requests.back().after + std::int64_t(seconds * 44100));
        requests.push_back(Play());
    }
    WaitUntilMixed(requests.back().after + clipFrames_ + 8 * kPeriodFrames);
    const auto recording = StopAndRead();
    ASSERT_TRUE(recording.has_value());

    std::vector<std::int64_t> starts;
    for (const PlayRequest& request : requests) {
        const auto start = FindStart(*recording, request);
        ASSERT_TRUE(start.has_value()) << "request " << starts.size() + 1 << " at frames " << request.before
                                       << ".." << request.after << " did not start the clip over";
        starts.push_back(*start);
    }
    for (std::size_t k = 1; k < starts.size(); ++k) {
        ASSERT_LT(starts[k - 1] + transientFrame_, starts[k]) << "each restart cuts into a playing clip";
        const std::int64_t transient = starts[k] + transientFrame_;
        EXPECT_GT(std::abs(int(recording->samples[transient * 2])), clipPeak_ / 4)
            << "the opening click sounds again at restart " << k;
    }

    const auto difference = FirstDifference(*recording, Expected(starts, recording->Frames()));
    EXPECT_FALSE(difference.has_value()) << "the recording leaves the cut-and-restarted clip at frame "
                                         << *difference;
    EXPECT_LE(Peak(*recording), clipPeak_) << "two copies played over each other";
}

}  // namespace

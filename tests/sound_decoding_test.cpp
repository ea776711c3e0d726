// Decoding the embedded roll sound, and what becomes of streams that are cut short or damaged: each
// either decodes what it really holds or fails with its number left empty, and never reads past its
// block (the damaged copies live in blocks of exactly their size, so a sanitizer build catches it).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "media/embedded_assets.h"
#include "platform/audio.h"
#include "platform/testing/looks.h"
#include "state/object_numbers.h"
#include "support/sound_output.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

[[maybe_unused]] const auto* const Recorder = testing::AddGlobalTestEnvironment(new sound_testing::WaveRecorderEnvironment);

Bytes EmbeddedStream() { return Bytes(RollSoundData, RollSoundData + RollSoundDataSize); }

// One Ogg page of a stream, found by walking the page headers.
struct Page {
    std::size_t start = 0;
    std::size_t bodyStart = 0;
    std::size_t end = 0;
    std::int64_t granule = 0;
};

std::vector<Page> CompletePages(const Bytes& stream) {
    std::vector<Page> pages;
    std::size_t at = 0;
    while (at + 27 <= stream.size() && std::memcmp(&stream[at], "OggS", 4) == 0) {
        const std::size_t segments = stream[at + 26];
        if (at + 27 + segments > stream.size()) break;
        std::size_t body = 0;
        for (std::size_t i = 0; i < segments; ++i) body += stream[at + 27 + i];
        const std::size_t end = at + 27 + segments + body;
        if (end > stream.size()) break;
        Page page{at, at + 27 + segments, end, 0};
        std::memcpy(&page.granule, &stream[at + 6], 8);
        pages.push_back(page);
        at = end;
    }
    return pages;
}

std::uint32_t OggChecksum(const std::uint8_t* bytes, std::size_t size) {
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= std::uint32_t(bytes[i]) << 24;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// Makes a page that was edited on purpose pass its checksum again, so the edit reaches the decoder.
void Reseal(Bytes& stream, const Page& page) {
    std::memset(&stream[page.start + 22], 0, 4);
    const std::uint32_t crc = OggChecksum(&stream[page.start], page.end - page.start);
    std::memcpy(&stream[page.start + 22], &crc, 4);
}

void SetGranule(Bytes& stream, const Page& page, std::int64_t granule) {
    std::memcpy(&stream[page.start + 6], &granule, 8);
    Reseal(stream, page);
}

// The frames a cut-off stream can still give: up to the granule position of the last whole page
// that carries audio; nothing when the cut falls before the first such page.
std::int64_t FramesSurvivingCut(const std::vector<Page>& pages, std::size_t length) {
    std::int64_t frames = 0;
    for (const Page& page : pages)
        if (page.end <= length && page.granule > 0) frames = page.granule;
    return frames;
}

class SoundDecoding : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(platform::OpenAudioOutput()) << "the wave recorder should open as the output";
        platform::EnableOggVorbis();
        reference_ = sound_testing::DecodeForReference(RollSoundData, RollSoundDataSize);
        ASSERT_TRUE(reference_.has_value()) << "the embedded stream must be Ogg Vorbis";
    }
    void TearDown() override {
        platform::ReleaseSounds();
        platform::CloseAudioOutput();
    }

    // Decodes a copy held in a block of exactly its size, over a number that held the good sound, so
    // that a failure must also have emptied the number. Returns what the number holds afterwards.
    std::optional<platform::SoundLook> DecodeOverGoodSound(const Bytes& stream, bool* decoded) {
        EXPECT_TRUE(platform::DecodeSound(RollSound, RollSoundData, RollSoundDataSize));
        std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[std::max<std::size_t>(stream.size(), 1)]);
        if (!stream.empty()) std::memcpy(exact.get(), stream.data(), stream.size());
        *decoded = platform::DecodeSound(RollSound, stream.empty() ? nullptr : exact.get(), stream.size());
        return platform::testing::LookAtSound(RollSound);
    }

    std::optional<sound_testing::ReferenceDecoding> reference_;
};

TEST_F(SoundDecoding, EmbeddedRollSoundDecodesWhole) {
    ASSERT_TRUE(platform::DecodeSound(RollSound, RollSoundData, RollSoundDataSize));
    const auto look = platform::testing::LookAtSound(RollSound);
    ASSERT_TRUE(look.has_value());
    EXPECT_EQ(look->channels, 2);
    EXPECT_EQ(look->sampleRate, 44100);
    EXPECT_EQ(look->frames, reference_->totalFrames) << "vorbisfile states the length";
    EXPECT_EQ(std::int64_t(look->frames), FramesSurvivingCut(CompletePages(EmbeddedStream()), RollSoundDataSize))
        << "the last page's granule position states the length";
    EXPECT_EQ(look->pcmBytes, std::size_t(look->channels) * std::size_t(look->frames) * 2);
    EXPECT_NEAR(double(look->frames) / look->sampleRate, 2.09, 0.1) << "the clip lasts about 2.09 s";
    EXPECT_TRUE(platform::PlaySound(RollSound));

    platform::ReleaseSounds();
    EXPECT_FALSE(platform::testing::LookAtSound(RollSound).has_value());
    EXPECT_FALSE(platform::PlaySound(RollSound));
}

// Every cut either fails, leaving the number empty, or keeps exactly the audio of the whole pages
// before it: the end of the block is the end of the stream, whatever the stream says.
TEST_F(SoundDecoding, StreamCutShortKeepsItsWholePagesOnly) {
    const Bytes whole = EmbeddedStream();
    const std::vector<Page> pages = CompletePages(whole);
    ASSERT_GE(pages.size(), 3u);
    ASSERT_EQ(pages.back().end, whole.size());

    std::vector<std::size_t> lengths;
    for (std::size_t length = 0; length < whole.size(); length += 61) lengths.push_back(length);
    for (const Page& page : pages)
        for (std::size_t length : {page.start, page.start + 1, page.bodyStart, page.end - 1, page.end})
            if (length <= whole.size()) lengths.push_back(length);

    std::ostringstream wrong;
    for (std::size_t length : lengths) {
        const Bytes cut(whole.begin(), whole.begin() + std::ptrdiff_t(length));
        bool decoded = false;
        const auto look = DecodeOverGoodSound(cut, &decoded);
        const std::int64_t expected = FramesSurvivingCut(pages, length);
        if (expected == 0) {
            if (decoded || look.has_value() || platform::PlaySound(RollSound))
                wrong << "\n  " << length << " bytes: should fail and leave the number empty";
        } else if (!decoded || !look.has_value()) {
            wrong << "\n  " << length << " bytes: should decode " << expected << " frames, failed";
        } else if (look->frames != expected || look->channels != 2 || look->sampleRate != 44100 ||
                   look->pcmBytes != std::size_t(expected) * 4) {
            wrong << "\n  " << length << " bytes: decoded " << look->frames << " frames ("
                  << look->pcmBytes << " bytes), expected " << expected;
        }
    }
    EXPECT_EQ(wrong.str(), "") << "cuts handled wrongly:";
}

enum class Outcome { Fails, DecodesWhatIsThere };

struct Damage {
    const char* name;
    std::function<void(Bytes&, const std::vector<Page>&)> apply;
    Outcome outcome;
    // For streams that decode: the frames they may give, inclusive.
    std::int64_t fewestFrames = 0;
    std::int64_t mostFrames = 0;
};

TEST_F(SoundDecoding, DamagedStreamsFailOrDecodeOnlyWhatIsThere) {
    const Bytes whole = EmbeddedStream();
    const std::vector<Page> pages = CompletePages(whole);
    ASSERT_GE(pages.size(), 4u);
    const std::int64_t full = pages.back().granule;
    const long rate = reference_->rate;
    // The identification packet opens the first page: type, "vorbis", version, then channels and rate.
    const std::size_t identification = pages[0].bodyStart;
    ASSERT_EQ(std::memcmp(&whole[identification + 1], "vorbis", 6), 0);
    const std::size_t channelsAt = identification + 11;
    const std::size_t rateAt = identification + 12;
    const Page& middleAudio = pages[pages.size() / 2 + 1];
    ASSERT_GT(middleAudio.granule, 0);
    // Losing that page loses its frames and at most one long block around it, nothing after it.
    const std::int64_t afterLosingIt = full - (middleAudio.granule - pages[pages.size() / 2].granule) - 2048;

    const std::vector<Damage> damages = {
        {"bytes that are not Ogg at all",
         [](Bytes& s, auto&) {
             std::uint32_t x = 12345;
             for (auto& b : s) b = std::uint8_t((x = x * 1664525u + 1013904223u) >> 24);
         },
         Outcome::Fails},
        {"an empty block", [](Bytes& s, auto&) { s.clear(); }, Outcome::Fails},
        {"identification page fails its checksum",
         [&](Bytes& s, auto&) { s[identification + 3] ^= 0x01; }, Outcome::Fails},
        {"no channels", [&](Bytes& s, auto& p) { s[channelsAt] = 0; Reseal(s, p[0]); }, Outcome::Fails},
        {"three channels", [&](Bytes& s, auto& p) { s[channelsAt] = 3; Reseal(s, p[0]); }, Outcome::Fails},
        {"sample rate 0",
         [&](Bytes& s, auto& p) { std::memset(&s[rateAt], 0, 4); Reseal(s, p[0]); }, Outcome::Fails},
        {"setup header scrambled",
         [&](Bytes& s, auto& p) {
             for (std::size_t i = p[1].bodyStart + 200; i < p[1].end; i += 5) s[i] ^= 0xA5;
             Reseal(s, p[1]);
         },
         Outcome::Fails},
        {"stated length one frame over ten minutes",
         [&](Bytes& s, auto& p) { SetGranule(s, p.back(), 600 * rate + 1); }, Outcome::Fails},
        {"stated length of 2^60 frames",
         [&](Bytes& s, auto& p) { SetGranule(s, p.back(), std::int64_t{1} << 60); }, Outcome::Fails},
        // With the stated end past the audio, nothing trims the last block: up to one long block more.
        {"stated length a minute, audio two seconds",
         [&](Bytes& s, auto& p) { SetGranule(s, p.back(), 60 * rate); }, Outcome::DecodesWhatIsThere, full,
         full + 2048},
        // The lost page's audio is skipped; what follows still plays.
        {"an audio page fails its checksum",
         [&](Bytes& s, auto&) { s[(middleAudio.bodyStart + middleAudio.end) / 2] ^= 0x55; },
         Outcome::DecodesWhatIsThere, afterLosingIt, full - 1},
        {"an audio page's packets scrambled",
         [&](Bytes& s, auto&) {
             for (std::size_t i = middleAudio.bodyStart; i < middleAudio.end; i += 3) s[i] ^= 0xA5;
             Reseal(s, middleAudio);
         },
         Outcome::DecodesWhatIsThere, 1, full},
    };

    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        Bytes stream = whole;
        damage.apply(stream, pages);
        bool decoded = false;
        const auto look = DecodeOverGoodSound(stream, &decoded);
        if (damage.outcome == Outcome::Fails) {
            EXPECT_FALSE(decoded);
            EXPECT_FALSE(look.has_value()) << "a failed decoding leaves the number empty";
            EXPECT_FALSE(platform::PlaySound(RollSound)) << "playing an empty number does nothing";
        } else {
            EXPECT_TRUE(decoded);
            ASSERT_TRUE(look.has_value());
            EXPECT_EQ(look->channels, 2);
            EXPECT_EQ(look->sampleRate, 44100);
            EXPECT_GE(look->frames, damage.fewestFrames);
            EXPECT_LE(look->frames, damage.mostFrames);
            EXPECT_EQ(look->pcmBytes, std::size_t(look->frames) * 4);
        }
    }
}

// Decoding belongs to an open output that was told to take Ogg Vorbis; closing the output takes the
// sounds with it.
TEST(SoundDecodingOrder, NeedsAnOpenOutputWithOggVorbisEnabled) {
    EXPECT_FALSE(platform::DecodeSound(RollSound, RollSoundData, RollSoundDataSize)) << "no output yet";

    ASSERT_TRUE(platform::OpenAudioOutput());
    EXPECT_FALSE(platform::DecodeSound(RollSound, RollSoundData, RollSoundDataSize)) << "not enabled yet";
    EXPECT_FALSE(platform::testing::LookAtSound(RollSound).has_value());

    platform::EnableOggVorbis();
    ASSERT_TRUE(platform::DecodeSound(RollSound, RollSoundData, RollSoundDataSize));
    EXPECT_TRUE(platform::PlaySound(RollSound));

    platform::CloseAudioOutput();
    EXPECT_FALSE(platform::testing::LookAtSound(RollSound).has_value());
    EXPECT_FALSE(platform::PlaySound(RollSound));
    EXPECT_FALSE(platform::DecodeSound(RollSound, RollSoundData, RollSoundDataSize)) << "output closed";
}

// A machine without a usable output: opening fails, nothing after it does anything, and not a word is
// printed. It runs in a fresh process, since OpenAL reads its driver choice once per process.
TEST(NoAudioOutput, OpeningFailsWithoutAWord) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("ALSOFT_DRIVERS", "nonexistent", 1);
            std::fflush(stdout);  // what the test runner printed before is not ours
            dup2(STDERR_FILENO, STDOUT_FILENO);  // whatever reaches either stream now is examined
            const bool opened = platform::OpenAudioOutput();
            platform::EnableOggVorbis();
            const bool decoded = platform::DecodeSound(RollSound, RollSoundData, RollSoundDataSize);
            const bool played = platform::PlaySound(RollSound);
            platform::ReleaseSounds();
            platform::CloseAudioOutput();
            std::fflush(nullptr);
            sound_testing::RemoveRecorderFiles();
            std::_Exit(opened || decoded || played ? 1 : 0);
        },
        testing::ExitedWithCode(0), testing::IsEmpty());
}

}  // namespace

#pragma once
// What the sound tests share: an audio output that records into a WAV file instead of a sound card,
// a reader for that file, and a second decoding of a stream by vorbisfile's own stdio path to compare
// the program's decoding with.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <vorbis/vorbisfile.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace sound_testing {

// Frames the recorder mixes at a time: a sound started now lands at most this far ahead.
constexpr int kPeriodFrames = 1024;

inline std::string& RecordingPath() {
    static std::string path;
    return path;
}

inline std::string& RecorderDirectory() {
    static std::string directory;
    return directory;
}

// Removes the recorder's configuration and recording. A process that leaves without the runner's
// tear-down (a death-test child) calls it itself.
inline void RemoveRecorderFiles() {
    if (RecorderDirectory().empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(RecorderDirectory(), ignored);
    RecorderDirectory().clear();
}

// Points the desktop's sound server lookup (PulseAudio's, which PipeWire serves too) at a socket in
// `directory` that does not exist, so that no server takes the place of the output under test.
inline void ShutOutSoundServers(const std::string& directory) {
    setenv("PULSE_SERVER", (directory + "/no-server").c_str(), 1);
    setenv("PULSE_RUNTIME_PATH", directory.c_str(), 1);
}

// Points OpenAL at a private configuration before anything opens the output. The recorder takes the
// mix as it is (no dither noise, no limiter look-ahead), so recorded samples compare one to one with
// the decoded ones; the program itself never sets any of this.
class WaveRecorderEnvironment : public testing::Environment {
public:
    void SetUp() override {
        char pattern[] = "/tmp/tumblora-sound-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        RecorderDirectory() = pattern;
        RecordingPath() = RecorderDirectory() + "/out.wav";
        const std::string config = RecorderDirectory() + "/alsoft.conf";
        std::ofstream(config) << "[general]\n"
                                 "drivers = wave\n"
                                 "channels = stereo\n"
                                 "sample-type = int16\n"
                                 "frequency = 44100\n"
                                 "period_size = " << kPeriodFrames << "\n"
                                 "dither = false\n"
                                 "output-limiter = false\n"
                                 "[wave]\n"
                                 "file = " << RecordingPath() << "\n";
        setenv("ALSOFT_CONF", config.c_str(), 1);
        // OpenAL's recorder is the output under test: no desktop sound server may take its place.
        ShutOutSoundServers(RecorderDirectory());
    }
    void TearDown() override { RemoveRecorderFiles(); }
};

struct Recording {
    int channels = 0;
    int rate = 0;
    int bits = 0;
    std::vector<std::int16_t> samples;  // interleaved
    std::int64_t Frames() const { return channels == 0 ? 0 : std::int64_t(samples.size()) / channels; }
};

// Reads a RIFF WAVE file of 16-bit samples; nothing when the file or its header is incomplete.
inline std::optional<Recording> ReadWave(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
    auto u16 = [&](std::size_t at) { return std::uint32_t(bytes[at] | bytes[at + 1] << 8); };
    auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return std::nullopt;
    Recording recording;
    bool haveFormat = false;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::uint32_t size = u32(at + 4);
        if (size > bytes.size() - at - 8) return std::nullopt;
        const std::uint8_t* body = bytes.data() + at + 8;
        if (std::memcmp(bytes.data() + at, "fmt ", 4) == 0 && size >= 16) {
            recording.channels = int(u16(at + 10));
            recording.rate = int(u32(at + 12));
            recording.bits = int(u16(at + 22));
            haveFormat = true;
        } else if (std::memcmp(bytes.data() + at, "data", 4) == 0 && haveFormat) {
            if (recording.bits != 16) return std::nullopt;
            recording.samples.resize(size / 2);
            for (std::size_t i = 0; i < recording.samples.size(); ++i)
                recording.samples[i] = std::int16_t(body[2 * i] | body[2 * i + 1] << 8);
            return recording;
        }
        at += 8 + size + (size & 1);
    }
    return std::nullopt;
}

struct ReferenceDecoding {
    int channels = 0;
    long rate = 0;
    std::int64_t totalFrames = 0;        // what the stream states
    std::vector<std::int16_t> samples;   // interleaved, as far as the stream goes
};

// Decodes a stream with vorbisfile reading through stdio, independently of the program's memory
// callbacks.
inline std::optional<ReferenceDecoding> DecodeForReference(const std::uint8_t* data, std::size_t size) {
    FILE* file = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    if (file == nullptr) return std::nullopt;
    OggVorbis_File vorbis;
    if (ov_open(file, &vorbis, nullptr, 0) != 0) {
        std::fclose(file);
        return std::nullopt;
    }
    ReferenceDecoding decoded;
    decoded.channels = ov_info(&vorbis, -1)->channels;
    decoded.rate = ov_info(&vorbis, -1)->rate;
    decoded.totalFrames = ov_pcm_total(&vorbis, -1);
    char chunk[8192];
    int section = 0;
    long got = 0;
    while ((got = ov_read(&vorbis, chunk, sizeof chunk, 0, 2, 1, &section)) != 0) {
        if (got == OV_HOLE) continue;
        if (got < 0) break;
        for (long i = 0; i + 1 < got; i += 2)
            decoded.samples.push_back(std::int16_t(std::uint8_t(chunk[i]) | std::uint8_t(chunk[i + 1]) << 8));
    }
    ov_clear(&vorbis);  // closes the file too
    return decoded;
}

}  // namespace sound_testing

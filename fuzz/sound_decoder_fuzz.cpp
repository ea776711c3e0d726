// The Ogg Vorbis decoder over any bytes. Decoding needs an open audio output, so the fuzzer points
// OpenAL at its null output (no sound card, nothing written) before opening it once. A stream it
// refuses leaves nothing behind; a sound it accepts has the shape it reports and plays.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/fuzz_check.h"
#include "platform/audio.h"
#include "platform/testing/looks.h"
#include "state/object_numbers.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static std::string config = "/tmp/tumblora-fuzz-alsoft-" + std::to_string(getpid()) + ".conf";
    if (FILE* file = std::fopen(config.c_str(), "w")) {
        std::fputs("[general]\ndrivers = null\n", file);
        std::fclose(file);
    }
    setenv("ALSOFT_CONF", config.c_str(), 1);
    const bool opened = platform::OpenAudioOutput();
    std::remove(config.c_str());
    FUZZ_CHECK(opened);
    platform::EnableOggVorbis();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const bool decoded = platform::DecodeSound(RollSound, data, size);
    const auto look = platform::testing::LookAtSound(RollSound);
    FUZZ_CHECK(decoded == look.has_value());
    if (decoded) {
        FUZZ_CHECK(look->channels == 1 || look->channels == 2);
        FUZZ_CHECK(look->sampleRate >= 1 && look->sampleRate <= 192000);
        FUZZ_CHECK(look->frames >= 1);
        FUZZ_CHECK(look->pcmBytes == static_cast<std::size_t>(look->frames) * look->channels * 2);
        FUZZ_CHECK(platform::PlaySound(RollSound));
    }
    platform::ReleaseSounds();
    return 0;
}

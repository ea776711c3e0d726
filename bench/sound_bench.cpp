// How long startup spends decoding the roll sound: the whole DecodeSound call (Ogg Vorbis to PCM,
// handing the PCM to the output, making the source), repeated, median printed.
// The output is OpenAL's null device unless ALSOFT_DRIVERS says otherwise, so the figure does not
// depend on the machine having a sound card; decoding does the same work either way.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "media/embedded_assets.h"
#include "platform/audio.h"
#include "state/object_numbers.h"

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 31;
    setenv("ALSOFT_DRIVERS", "null", 0);
    if (!platform::OpenAudioOutput()) {
        std::fprintf(stderr, "sound_bench: no audio output could be opened\n");
        return 1;
    }
    platform::EnableOggVorbis();

    // One untimed decoding first: the first call also pays for loading the decoder's code.
    if (!platform::DecodeSound(RollSound, RollSoundData, RollSoundDataSize)) {
        std::fprintf(stderr, "sound_bench: the embedded roll sound does not decode\n");
        return 1;
    }
    std::vector<double> milliseconds;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const bool decoded = platform::DecodeSound(RollSound, RollSoundData, RollSoundDataSize);
        const auto end = std::chrono::steady_clock::now();
        if (!decoded) return 1;
        milliseconds.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    const auto look = platform::LookAtSound(RollSound);
    platform::ReleaseSounds();
    platform::CloseAudioOutput();

    std::sort(milliseconds.begin(), milliseconds.end());
    const double median = milliseconds[milliseconds.size() / 2];
    std::printf("roll sound decode: median %.2f ms over %d runs (fastest %.2f, slowest %.2f)\n", median, runs,
                milliseconds.front(), milliseconds.back());
    std::printf("  %zu Ogg bytes -> %d channels, %d Hz, %ld frames (%.3f s), %zu PCM bytes\n", RollSoundDataSize,
                look->channels, look->sampleRate, look->frames, double(look->frames) / look->sampleRate,
                look->pcmBytes);
    return 0;
}

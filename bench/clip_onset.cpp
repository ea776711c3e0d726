// Prints the first frame of the embedded roll sound that is not silent, counted from the clip's
// first frame. The benchmark finds the clip in a recording by its first non-zero frame and steps
// back this many frames to where the clip began.
#include <vorbis/vorbisfile.h>

#include <cstdio>

#include "media/embedded_assets.h"

int main() {
    FILE* stream = fmemopen(const_cast<std::uint8_t*>(RollSoundData), RollSoundDataSize, "rb");
    OggVorbis_File vorbis;
    if (stream == nullptr || ov_open(stream, &vorbis, nullptr, 0) != 0) return 1;
    const int channels = ov_info(&vorbis, -1)->channels;
    short chunk[4096];
    long frame = 0;
    int section = 0;
    for (;;) {
        const long got = ov_read(&vorbis, reinterpret_cast<char*>(chunk), sizeof chunk, 0, 2, 1, &section);
        if (got == OV_HOLE) continue;
        if (got <= 0) break;
        const long samples = got / 2;
        for (long i = 0; i < samples; ++i) {
            if (chunk[i] != 0) {
                std::printf("%ld\n", frame + i / channels);
                ov_clear(&vorbis);
                return 0;
            }
        }
        frame += samples / channels;
    }
    ov_clear(&vorbis);
    return 1;
}

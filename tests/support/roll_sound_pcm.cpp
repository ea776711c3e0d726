// Writes the embedded roll sound, decoded by vorbisfile through stdio, to standard output as raw
// interleaved 16-bit little-endian samples: what the end-to-end sound tests expect to hear.
#include <vorbis/vorbisfile.h>

#include <cstdio>

#include "media/embedded_assets.h"

int main() {
    FILE* stream = fmemopen(const_cast<std::uint8_t*>(RollSoundData), RollSoundDataSize, "rb");
    OggVorbis_File vorbis;
    if (stream == nullptr || ov_open(stream, &vorbis, nullptr, 0) != 0) return 1;
    char chunk[8192];
    int section = 0;
    long got = 0;
    int status = 0;
    while ((got = ov_read(&vorbis, chunk, sizeof chunk, 0, 2, 1, &section)) != 0) {
        if (got == OV_HOLE) continue;
        if (got < 0) {
            status = 1;
            break;
        }
        if (std::fwrite(chunk, 1, std::size_t(got), stdout) != std::size_t(got)) {
            status = 1;
            break;
        }
    }
    ov_clear(&vorbis);
    return std::fflush(stdout) == 0 ? status : 1;
}

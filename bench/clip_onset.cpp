// Prints the first frame of the embedded roll sound that is not silent, counted from the clip's
// first frame. The benchmark finds the clip in a recording by its first non-zero frame and steps
// back this many frames to where the clip began. The clip is decoded as the program decodes it.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "media/embedded_assets.h"
#include "platform/vorbis_decoder.h"

int main() {
    platform::SoundLook look;
    const std::vector<char> pcm = platform::DecodeVorbis(RollSoundData, RollSoundDataSize, look);
    if (pcm.empty()) return 1;
    for (std::size_t i = 0; i < pcm.size(); i += 2) {
        std::int16_t sample = 0;
        std::memcpy(&sample, pcm.data() + i, 2);
        if (sample != 0) {
            std::printf("%zu\n", i / 2 / static_cast<std::size_t>(look.channels));
            return 0;
        }
    }
    return 1;
}

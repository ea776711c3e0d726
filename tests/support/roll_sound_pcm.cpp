// Writes the embedded roll sound, decoded as the program decodes it, to standard output as raw
// interleaved 16-bit little-endian samples: what the end-to-end sound tests expect to hear. (The
// decoder itself is checked against vorbisfile's own stdio path by the sound decoding tests.)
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
    // The decoder gives the machine's byte order; the recording the tests compare with is little-endian.
    std::vector<unsigned char> little(pcm.size());
    for (std::size_t i = 0; i < pcm.size(); i += 2) {
        std::uint16_t sample = 0;
        std::memcpy(&sample, pcm.data() + i, 2);
        little[i] = static_cast<unsigned char>(sample & 0xFF);
        little[i + 1] = static_cast<unsigned char>(sample >> 8);
    }
    if (std::fwrite(little.data(), 1, little.size(), stdout) != little.size()) return 1;
    return std::fflush(stdout) == 0 ? 0 : 1;
}

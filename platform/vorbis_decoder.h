#pragma once
// Internal to the toolkit layer: a whole Ogg Vorbis stream held in memory, decoded with vorbisfile.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/audio.h"

namespace platform {

// Decodes the whole stream into interleaved 16-bit samples, in the byte order the output takes, and
// describes them in `look`. Empty on any failure or when the stream holds nothing playable.
std::vector<char> DecodeVorbis(const std::uint8_t* data, std::size_t size, SoundLook& look);

}  // namespace platform

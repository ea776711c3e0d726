#pragma once
// A whole Ogg Vorbis stream held in memory, decoded with vorbisfile: for the program's sounds, and for
// the helpers that need the same samples (the sound tests' clip, the benchmark's clip onset).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/audio.h"

namespace platform {

// Decodes the whole stream into interleaved 16-bit samples, in the byte order the output takes, and
// describes them in `look`. Empty on any failure or when the stream holds nothing playable.
std::vector<char> DecodeVorbis(const std::uint8_t* data, std::size_t size, SoundLook& look);

}  // namespace platform

#include "platform/vorbis_decoder.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <bit>
#include <cstdio>

namespace platform {
namespace {

// A sound longer than this, or faster than this rate, is not one of ours: refusing it keeps a damaged
// or hostile stream from claiming gigabytes before a single sample is read.
constexpr long kLongestSoundSeconds = 10 * 60;
constexpr long kHighestRate = 192000;

// The compressed stream as vorbisfile sees it: a file that is exactly the memory block.
struct MemoryStream {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t position;
};

std::size_t ReadMemory(void* target, std::size_t itemSize, std::size_t items, void* source) {
    auto* stream = static_cast<MemoryStream*>(source);
    if (itemSize == 0 || items == 0) return 0;
    const std::size_t left = stream->size - stream->position;
    const std::size_t whole = std::min(items, left / itemSize);
    if (whole == 0) return 0;
    std::copy_n(stream->data + stream->position, whole * itemSize, static_cast<std::uint8_t*>(target));
    stream->position += whole * itemSize;
    return whole;
}

int SeekMemory(void* source, ogg_int64_t offset, int origin) {
    auto* stream = static_cast<MemoryStream*>(source);
    const auto size = static_cast<ogg_int64_t>(stream->size);
    ogg_int64_t base = 0;
    switch (origin) {
        case SEEK_SET: base = 0; break;
        case SEEK_CUR: base = static_cast<ogg_int64_t>(stream->position); break;
        case SEEK_END: base = size; break;
        default: return -1;
    }
    // Both operands lie in [0, size] or offset is far out; compare without overflowing.
    if (offset < -base || offset > size - base) return -1;
    stream->position = static_cast<std::size_t>(base + offset);
    return 0;
}

long TellMemory(void* source) { return static_cast<long>(static_cast<MemoryStream*>(source)->position); }

int CloseMemory(void*) { return 0; }

// Closes the decoder however the decoding ends.
struct OpenedVorbis {
    OggVorbis_File file{};
    bool opened = false;
    ~OpenedVorbis() {
        if (opened) ov_clear(&file);
    }
};

}  // namespace

std::vector<char> DecodeVorbis(const std::uint8_t* data, std::size_t size, SoundLook& look) {
    MemoryStream stream{data, size, 0};
    const ov_callbacks callbacks{&ReadMemory, &SeekMemory, &CloseMemory, &TellMemory};
    OpenedVorbis vorbis;
    if (ov_open_callbacks(&stream, &vorbis.file, nullptr, 0, callbacks) != 0) return {};
    vorbis.opened = true;

    const vorbis_info* info = ov_info(&vorbis.file, -1);
    if (info == nullptr) return {};
    const int channels = info->channels;
    const long rate = info->rate;
    if (channels < 1 || channels > 2 || rate < 1 || rate > kHighestRate) return {};
    // Chained streams decode one after another into the same buffer, so every link must agree.
    for (long link = 0; link < ov_streams(&vorbis.file); ++link) {
        const vorbis_info* linkInfo = ov_info(&vorbis.file, static_cast<int>(link));
        if (linkInfo == nullptr || linkInfo->channels != channels || linkInfo->rate != rate) return {};
    }

    const ogg_int64_t frames = ov_pcm_total(&vorbis.file, -1);
    if (frames <= 0 || frames > kLongestSoundSeconds * rate) return {};
    const std::size_t frameBytes = static_cast<std::size_t>(channels) * 2;
    const std::size_t wanted = static_cast<std::size_t>(frames) * frameBytes;

    // The length comes from the last page's header, so grow with what really decodes instead of
    // trusting it for the allocation.
    std::vector<char> pcm;
    pcm.reserve(std::min<std::size_t>(wanted, std::size_t{4} << 20));
    const int bigEndian = std::endian::native == std::endian::big ? 1 : 0;
    char chunk[16384];
    while (pcm.size() < wanted) {
        const std::size_t ask = std::min(sizeof chunk, wanted - pcm.size());
        int section = 0;
        const long got = ov_read(&vorbis.file, chunk, static_cast<int>(ask), bigEndian, 2, 1, &section);
        if (got == OV_HOLE) continue;  // a lost or damaged page: the samples after it still play
        if (got < 0) return {};
        if (got == 0) break;  // the stream ended before its stated length
        pcm.insert(pcm.end(), chunk, chunk + got);
    }
    pcm.resize(pcm.size() - pcm.size() % frameBytes);
    if (pcm.empty()) return {};

    look.channels = channels;
    look.sampleRate = static_cast<int>(rate);
    look.frames = static_cast<long>(pcm.size() / frameBytes);
    look.pcmBytes = pcm.size();
    return pcm;
}

}  // namespace platform

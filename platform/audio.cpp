#include "platform/audio.h"

#include <fcntl.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/openal_library.h"
#include "platform/registry.h"

namespace platform {
namespace {

// A sound longer than this, or faster than this rate, is not one of ours: refusing it keeps a damaged
// or hostile stream from claiming gigabytes before a single sample is read.
constexpr long kLongestSoundSeconds = 10 * 60;
constexpr long kHighestRate = 192000;

const OpenAlLibrary* Al = nullptr;  // loaded with the output; every call below has an open output
ALCdevice* OutputDevice = nullptr;
ALCcontext* OutputContext = nullptr;
bool OggVorbisEnabled = false;

struct Sound {
    ALuint buffer = 0;
    ALuint source = 0;
    SoundLook look;
};

void FreeSound(Sound& sound) {
    if (sound.source != 0) {
        Al->alSourceStop(sound.source);
        Al->alDeleteSources(1, &sound.source);
    }
    if (sound.buffer != 0) Al->alDeleteBuffers(1, &sound.buffer);
}

Registry<Sound>& Sounds() {
    static Registry<Sound> sounds(&FreeSound);
    return sounds;
}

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

// Decodes the whole stream into interleaved 16-bit samples, in the byte order the output takes.
// Empty on any failure or when the stream holds nothing playable.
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

// Sends standard error to /dev/null for the life of the object.
class StandardErrorSilenced {
public:
    StandardErrorSilenced() {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        const int sink = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && sink >= 0) dup2(sink, STDERR_FILENO);
        if (sink >= 0) close(sink);
    }
    ~StandardErrorSilenced() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }
    StandardErrorSilenced(const StandardErrorSilenced&) = delete;
    StandardErrorSilenced& operator=(const StandardErrorSilenced&) = delete;

private:
    int saved_ = -1;
};

}  // namespace

bool OpenAudioOutput() {
    if (OutputContext != nullptr) return true;
    // A missing device is an ordinary case here (the rolls are silent), so the audio libraries'
    // own complaints about it stay off the user's terminal.
    setenv("ALSOFT_LOGLEVEL", "0", 0);
    Al = LoadOpenAl();
    if (Al == nullptr) return false;
    const StandardErrorSilenced quiet;
    ALCdevice* device = Al->alcOpenDevice(nullptr);
    if (device == nullptr) return false;
    ALCcontext* context = Al->alcCreateContext(device, nullptr);
    if (context == nullptr || Al->alcMakeContextCurrent(context) != ALC_TRUE) {
        if (context != nullptr) Al->alcDestroyContext(context);
        Al->alcCloseDevice(device);
        return false;
    }
    OutputDevice = device;
    OutputContext = context;
    return true;
}

void EnableOggVorbis() { OggVorbisEnabled = true; }

bool DecodeSound(int number, const std::uint8_t* data, std::size_t size) {
    Sounds().Release(number);
    if (OutputContext == nullptr || !OggVorbisEnabled || data == nullptr || size == 0) return false;

    SoundLook look;
    Sound sound;
    Al->alGetError();
    {
        std::vector<char> pcm = DecodeVorbis(data, size, look);
        if (pcm.empty() || pcm.size() > static_cast<std::size_t>(INT_MAX)) return false;
        Al->alGenBuffers(1, &sound.buffer);
        if (Al->alGetError() != AL_NO_ERROR) return false;
        const ALenum format = look.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
        // The output keeps its own copy; ours goes when this block ends.
        Al->alBufferData(sound.buffer, format, pcm.data(), static_cast<ALsizei>(pcm.size()), look.sampleRate);
    }
    if (Al->alGetError() != AL_NO_ERROR) {
        FreeSound(sound);
        return false;
    }

    Al->alGenSources(1, &sound.source);
    if (Al->alGetError() != AL_NO_ERROR) {
        sound.source = 0;
        FreeSound(sound);
        return false;
    }
    // Full volume, centred on the listener, once.
    Al->alSourcef(sound.source, AL_GAIN, 1.0f);
    Al->alSourcef(sound.source, AL_PITCH, 1.0f);
    Al->alSourcei(sound.source, AL_LOOPING, AL_FALSE);
    Al->alSourcei(sound.source, AL_SOURCE_RELATIVE, AL_TRUE);
    Al->alSource3f(sound.source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    Al->alSourcef(sound.source, AL_ROLLOFF_FACTOR, 0.0f);
    // A stereo recording goes to the speakers as it was made, left to left and right to right,
    // instead of being spread as two virtual speakers.
    if (look.channels == 2 && Al->alIsExtensionPresent("AL_SOFT_direct_channels"))
        Al->alSourcei(sound.source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
    Al->alSourcei(sound.source, AL_BUFFER, static_cast<ALint>(sound.buffer));
    if (Al->alGetError() != AL_NO_ERROR) {
        FreeSound(sound);
        return false;
    }
    sound.look = look;
    Sounds().Put(number, sound);
    return true;
}

bool PlaySound(int number) {
    Sound* sound = Sounds().Find(number);
    if (sound == nullptr) return false;
    Al->alGetError();
    Al->alSourceStop(sound->source);
    Al->alSourceRewind(sound->source);
    Al->alSourcePlay(sound->source);
    return Al->alGetError() == AL_NO_ERROR;
}

void ReleaseSounds() { Sounds().ReleaseAll(); }

void CloseAudioOutput() {
    // Sounds live in the output; none may outlive it.
    ReleaseSounds();
    OggVorbisEnabled = false;
    if (OutputContext == nullptr) return;
    Al->alcMakeContextCurrent(nullptr);
    Al->alcDestroyContext(OutputContext);
    Al->alcCloseDevice(OutputDevice);
    OutputContext = nullptr;
    OutputDevice = nullptr;
}

std::optional<SoundLook> LookAtSound(int number) {
    const Sound* sound = Sounds().Find(number);
    if (sound == nullptr) return std::nullopt;
    return sound->look;
}

std::optional<OutputLook> LookAtAudioOutput() {
    if (OutputDevice == nullptr || Al->alcGetInteger64vSOFT == nullptr ||
        !Al->alcIsExtensionPresent(OutputDevice, "ALC_SOFT_device_clock"))
        return std::nullopt;
    ALCint rate = 0;
    Al->alcGetIntegerv(OutputDevice, ALC_FREQUENCY, 1, &rate);
    ALCint64SOFT clock = 0;
    Al->alcGetInteger64vSOFT(OutputDevice, ALC_DEVICE_CLOCK_SOFT, 1, &clock);
    if (rate <= 0 || clock < 0) return std::nullopt;
    OutputLook look;
    look.sampleRate = rate;
    // The clock counts nanoseconds of mixed output; round back to the frame it was computed from,
    // in two parts so that a long run cannot overflow.
    constexpr std::int64_t kSecond = 1'000'000'000;
    const std::int64_t nanoseconds = clock;
    look.framesMixed = nanoseconds / kSecond * rate + (nanoseconds % kSecond * rate + kSecond / 2) / kSecond;
    return look;
}

}  // namespace platform

#include "platform/audio.h"

#include <dirent.h>
#include <dlfcn.h>

#include <QCoreApplication>
#include <QTimer>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/audio_internal.h"
#include "platform/openal_library.h"
#include "platform/registry.h"
#include "platform/sound_server.h"
#include "platform/vorbis_decoder.h"

namespace platform {
namespace {

const OpenAlLibrary* Al = nullptr;  // loaded with the output; every call below has an open output
ALCdevice* OutputDevice = nullptr;
ALCcontext* OutputContext = nullptr;
// The desktop's sound server plays the sounds whenever one is connected; OpenAL (through ALSA) only
// where none answered at startup.
bool ServerOutput = false;
bool OggVorbisEnabled = false;

// OpenAL mixes for as long as its output runs, silence included, which keeps a processor busy in
// the background (about 1 % of a core). So the output rests once nothing has played for a second
// and wakes when a sound starts. The check runs on the toolkit's event loop; without one, or without
// the library's pause extension, the output simply keeps mixing.
constexpr int kSilenceCheckMs = 500;
constexpr int kSilentChecksBeforeRest = 2;
// OpenAL's wave writer (a file, not a sound card) rewinds its file when paused and then writes over
// its own recording, so it is never rested.
constexpr const char* kWaveWriterName = "Wave File Writer";
bool OutputMayRest = false;  // decided when the output opens
QTimer* SilenceWatch = nullptr;
int SilentChecks = 0;
bool OutputResting = false;

struct Sound {
    int number = 0;
    ALuint buffer = 0;
    ALuint source = 0;
    SoundLook look;
};

void FreeSound(Sound& sound) {
    ForgetSoundOnServer(sound.number);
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

// ALSA, through which OpenAL may reach a sound card, writes its complaints about a missing card
// straight to standard error. While the device opens, this thread's own ALSA error handler drops
// them; every other thread, and everything else written to standard error, is left as it is.
class AlsaComplaintsDropped {
public:
    using LocalHandler = void (*)(const char*, int, const char*, int, const char*, va_list);
    AlsaComplaintsDropped() {
        // Only when OpenAL has loaded ALSA: otherwise it does not open a device through it.
        alsa_ = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
        if (alsa_ == nullptr) return;
        setLocal_ = reinterpret_cast<LocalHandler (*)(LocalHandler)>(dlsym(alsa_, "snd_lib_error_set_local"));
        if (setLocal_ != nullptr) saved_ = setLocal_(&Drop);
    }
    ~AlsaComplaintsDropped() {
        if (setLocal_ != nullptr) setLocal_(saved_);
        if (alsa_ != nullptr) dlclose(alsa_);
    }
    AlsaComplaintsDropped(const AlsaComplaintsDropped&) = delete;
    AlsaComplaintsDropped& operator=(const AlsaComplaintsDropped&) = delete;

private:
    static void Drop(const char*, int, const char*, int, const char*, va_list) {}
    void* alsa_ = nullptr;
    LocalHandler (*setLocal_)(LocalHandler) = nullptr;
    LocalHandler saved_ = nullptr;
};

bool OnlyThreadOfTheProcess() {
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) return false;
    int threads = 0;
    while (const dirent* entry = readdir(tasks)) threads += entry->d_name[0] != '.';
    closedir(tasks);
    return threads == 1;
}

bool AnySoundPlaying() {
    bool playing = false;
    Sounds().ForEach([&](int, Sound& sound) {
        if (sound.source == 0) return;
        ALint state = AL_STOPPED;
        Al->alGetSourcei(sound.source, AL_SOURCE_STATE, &state);
        playing = playing || state == AL_PLAYING;
    });
    return playing;
}

// Runs on the silence watch's ticks, which only come while the output is open and awake.
void RestOutputWhenSilent() {
    if (AnySoundPlaying()) {
        SilentChecks = 0;
        return;
    }
    // Two quiet checks in a row: at least a second of silence, so that whatever a sound card still
    // holds has long been heard.
    if (++SilentChecks < kSilentChecksBeforeRest) return;
    Al->alcDevicePauseSOFT(OutputDevice);
    OutputResting = true;
    SilenceWatch->stop();
}

// The open output can rest when the library can pause it, a toolkit loop runs the check, and it is
// not the wave writer.
bool OutputCanRest() {
    if (Al->alcDevicePauseSOFT == nullptr || Al->alcDeviceResumeSOFT == nullptr ||
        QCoreApplication::instance() == nullptr ||
        !Al->alcIsExtensionPresent(OutputDevice, "ALC_SOFT_pause_device"))
        return false;
    const ALCchar* name = Al->alcGetString(OutputDevice, ALC_ALL_DEVICES_SPECIFIER);
    return name == nullptr || std::strcmp(name, kWaveWriterName) != 0;
}

void WatchForSilence() {
    if (!OutputMayRest) return;
    if (SilenceWatch == nullptr) {
        SilenceWatch = new QTimer();
        QObject::connect(SilenceWatch, &QTimer::timeout, &RestOutputWhenSilent);
    }
    SilentChecks = 0;
    SilenceWatch->start(kSilenceCheckMs);
}

void WakeOutput() {
    if (!OutputResting) return;
    Al->alcDeviceResumeSOFT(OutputDevice);
    OutputResting = false;
}

bool LoadIntoOpenAl(Sound& sound, const std::vector<char>& pcm) {
    const SoundLook& look = sound.look;
    Al->alGetError();
    Al->alGenBuffers(1, &sound.buffer);
    if (Al->alGetError() != AL_NO_ERROR) return false;
    const ALenum format = look.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    // The output keeps its own copy.
    Al->alBufferData(sound.buffer, format, pcm.data(), static_cast<ALsizei>(pcm.size()), look.sampleRate);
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
    return true;
}

}  // namespace

void PrepareAudioLibrary() {
    if (Al != nullptr) return;
    // A missing device is an ordinary case here (the rolls are silent), so OpenAL's log stays off
    // unless the user asked for it. OpenAL takes its log level from the environment, and only when
    // its first device opens; the environment may change only while no other thread can read it.
    const bool chooseLogLevel = std::getenv("ALSOFT_LOGLEVEL") == nullptr && OnlyThreadOfTheProcess();
    if (chooseLogLevel) setenv("ALSOFT_LOGLEVEL", "0", 1);
    Al = LoadOpenAl();
    // A loopback device plays nowhere and touches no sound card: opening one only makes the library
    // read its settings now.
    if (Al != nullptr && Al->alcLoopbackOpenDeviceSOFT != nullptr) {
        if (ALCdevice* loopback = Al->alcLoopbackOpenDeviceSOFT(nullptr)) Al->alcCloseDevice(loopback);
    }
    if (chooseLogLevel) unsetenv("ALSOFT_LOGLEVEL");  // the environment as the program found it
}

namespace {

bool OpenOpenAlOutput() {
    PrepareAudioLibrary();
    if (Al == nullptr) return false;
    ALCdevice* device = nullptr;
    {
        const AlsaComplaintsDropped quiet;
        device = Al->alcOpenDevice(nullptr);
    }
    if (device == nullptr) return false;
    // No effect sends: the roll sound goes straight to the speakers, and every voice the library
    // sets aside would otherwise carry room for them (most of a megabyte in all).
    const ALCint attributes[] = {ALC_MAX_AUXILIARY_SENDS, 0, 0};
    ALCcontext* context = Al->alcCreateContext(device, attributes);
    if (context == nullptr || Al->alcMakeContextCurrent(context) != ALC_TRUE) {
        if (context != nullptr) Al->alcDestroyContext(context);
        Al->alcCloseDevice(device);
        return false;
    }
    OutputDevice = device;
    OutputContext = context;
    OutputMayRest = OutputCanRest();
    WatchForSilence();
    return true;
}

}  // namespace

bool OpenAudioOutput() {
    if (OutputContext != nullptr || ServerOutput) return true;
    // A server that answers now plays everything; OpenAL stays closed (it would reach the same server
    // through a client thread of its own, later and awake).
    if (ConnectSoundServer()) {
        ServerOutput = true;
        return true;
    }
    // Without one, ALSA's default device through OpenAL, as long as no server comes up; and without
    // that either, the output is the server that may still start in the watched runtime folder.
    ServerOutput = SoundServerExpected();
    if (!OpenOpenAlOutput()) return ServerOutput;
    return true;
}

void EnableOggVorbis() { OggVorbisEnabled = true; }

bool DecodeSound(int number, const std::uint8_t* data, std::size_t size) {
    Sounds().Release(number);
    if ((OutputContext == nullptr && !ServerOutput) || !OggVorbisEnabled || data == nullptr || size == 0) return false;

    SoundLook look;
    std::vector<char> pcm = DecodeVorbis(data, size, look);
    if (pcm.empty() || pcm.size() > static_cast<std::size_t>(INT_MAX)) return false;
    Sound sound;
    sound.number = number;
    sound.look = look;
    if (OutputContext != nullptr && !LoadIntoOpenAl(sound, pcm)) return false;
    // The server keeps its own copy too; ours stays for a server that restarts.
    if (ServerOutput) KeepSoundOnServer(number, look, std::move(pcm));
    Sounds().Put(number, sound);
    return true;
}

bool PlaySound(int number) {
    Sound* sound = Sounds().Find(number);
    if (sound == nullptr) return false;
    // A server that came up after startup takes over from ALSA.
    if (sound->source == 0 || SoundServerHolds(number)) {
        if (sound->source != 0) Al->alSourceStop(sound->source);
        return PlayOnSoundServer(number);
    }
    WakeOutput();
    Al->alGetError();
    Al->alSourceStop(sound->source);
    Al->alSourceRewind(sound->source);
    Al->alSourcePlay(sound->source);
    const bool playing = Al->alGetError() == AL_NO_ERROR;
    WatchForSilence();
    return playing;
}

void ReleaseSounds() { Sounds().ReleaseAll(); }

void CloseAudioOutput() {
    // Sounds live in the output; none may outlive it.
    ReleaseSounds();
    DisconnectSoundServer();
    ServerOutput = false;
    OggVorbisEnabled = false;
    delete SilenceWatch;
    SilenceWatch = nullptr;
    SilentChecks = 0;
    OutputResting = false;
    OutputMayRest = false;
    if (OutputContext == nullptr) return;
    Al->alcMakeContextCurrent(nullptr);
    Al->alcDestroyContext(OutputContext);
    Al->alcCloseDevice(OutputDevice);
    OutputContext = nullptr;
    OutputDevice = nullptr;
}

const SoundLook* FindSoundLook(int number) {
    const Sound* sound = Sounds().Find(number);
    return sound == nullptr ? nullptr : &sound->look;
}

std::optional<OpenOutput> CurrentOutput() {
    if (OutputDevice == nullptr) return std::nullopt;
    return OpenOutput{Al, OutputDevice, OutputResting};
}

}  // namespace platform

#include "platform/audio.h"

#include <dirent.h>
#include <dlfcn.h>

#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/audio_internal.h"
#include "platform/audio_worker.h"
#include "platform/openal_library.h"
#include "platform/registry.h"
#include "platform/sound_server.h"
#include "platform/vorbis_decoder.h"

namespace platform {
namespace {

const OpenAlLibrary* Al = nullptr;  // loaded with the output; every call below has an open output
ALCdevice* OutputDevice = nullptr;  // for the test looks; the worker drives it
bool OggVorbisEnabled = false;

// The desktop's sound server plays the sounds whenever one is connected or awaited
// (SoundServerExpected); OpenAL (through ALSA) is opened only where none answered at startup, before
// any sound, and is then driven from a thread of its own (see audio_worker.h). So every sound has a
// copy in OpenAL exactly when there is a worker.
AudioWorker* Worker = nullptr;
// OpenAL's wave writer (a file, not a sound card) rewinds its file when paused and then writes over
// its own recording, so it is never rested.
constexpr const char* kWaveWriterName = "Wave File Writer";

struct Sound {
    int number = 0;
    SoundLook look;
};

void FreeSound(Sound& sound) {
    ForgetSoundOnServer(sound.number);
    if (Worker != nullptr) Worker->Free(sound.number);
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

// The open output can rest when the library can pause it and it is not the wave writer.
bool OutputCanRest() {
    if (Al->alcDevicePauseSOFT == nullptr || Al->alcDeviceResumeSOFT == nullptr ||
        !Al->alcIsExtensionPresent(OutputDevice, "ALC_SOFT_pause_device"))
        return false;
    const ALCchar* name = Al->alcGetString(OutputDevice, ALC_ALL_DEVICES_SPECIFIER);
    return name == nullptr || std::strcmp(name, kWaveWriterName) != 0;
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
    Worker = new AudioWorker(Al, device, context, OutputCanRest());
    return true;
}

}  // namespace

bool OpenAudioOutput() {
    if (Worker != nullptr || SoundServerExpected()) return true;
    // A server that answers now plays everything; OpenAL stays closed (it would reach the same server
    // through a client thread of its own, later and awake).
    if (ConnectSoundServer()) return true;
    // Without one, ALSA's default device through OpenAL, as long as no server comes up; and without
    // that either, the output is the server that may still start in the watched runtime folder.
    return OpenOpenAlOutput() || SoundServerExpected();
}

void EnableOggVorbis() { OggVorbisEnabled = true; }

bool DecodeSound(int number, const std::uint8_t* data, std::size_t size) {
    Sounds().Release(number);
    const bool toServer = SoundServerExpected();
    if ((Worker == nullptr && !toServer) || !OggVorbisEnabled || data == nullptr || size == 0) return false;

    SoundLook look;
    std::vector<char> pcm = DecodeVorbis(data, size, look);
    if (pcm.empty() || pcm.size() > static_cast<std::size_t>(INT_MAX)) return false;
    Sound sound;
    sound.number = number;
    sound.look = look;
    if (Worker != nullptr) Worker->Load(number, look, toServer ? pcm : std::move(pcm));
    // The server keeps its own copy too; ours stays for a server that restarts.
    if (toServer) KeepSoundOnServer(number, look, std::move(pcm));
    Sounds().Put(number, sound);
    return true;
}

bool PlaySound(int number) {
    const Sound* sound = Sounds().Find(number);
    if (sound == nullptr) return false;
    // A server that came up after startup takes over from ALSA.
    if (Worker == nullptr || SoundServerHolds(number)) {
        if (Worker != nullptr) Worker->Stop(number);
        return PlayOnSoundServer(number);
    }
    Worker->Play(number);
    return true;
}

void ReleaseSounds() { Sounds().ReleaseAll(); }

void CloseAudioOutput() {
    // Sounds live in the output; none may outlive it.
    ReleaseSounds();
    DisconnectSoundServer();
    OggVorbisEnabled = false;
    delete Worker;
    Worker = nullptr;
    OutputDevice = nullptr;
}

const SoundLook* FindSoundLook(int number) {
    const Sound* sound = Sounds().Find(number);
    return sound == nullptr ? nullptr : &sound->look;
}

std::optional<OpenOutput> CurrentOutput() {
    if (Worker == nullptr) return std::nullopt;
    return OpenOutput{Al, OutputDevice, Worker->Resting()};
}

bool AudioOutputSettled(std::chrono::milliseconds limit) { return Worker == nullptr || Worker->WaitUntilSettled(limit); }

}  // namespace platform

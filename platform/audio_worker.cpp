#include "platform/audio_worker.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>

#include "platform/audio_internal.h"

namespace platform {

using Clock = std::chrono::steady_clock;

struct AudioCommand {
    enum Kind { kLoad, kPlay, kStop, kFree } kind = kPlay;
    int number = 0;
    SoundLook look;
    std::vector<char> pcm;
    Clock::time_point posted;
};

// What the two threads share; it lives as long as either still holds it, so that a worker left to
// finish on its own never touches what the program has already let go of.
struct AudioWorker::Shared {
    std::mutex mutex;
    std::condition_variable wake;     // to the worker: something posted, or the end
    std::condition_variable settled;  // from the worker: the queue is done, or the output closed
    std::deque<AudioCommand> queue;
    bool busy = false;
    bool closing = false;
    bool closed = false;
    std::atomic<bool> resting{false};
};

namespace {

// OpenAL mixes for as long as its output runs, silence included, which keeps a processor busy in
// the background (about 1 % of a core). So the output rests once nothing has played for a second
// and wakes when a sound starts.
constexpr auto kSilenceCheck = std::chrono::milliseconds(500);
constexpr int kSilentChecksBeforeRest = 2;
// At the end, how long closing the output may hold up the program's exit.
constexpr auto kCloseBound = std::chrono::seconds(1);

struct OpenAlSound {
    ALuint buffer = 0;
    ALuint source = 0;
};

// The output as the worker thread holds it; only that thread touches it.
class WorkerOutput {
public:
    WorkerOutput(const OpenAlLibrary* al, ALCdevice* device, ALCcontext* context, bool mayRest,
                 std::shared_ptr<AudioWorker::Shared> shared)
        : al_(*al), device_(device), context_(context), mayRest_(mayRest), shared_(std::move(shared)) {
        WatchForSilence();
    }

    void Run() {
        std::unique_lock lock(shared_->mutex);
        for (;;) {
            if (!shared_->queue.empty()) {
                AudioCommand command = std::move(shared_->queue.front());
                shared_->queue.pop_front();
                shared_->busy = true;
                lock.unlock();
                Carry(command);
                lock.lock();
                shared_->busy = false;
                if (shared_->queue.empty()) shared_->settled.notify_all();
                continue;
            }
            if (shared_->closing) break;
            if (nextCheck_ && Clock::now() >= *nextCheck_) {
                lock.unlock();
                CheckSilence();
                lock.lock();
                continue;
            }
            if (nextCheck_)
                shared_->wake.wait_until(lock, *nextCheck_);
            else
                shared_->wake.wait(lock);
        }
        lock.unlock();
        Close();
        lock.lock();
        shared_->closed = true;
        shared_->settled.notify_all();
    }

private:
    void Carry(AudioCommand& command) {
        switch (command.kind) {
            case AudioCommand::kLoad:
                Free(command.number);
                Load(command.number, command.look, command.pcm);
                return;
            case AudioCommand::kPlay:
                if (Clock::now() - command.posted <= kLatestDelayedPlay) Play(command.number);
                return;
            case AudioCommand::kStop:
                if (auto it = sounds_.find(command.number); it != sounds_.end()) al_.alSourceStop(it->second.source);
                return;
            case AudioCommand::kFree:
                Free(command.number);
                return;
        }
    }

    void Load(int number, const SoundLook& look, const std::vector<char>& pcm) {
        OpenAlSound sound;
        al_.alGetError();
        al_.alGenBuffers(1, &sound.buffer);
        if (al_.alGetError() != AL_NO_ERROR) return;
        const ALenum format = look.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
        // The output keeps its own copy.
        al_.alBufferData(sound.buffer, format, pcm.data(), static_cast<ALsizei>(pcm.size()), look.sampleRate);
        if (al_.alGetError() == AL_NO_ERROR) al_.alGenSources(1, &sound.source);
        if (al_.alGetError() != AL_NO_ERROR) {
            al_.alDeleteBuffers(1, &sound.buffer);
            return;
        }
        // Full volume, centred on the listener, once.
        al_.alSourcef(sound.source, AL_GAIN, 1.0f);
        al_.alSourcef(sound.source, AL_PITCH, 1.0f);
        al_.alSourcei(sound.source, AL_LOOPING, AL_FALSE);
        al_.alSourcei(sound.source, AL_SOURCE_RELATIVE, AL_TRUE);
        al_.alSource3f(sound.source, AL_POSITION, 0.0f, 0.0f, 0.0f);
        al_.alSourcef(sound.source, AL_ROLLOFF_FACTOR, 0.0f);
        // A stereo recording goes to the speakers as it was made, left to left and right to right,
        // instead of being spread as two virtual speakers.
        if (look.channels == 2 && al_.alIsExtensionPresent("AL_SOFT_direct_channels"))
            al_.alSourcei(sound.source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
        al_.alSourcei(sound.source, AL_BUFFER, static_cast<ALint>(sound.buffer));
        if (al_.alGetError() != AL_NO_ERROR) {
            al_.alDeleteSources(1, &sound.source);
            al_.alDeleteBuffers(1, &sound.buffer);
            return;
        }
        sounds_[number] = sound;
    }

    void Free(int number) {
        auto it = sounds_.find(number);
        if (it == sounds_.end()) return;
        al_.alSourceStop(it->second.source);
        al_.alDeleteSources(1, &it->second.source);
        al_.alDeleteBuffers(1, &it->second.buffer);
        sounds_.erase(it);
    }

    void Play(int number) {
        auto it = sounds_.find(number);
        if (it == sounds_.end()) return;
        if (shared_->resting) {
            al_.alcDeviceResumeSOFT(device_);
            shared_->resting = false;
        }
        const ALuint source = it->second.source;
        al_.alSourceStop(source);
        al_.alSourceRewind(source);
        al_.alSourcePlay(source);
        WatchForSilence();
    }

    void WatchForSilence() {
        silentChecks_ = 0;
        if (mayRest_) nextCheck_ = Clock::now() + kSilenceCheck;
    }

    bool AnySoundPlaying() const {
        for (const auto& [number, sound] : sounds_) {
            ALint state = AL_STOPPED;
            al_.alGetSourcei(sound.source, AL_SOURCE_STATE, &state);
            if (state == AL_PLAYING) return true;
        }
        return false;
    }

    void CheckSilence() {
        nextCheck_ = Clock::now() + kSilenceCheck;
        if (AnySoundPlaying()) {
            silentChecks_ = 0;
            return;
        }
        // Two quiet checks in a row: at least a second of silence, so that whatever a sound card
        // still holds has long been heard.
        if (++silentChecks_ < kSilentChecksBeforeRest) return;
        al_.alcDevicePauseSOFT(device_);
        shared_->resting = true;
        nextCheck_.reset();
    }

    void Close() {
        while (!sounds_.empty()) Free(sounds_.begin()->first);
        al_.alcMakeContextCurrent(nullptr);
        al_.alcDestroyContext(context_);
        al_.alcCloseDevice(device_);
    }

    // A copy: a worker left to finish on its own may outlast the program's own records.
    const OpenAlLibrary al_;
    ALCdevice* device_;
    ALCcontext* context_;
    const bool mayRest_;
    std::shared_ptr<AudioWorker::Shared> shared_;
    std::map<int, OpenAlSound> sounds_;
    std::optional<Clock::time_point> nextCheck_;  // while the output is awake and may rest
    int silentChecks_ = 0;
};

}  // namespace

AudioWorker::AudioWorker(const OpenAlLibrary* al, ALCdevice* device, ALCcontext* context, bool mayRest)
    : shared_(std::make_shared<Shared>()) {
    thread_ = std::thread([output = WorkerOutput(al, device, context, mayRest, shared_)]() mutable { output.Run(); });
}

AudioWorker::~AudioWorker() {
    std::unique_lock lock(shared_->mutex);
    shared_->closing = true;
    shared_->wake.notify_one();
    const bool closed = shared_->settled.wait_for(lock, kCloseBound, [this] { return shared_->closed; });
    lock.unlock();
    // An output held up for longer (its mixer lost in a step of the wall clock) is left to close
    // on its own, or with the process.
    if (closed)
        thread_.join();
    else
        thread_.detach();
}

void AudioWorker::Post(AudioCommand command) {
    command.posted = Clock::now();
    const std::lock_guard lock(shared_->mutex);
    auto& queue = shared_->queue;
    const auto startsOrStops = [](const AudioCommand& c) {
        return c.kind == AudioCommand::kPlay || c.kind == AudioCommand::kStop;
    };
    // The latest request to start or stop a sound is the only one for it that counts: however long
    // the output is held up, no backlog builds up.
    if (startsOrStops(command)) {
        std::erase_if(queue, [&](const AudioCommand& waiting) {
            return startsOrStops(waiting) && waiting.number == command.number;
        });
    }
    queue.push_back(std::move(command));
    shared_->wake.notify_one();
}

void AudioWorker::Load(int number, const SoundLook& look, std::vector<char> pcm) {
    Post({AudioCommand::kLoad, number, look, std::move(pcm), {}});
}

void AudioWorker::Play(int number) { Post({AudioCommand::kPlay, number, {}, {}, {}}); }

void AudioWorker::Stop(int number) { Post({AudioCommand::kStop, number, {}, {}, {}}); }

void AudioWorker::Free(int number) { Post({AudioCommand::kFree, number, {}, {}, {}}); }

bool AudioWorker::Resting() const { return shared_->resting; }

bool AudioWorker::WaitUntilSettled(std::chrono::milliseconds limit) const {
    std::unique_lock lock(shared_->mutex);
    return shared_->settled.wait_for(lock, limit, [this] { return shared_->queue.empty() && !shared_->busy; });
}

}  // namespace platform

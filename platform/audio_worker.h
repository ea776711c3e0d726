#pragma once
// Internal to the toolkit layer: the thread that makes every OpenAL call once the output is open.
// OpenAL's mixer keeps time by the wall clock, and a step of that clock can keep it mixing flat out
// or asleep for minutes; pausing or resuming the output, and starting or stopping a sound, wait for
// the mixer meanwhile. So the toolkit's thread only posts what it wants and never waits on the
// output. The worker sleeps until something is posted, or, while the output is awake, until the
// next check for silence.
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "platform/audio.h"
#include "platform/openal_library.h"

namespace platform {

struct AudioCommand;

class AudioWorker {
public:
    // Takes over the open device and its context (current on every thread). `mayRest`: the output
    // is paused once it has been quiet for about a second, and resumed for the next sound.
    AudioWorker(const OpenAlLibrary* al, ALCdevice* device, ALCcontext* context, bool mayRest);
    // Releases every sound and closes the output. Waits as long as that takes, up to a bound; past
    // it, the worker finishes on its own and the caller goes on.
    ~AudioWorker();
    AudioWorker(const AudioWorker&) = delete;
    AudioWorker& operator=(const AudioWorker&) = delete;

    // Gives the output its copy of a sound under the number (replacing any before).
    void Load(int number, const SoundLook& look, std::vector<char> pcm);
    // Stops the sound if it plays, rewinds it and plays it once. Supersedes a play or stop still
    // waiting; one that waited longer than a rattle may lag behind its LAUNCH is dropped.
    void Play(int number);
    // Stops the sound if it plays; supersedes a play or stop still waiting.
    void Stop(int number);
    void Free(int number);

    bool Resting() const;
    // Until everything posted so far has been carried out; false after `limit` (for tests).
    bool WaitUntilSettled(std::chrono::milliseconds limit) const;

    struct Shared;

private:
    void Post(AudioCommand command);

    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

}  // namespace platform

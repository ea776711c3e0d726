#include "platform/sound_server.h"

#include <pulse/pulseaudio.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/audio_internal.h"
#include "platform/pulse_main_loop.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// At the end, how long a sounding clip's stop may take to reach the server.
constexpr int kStopOnCloseMs = 100;

struct ServerSound {
    std::string name;  // in the server's cache
    SoundLook look;
    std::vector<char> pcm;
    pa_stream* upload = nullptr;
    bool held = false;  // the server holds this copy
    // The server's playback of the last request, while it may still sound; the server may hand the
    // same number to another program's stream once it is over, so it is only used within the clip.
    std::uint32_t sounding = PA_INVALID_INDEX;
    unsigned request = 0;  // the last play request sent
    Clock::time_point requestedAt;
    std::optional<Clock::time_point> wanted;  // asked to play before the server held it
};

std::map<int, ServerSound>& Sounds() {
    static std::map<int, ServerSound> sounds;
    return sounds;
}

pa_context* Context = nullptr;
bool Ready = false;
bool Expected = false;  // connected, or watching for a server
unsigned LastRequest = 0;

Clock::duration Length(const SoundLook& look) {
    return std::chrono::microseconds(look.sampleRate <= 0 ? 0 : look.frames * 1'000'000 / look.sampleRate);
}

void Connect();
void ConnectToNewSocket();

// --- waiting for a server ----------------------------------------------------------------------------
// A server makes its socket in the runtime folder when it starts. The folder is watched only while no
// server is connected, and only for entries made there, so that a connected or idle program sleeps.
class RuntimeFolderWatch {
public:
    void Start() {
        if (fd_ >= 0) return;
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        const char* own = std::getenv("PULSE_RUNTIME_PATH");
        if (own != nullptr && *own != '\0') {
            serverFolder_ = own;
        } else if (runtime != nullptr && *runtime != '\0') {
            parent_ = runtime;
            serverFolder_ = parent_ + "/pulse";
        } else {
            return;
        }
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ < 0) return;
        if (!parent_.empty()) inotify_add_watch(fd_, parent_.c_str(), IN_CREATE | IN_MOVED_TO | IN_ONLYDIR);
        inotify_add_watch(fd_, serverFolder_.c_str(), IN_CREATE | IN_MOVED_TO | IN_ONLYDIR);
        notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { Read(); });
    }
    void Stop() {
        notifier_.reset();
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }
    bool Active() const { return fd_ >= 0; }

private:
    void Read() {
        alignas(inotify_event) char buffer[4096];
        bool serverEntry = false;
        ssize_t got = 0;
        while ((got = read(fd_, buffer, sizeof buffer)) > 0) {
            for (char* at = buffer; at < buffer + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                const std::string_view name = event->len > 0 ? event->name : "";
                if (name == "pulse" && !parent_.empty()) {
                    // The server's own folder appeared: its socket comes next, inside it, unless it
                    // came before the folder was watched.
                    inotify_add_watch(fd_, serverFolder_.c_str(), IN_CREATE | IN_MOVED_TO | IN_ONLYDIR);
                    if (access((serverFolder_ + "/native").c_str(), F_OK) == 0) serverEntry = true;
                } else if (name == "native") {
                    serverEntry = true;
                }
                at += sizeof(inotify_event) + event->len;
            }
        }
        if (serverEntry) ConnectToNewSocket();
    }

    std::string parent_;
    std::string serverFolder_;
    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
};

RuntimeFolderWatch& Watch() {
    static RuntimeFolderWatch watch;
    return watch;
}

// --- the connection ----------------------------------------------------------------------------------
// The clip as volume controls name it, both in the server's cache and while it plays.
pa_proplist* ClipProperties() {
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_MEDIA_NAME, "Dice roll");
    pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, "game");
    return properties;
}

// A lost context is let go of on a later pass of the loop (or at the end): the library is still
// inside that context's own callback when it reports the loss.
std::vector<pa_context*>& Retired() {
    static std::vector<pa_context*> retired;
    return retired;
}

void ReleaseRetired() {
    for (pa_context* context : Retired()) pa_context_unref(context);
    Retired().clear();
}

void Retire(pa_context* context) {
    pa_context_set_state_callback(context, nullptr, nullptr);
    pa_context_disconnect(context);
    if (Retired().empty()) QTimer::singleShot(0, &ReleaseRetired);
    Retired().push_back(context);
}

void Forget(ServerSound& sound) {
    if (sound.upload != nullptr) {
        pa_stream_set_state_callback(sound.upload, nullptr, nullptr);
        pa_stream_disconnect(sound.upload);
        pa_stream_unref(sound.upload);
        sound.upload = nullptr;
    }
    sound.held = false;
    sound.sounding = PA_INVALID_INDEX;
}

void Play(ServerSound& sound);

void OnUploadState(pa_stream* stream, void*) {
    for (auto& [number, sound] : Sounds()) {
        if (sound.upload != stream) continue;
        switch (pa_stream_get_state(stream)) {
            case PA_STREAM_READY:
                pa_stream_write(stream, sound.pcm.data(), sound.pcm.size(), nullptr, 0, PA_SEEK_RELATIVE);
                pa_stream_finish_upload(stream);
                return;
            case PA_STREAM_TERMINATED:  // the whole clip is in the server's cache
                sound.held = true;
                [[fallthrough]];
            case PA_STREAM_FAILED:
                pa_stream_unref(stream);
                sound.upload = nullptr;
                if (sound.held && sound.wanted && Clock::now() - *sound.wanted <= kLatestDelayedPlay) Play(sound);
                sound.wanted.reset();
                return;
            default:
                return;
        }
    }
}

void Upload(ServerSound& sound) {
    Forget(sound);
    const pa_sample_spec format{PA_SAMPLE_S16LE, static_cast<std::uint32_t>(sound.look.sampleRate),
                              static_cast<std::uint8_t>(sound.look.channels)};
    pa_proplist* properties = ClipProperties();
    sound.upload = pa_stream_new_with_proplist(Context, sound.name.c_str(), &format, nullptr, properties);
    pa_proplist_free(properties);
    if (sound.upload == nullptr) return;
    pa_stream_set_state_callback(sound.upload, &OnUploadState, nullptr);
    if (pa_stream_connect_upload(sound.upload, sound.pcm.size()) < 0) Forget(sound);
}

// A server's socket can appear a moment before the server takes connections on it: a refused first
// attempt is tried again a few times, a little later each time, and only then left to the next socket.
constexpr int kAttemptsOnNewSocket = 6;
constexpr int kFirstRetryMs = 50;
int AttemptsLeft = 0;

void ConnectToNewSocket() {
    AttemptsLeft = kAttemptsOnNewSocket;
    Connect();
}

void Lost(bool wasReady) {
    Retire(Context);
    Context = nullptr;
    Ready = false;
    for (auto& [number, sound] : Sounds()) Forget(sound);
    Watch().Start();
    if (wasReady) {
        // A server that restarted quickly may have made its new socket before the loss was noticed.
        QTimer::singleShot(0, [] { ConnectToNewSocket(); });
    } else if (AttemptsLeft > 0) {
        const int delayMs = kFirstRetryMs << (kAttemptsOnNewSocket - AttemptsLeft);
        --AttemptsLeft;
        QTimer::singleShot(delayMs, [] { Connect(); });
    }
}

void OnContextState(pa_context* context, void*) {
    if (context != Context) return;
    switch (pa_context_get_state(context)) {
        case PA_CONTEXT_READY:
            Ready = true;
            AttemptsLeft = 0;
            Watch().Stop();
            for (auto& [number, sound] : Sounds()) Upload(sound);
            return;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            Lost(Ready);
            return;
        default:
            return;
    }
}

void Connect() {
    if (Context != nullptr || !Expected) return;
    pa_mainloop_api* loop = ToolkitPulseLoop();
    if (loop == nullptr) return;
    // What the desktop's volume control shows for the program.
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "Tumblora");
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, TUMBLORA_APP_ID);
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ICON_NAME, "tumblora");
    Context = pa_context_new_with_proplist(loop, "Tumblora", properties);
    pa_proplist_free(properties);
    if (Context == nullptr) return;
    pa_context_set_state_callback(Context, &OnContextState, nullptr);
    // A server is never started on the program's behalf; without one the sound goes elsewhere.
    if (pa_context_connect(Context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 && Context != nullptr) Lost(false);
}

// --- playing -----------------------------------------------------------------------------------------
void Stop(ServerSound& sound) {
    if (sound.sounding != PA_INVALID_INDEX && Clock::now() - sound.requestedAt < Length(sound.look)) {
        if (pa_operation* op = pa_context_kill_sink_input(Context, sound.sounding, nullptr, nullptr))
            pa_operation_unref(op);
    }
    sound.sounding = PA_INVALID_INDEX;
}

void OnPlaying(pa_context* context, std::uint32_t index, void* request) {
    if (index == PA_INVALID_INDEX || context != Context) return;
    for (auto& [number, sound] : Sounds()) {
        if (sound.request != static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(request))) continue;
        sound.sounding = index;
        return;
    }
    // A newer request went out before the server named this playback: it must not sound under it.
    if (pa_operation* op = pa_context_kill_sink_input(context, index, nullptr, nullptr)) pa_operation_unref(op);
}

void Play(ServerSound& sound) {
    Stop(sound);
    sound.request = ++LastRequest;
    sound.requestedAt = Clock::now();
    pa_proplist* properties = ClipProperties();
    pa_proplist_sets(properties, PA_PROP_EVENT_DESCRIPTION, "Dice thrown on a table");
    pa_operation* op = pa_context_play_sample_with_proplist(
        Context, sound.name.c_str(), nullptr, PA_VOLUME_NORM, properties, &OnPlaying,
        reinterpret_cast<void*>(static_cast<std::uintptr_t>(sound.request)));
    pa_proplist_free(properties);
    if (op != nullptr) pa_operation_unref(op);
}

}  // namespace

bool ConnectSoundServer() {
    if (Expected) return Ready || Context != nullptr;
    if (ToolkitPulseLoop() == nullptr) return false;
    Expected = true;
    Connect();
    if (Context == nullptr) Watch().Start();
    Expected = Context != nullptr || Watch().Active();
    return Context != nullptr;
}

bool SoundServerExpected() { return Expected; }

void KeepSoundOnServer(int number, const SoundLook& look, std::vector<char> pcm) {
    ForgetSoundOnServer(number);
    ServerSound& sound = Sounds()[number];
    // Named by content, so that every program sharing the server plays its own clip. Some volume
    // controls show the name while it plays; the server takes letters, digits, '.', '_' and '-' only.
    char key[9];
    std::snprintf(key, sizeof key, "%08x",
                  static_cast<unsigned>(std::hash<std::string_view>{}({pcm.data(), pcm.size()}) & 0xffffffffu));
    sound.name = std::string("tumblora-dice-roll-") + key;
    sound.look = look;
    sound.pcm = std::move(pcm);
    if (Ready) Upload(sound);
}

void ForgetSoundOnServer(int number) {
    auto it = Sounds().find(number);
    if (it == Sounds().end()) return;
    if (Ready) Stop(it->second);
    Forget(it->second);
    Sounds().erase(it);
}

bool PlayOnSoundServer(int number) {
    auto it = Sounds().find(number);
    if (it == Sounds().end() || !Expected) return false;
    if (Context == nullptr) Connect();  // a server that was missed, or one named by the user's settings
    if (Context == nullptr) return false;
    ServerSound& sound = it->second;
    if (!Ready || !sound.held) {
        sound.wanted = Clock::now();
        return true;
    }
    Play(sound);
    return true;
}

bool SoundServerHolds(int number) {
    auto it = Sounds().find(number);
    return Ready && it != Sounds().end() && it->second.held;
}

void DisconnectSoundServer() {
    while (!Sounds().empty()) ForgetSoundOnServer(Sounds().begin()->first);
    // A clip would sound on after the program: its stop has to reach the server first, which a
    // stalled server may keep from happening for long. (Nothing is waited for when nothing was sent.)
    if (Ready) {
        QEventLoop wait;
        const auto drained = [](pa_context*, void* loop) { static_cast<QEventLoop*>(loop)->quit(); };
        if (pa_operation* op = pa_context_drain(Context, drained, &wait)) {
            QTimer::singleShot(kStopOnCloseMs, &wait, &QEventLoop::quit);
            wait.exec(QEventLoop::ExcludeUserInputEvents);
            if (pa_operation_get_state(op) == PA_OPERATION_RUNNING) pa_operation_cancel(op);
            pa_operation_unref(op);
        }
    }
    Watch().Stop();
    if (Context != nullptr) {
        pa_context_set_state_callback(Context, nullptr, nullptr);
        pa_context_disconnect(Context);
        pa_context_unref(Context);
    }
    Context = nullptr;
    Ready = false;
    Expected = false;
    AttemptsLeft = 0;
    ReleaseRetired();
    CollectFreedPulseEvents();
}

}  // namespace platform

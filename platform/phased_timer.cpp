#include "platform/phased_timer.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cstdint>
#include <ctime>
#include <utility>

namespace platform {
namespace {

using std::chrono::nanoseconds;

nanoseconds MonotonicNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::chrono::seconds(now.tv_sec) + nanoseconds(now.tv_nsec);
}

timespec ToTimespec(nanoseconds value) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(value);
    return {static_cast<time_t>(seconds.count()), static_cast<long>((value - seconds).count())};
}

}  // namespace

// The kernel's own timer, armed for absolute times: it ticks on the exact schedule however late the
// program comes to read it, and a disarmed one costs nothing at all.
PhasedTimer::PhasedTimer(nanoseconds period, std::function<void()> onTick, QObject* parent)
    : QObject(parent), period_(period), origin_(MonotonicNow()), onTick_(std::move(onTick)) {
    fd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd_ < 0) return;
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    QObject::connect(notifier_, &QSocketNotifier::activated, this, [this] { TakeTicks(); });
    SetAwake(true);
}

PhasedTimer::~PhasedTimer() {
    delete notifier_;
    if (fd_ >= 0) close(fd_);
}

void PhasedTimer::SetAwake(bool awake) {
    if (fd_ < 0 || awake == awake_) return;
    awake_ = awake;
    if (awake_) {
        Arm();
    } else {
        const itimerspec disarmed{};
        timerfd_settime(fd_, 0, &disarmed, nullptr);  // also forgets a tick not yet taken
    }
}

void PhasedTimer::Arm() {
    const nanoseconds elapsed = MonotonicNow() - origin_;
    const std::int64_t ticksBehind = elapsed / period_;
    itimerspec schedule{};
    schedule.it_value = ToTimespec(origin_ + (ticksBehind + 1) * period_);
    schedule.it_interval = ToTimespec(period_);
    timerfd_settime(fd_, TFD_TIMER_ABSTIME, &schedule, nullptr);
}

void PhasedTimer::TakeTicks() {
    std::uint64_t expired = 0;
    if (read(fd_, &expired, sizeof expired) != static_cast<ssize_t>(sizeof expired) || expired == 0) return;
    if (awake_) onTick_();
}

}  // namespace platform

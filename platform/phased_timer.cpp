#include "platform/phased_timer.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>
#include <cstdint>
#include <ctime>
#include <utility>

#include "platform/tick_schedule.h"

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

// The kernel's own timer: once armed it ticks every period however late the program comes to read
// it, and a disarmed one costs nothing at all. It is armed relative to now, for the next tick of the
// schedule: an absolute deadline can be moved by whatever shifts the clocks under the program (a
// time-faking preload library does), and a relative one cannot.
PhasedTimer::PhasedTimer(nanoseconds period, std::function<void()> onTick, QObject* parent)
    : QObject(parent), period_(period), origin_(MonotonicNow()), onTick_(std::move(onTick)) {
    fd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd_ >= 0) {
        notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
        QObject::connect(notifier_, &QSocketNotifier::activated, this, [this] { TakeTicks(); });
    }
    fallback_ = new QTimer(this);
    fallback_->setSingleShot(true);
    fallback_->setTimerType(Qt::PreciseTimer);
    QObject::connect(fallback_, &QTimer::timeout, this, [this] { TakeToolkitTick(); });
    SetAwake(true);
}

PhasedTimer::~PhasedTimer() {
    delete notifier_;
    if (fd_ >= 0) close(fd_);
}

void PhasedTimer::SetAwake(bool awake) {
    if (awake == awake_) return;
    awake_ = awake;
    if (awake_) {
        Arm();
    } else {
        Disarm();
    }
}

void PhasedTimer::Arm() {
    const nanoseconds wait = UntilNextTick(MonotonicNow() - origin_, period_);
    if (ArmKernelTimer(wait)) return;
    fallback_->start(std::chrono::ceil<std::chrono::milliseconds>(wait));
}

bool PhasedTimer::ArmKernelTimer(nanoseconds wait) {
    if (fd_ < 0) return false;
    itimerspec schedule{};
    schedule.it_value = ToTimespec(wait);
    schedule.it_interval = ToTimespec(period_);
    kernelArmed_ = timerfd_settime(fd_, 0, &schedule, nullptr) == 0;
    return kernelArmed_;
}

void PhasedTimer::Disarm() {
    fallback_->stop();
    if (!kernelArmed_) return;
    const itimerspec disarmed{};
    // Disarming also forgets a tick not yet taken. Should it fail, the ticks that still come are
    // dropped by TakeTicks while asleep, and the next arming replaces the schedule.
    timerfd_settime(fd_, 0, &disarmed, nullptr);
    kernelArmed_ = false;
}

void PhasedTimer::TakeTicks() {
    std::uint64_t expired = 0;
    if (read(fd_, &expired, sizeof expired) != static_cast<ssize_t>(sizeof expired) || expired == 0) return;
    if (awake_) onTick_();
}

void PhasedTimer::TakeToolkitTick() {
    if (!awake_) return;
    Arm();  // the next tick first: the kernel timer again if it will take the arming now
    onTick_();
}

}  // namespace platform

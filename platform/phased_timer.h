#pragma once
// Internal to the toolkit layer: a repeating timer that can sleep between uses and still ticks on
// the schedule of its start, as if it had run all along.
#include <QObject>
#include <chrono>
#include <functional>

class QSocketNotifier;
class QTimer;

namespace platform {

class PhasedTimer final : public QObject {
public:
    // Starts awake: the first tick comes one period from now, the next one period after that, and so on.
    PhasedTimer(std::chrono::nanoseconds period, std::function<void()> onTick, QObject* parent);
    ~PhasedTimer() override;
    PhasedTimer(const PhasedTimer&) = delete;
    PhasedTimer& operator=(const PhasedTimer&) = delete;

    // Asleep it neither ticks nor wakes the process; awake again, its next tick is the first one of
    // the schedule still ahead. Ticks missed while the program was busy come as one.
    void SetAwake(bool awake);
    std::chrono::nanoseconds Period() const { return period_; }

private:
    void Arm();
    void Disarm();
    bool ArmKernelTimer(std::chrono::nanoseconds wait);
    void TakeTicks();
    void TakeToolkitTick();

    std::chrono::nanoseconds period_;
    std::chrono::nanoseconds origin_;  // CLOCK_MONOTONIC at the start; ticks fall at origin + k * period
    std::function<void()> onTick_;
    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    // Stands in for the kernel timer when that cannot be armed: one shot per tick, each aimed anew.
    QTimer* fallback_ = nullptr;
    bool awake_ = false;
    bool kernelArmed_ = false;  // only once the kernel took the arming
};

}  // namespace platform

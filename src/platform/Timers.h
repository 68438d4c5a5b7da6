// Periodic timers whose ticks run on the GUI thread.
#pragma once

#include "platform/Clock.h"
#include "platform/Components.h"

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace vcl {

// Where system timers come from: the toolkit's event loop, or a scripted one in tests.
class ITimerService {
  public:
    virtual ~ITimerService() = default;
    // Starts a periodic timer; returns its id, or 0 when no timer can be had.
    virtual int Start(std::uint32_t interval, std::function<void()> onTick) = 0;
    virtual void Kill(int id) = 0;
};

// A backend's own periodic timers, as its event loop runs them.
class ISystemTimers {
  public:
    virtual ~ISystemTimers() = default;
    // Starts a periodic system timer; returns its id, never 0, or 0 when none can be had.
    virtual std::uintptr_t StartSystemTimer(std::uint32_t interval) = 0;
    virtual void KillSystemTimer(std::uintptr_t id) = 0;
};

// Timers on a backend's system timers. A late system timer ticks once, and missed periods
// are not made up.
//
// A timer's first tick comes one interval after it is started, on a system timer of its own.
// From then on it ticks with a shared clock: one system timer per interval, which ticks every
// timer of that interval in one pass. Two 50 ms timers then wake the program 20 times a
// second instead of 40, and their paints go up together. Joining the clock moves a timer's
// phase once: its second tick comes with the clock's first tick at least half an interval
// after its first, measured on the clock it is given.
class TClockedTimers final : public ITimerService {
  public:
    // The clock time (the steady clock by default) must outlive the timers.
    explicit TClockedTimers(ISystemTimers& system, const IClock& time = SteadyClock())
        : FSystem(system), FTime(time) {}
    // Kills the system timers still running.
    ~TClockedTimers() override;
    TClockedTimers(const TClockedTimers&) = delete;
    TClockedTimers& operator=(const TClockedTimers&) = delete;

    int Start(std::uint32_t interval, std::function<void()> onTick) override;
    void Kill(int id) override;
    // The system timer systemId fired: ticks what it runs; any other id is ignored.
    void Dispatch(std::uintptr_t systemId);
    // The system timers that run, in order: one per interval once the first ticks have come.
    std::vector<std::uintptr_t> SystemTimerIds() const;
    bool UsesSystemTimer(std::uintptr_t systemId) const;

  private:
    using TTime = IClock::TTime;
    struct TTimerState {
        std::uint32_t Interval = 0;
        std::function<void()> OnTick;
        std::uintptr_t Own = 0;   // the system timer of the first tick, until it has come
        std::uintptr_t Clock = 0; // the shared clock afterwards
        TTime NotBefore{};
    };
    struct TClock {
        std::uint32_t Interval = 0;
        std::vector<int> Members; // in the order they joined
    };
    ISystemTimers& FSystem;
    const IClock& FTime;
    std::map<int, TTimerState> FTimers;
    std::map<std::uintptr_t, int> FFirstTicks; // system timer -> timer
    std::map<std::uintptr_t, TClock> FClocks;  // system timer -> clock
    int FNextId = 0;

    void FirstTick(std::uintptr_t systemId, int id);
    void ClockTick(std::uintptr_t systemId);
    void Tick(int id);
};

// The services' timer service; null without one.
ITimerService* TimerService();

class TTimer : public TComponent {
  public:
    explicit TTimer(TComponent* owner);
    ~TTimer() override;

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value);
    std::uint32_t Interval() const { return FInterval; }
    void SetInterval(std::uint32_t value);
    const TNotifyEvent& OnTimer() const { return FOnTimer; }
    void SetOnTimer(TNotifyEvent handler);

    // The id the timer service gave the running timer, 0 while none runs.
    int Handle() const { return FHandle; }

  private:
    bool FEnabled = true;
    std::uint32_t FInterval = 1000;
    TNotifyEvent FOnTimer;
    int FHandle = 0;

    // Kills the system timer and starts a new one when the settings call for it; the new
    // period therefore starts now.
    void UpdateTimer();
    void Tick();
};

} // namespace vcl

// Periodic timers whose ticks run on the GUI thread.
#pragma once

#include "platform/Components.h"

#include <cstdint>
#include <functional>

namespace vcl {

// Where system timers come from: the toolkit's event loop, or a scripted one in tests.
class ITimerService {
  public:
    virtual ~ITimerService() = default;
    // Starts a periodic timer; returns its id, or 0 when no timer can be had.
    virtual int Start(std::uint32_t interval, std::function<void()> onTick) = 0;
    virtual void Kill(int id) = 0;
};

void SetTimerService(ITimerService* service);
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

    // The id of the running system timer, 0 while none runs.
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

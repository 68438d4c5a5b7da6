#include "platform/Timers.h"

#include "platform/Forms.h"
#include "platform/SysUtils.h"

namespace vcl {

namespace {
ITimerService* gTimerService = nullptr;
}

void SetTimerService(ITimerService* service) {
    gTimerService = service;
}
ITimerService* TimerService() {
    return gTimerService;
}

TTimer::TTimer(TComponent* owner) : TComponent(owner) {}

TTimer::~TTimer() {
    if (FHandle != 0 && gTimerService != nullptr)
        gTimerService->Kill(FHandle);
}

void TTimer::SetEnabled(bool value) {
    if (value == FEnabled)
        return;
    FEnabled = value;
    UpdateTimer();
}

void TTimer::SetInterval(std::uint32_t value) {
    if (value == FInterval)
        return;
    FInterval = value;
    UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent handler) {
    FOnTimer = std::move(handler);
    UpdateTimer();
}

void TTimer::UpdateTimer() {
    if (FHandle != 0) {
        if (gTimerService != nullptr)
            gTimerService->Kill(FHandle);
        FHandle = 0;
    }
    if (!FEnabled || FInterval == 0 || !FOnTimer)
        return;
    const int id =
        gTimerService != nullptr ? gTimerService->Start(FInterval, [this] { Tick(); }) : 0;
    if (id == 0)
        throw EOutOfResources(u"Not enough timers available");
    FHandle = id;
}

void TTimer::Tick() {
    // A copy, so that a handler which rebinds OnTimer does not destroy the running function.
    Dispatch(TNotifyEvent(FOnTimer), this);
}

} // namespace vcl

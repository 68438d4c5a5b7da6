/*
 * Runs many callbacks on as few system timers as possible, and builds the TTimer component on top.
 * Start books a timer in FFirstTicks under a system timer of its own; when that one fires,
 * Dispatch moves the booking to FClocks, where timers of equal interval share one system timer. A
 * system id sits in one of the two maps at a time, and Kill undoes whichever booking holds. TTimer
 * reaches this through TimerService and replaces its running timer when a setting changes.
 */
#include "platform/Timers.h"

#include "platform/Application.h"
#include "platform/Services.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <chrono>
#include <iterator>

namespace vcl {

TClockedTimers::~TClockedTimers() {
    for (const std::uintptr_t id : SystemTimerIds())
        FSystem.KillSystemTimer(id);
}

int TClockedTimers::Start(std::uint32_t interval, std::function<void()> onTick) {
    const std::uintptr_t systemId = FSystem.StartSystemTimer(interval);
    // Nothing is booked yet, so a refusal leaves no trace here.
    if (systemId == 0)
        return 0;
    // Ids stay positive ints, as TTimer keeps them.
    do
        FNextId = FNextId >= 0x7FFFFFFF ? 1 : FNextId + 1;
    while (FTimers.contains(FNextId));
    FTimers[FNextId] = {interval, std::move(onTick), systemId, 0, {}};
    FFirstTicks[systemId] = FNextId;
    return FNextId;
}

void TClockedTimers::Kill(int id) {
    const auto it = FTimers.find(id);
    if (it == FTimers.end())
        return;
    const TTimerState& timer = it->second;
    // Own is nonzero only until the first tick, so it tells which of the two bookings to undo.
    if (timer.Own != 0) {
        FFirstTicks.erase(timer.Own);
        FSystem.KillSystemTimer(timer.Own);
    } else if (const auto clock = FClocks.find(timer.Clock); clock != FClocks.end()) {
        auto& members = clock->second.Members;
        members.erase(std::remove(members.begin(), members.end(), id), members.end());
        // The clock runs on while a member is left, even when the timer whose own system timer
        // became the clock is the one killed.
        if (members.empty()) {
            FSystem.KillSystemTimer(clock->first);
            FClocks.erase(clock);
        }
    }
    FTimers.erase(it);
}

std::vector<std::uintptr_t> TClockedTimers::SystemTimerIds() const {
    std::vector<std::uintptr_t> ids;
    const auto key = [](const auto& entry) { return entry.first; };
    std::transform(FFirstTicks.begin(), FFirstTicks.end(), std::back_inserter(ids), key);
    std::transform(FClocks.begin(), FClocks.end(), std::back_inserter(ids), key);
    // Each map yields its keys in order, but the two runs may interleave.
    std::sort(ids.begin(), ids.end());
    return ids;
}

bool TClockedTimers::UsesSystemTimer(std::uintptr_t systemId) const {
    return FFirstTicks.contains(systemId) || FClocks.contains(systemId);
}

void TClockedTimers::Dispatch(std::uintptr_t systemId) {
    if (const auto first = FFirstTicks.find(systemId); first != FFirstTicks.end()) {
        const int id = first->second;
        // Unbooked before the handler runs: from here on the id is a clock's or is killed.
        FFirstTicks.erase(first);
        FirstTick(systemId, id);
    } else if (FClocks.contains(systemId)) {
        ClockTick(systemId);
    }
}

void TClockedTimers::FirstTick(std::uintptr_t systemId, int id) {
    TTimerState& timer = FTimers.at(id);
    timer.Own = 0;
    const auto clock = std::find_if(FClocks.begin(), FClocks.end(), [&](const auto& c) {
        return c.second.Interval == timer.Interval;
    });
    if (clock == FClocks.end()) {
        // The first of its interval: its own system timer becomes the clock.
        FClocks[systemId] = {timer.Interval, {id}};
        timer.Clock = systemId;
    } else {
        // The existing clock takes over. With a 50 ms interval, NotBefore lies 25 ms ahead: a
        // clock tick 10 ms from now is passed over, and the next, at 60 ms, counts.
        FSystem.KillSystemTimer(systemId);
        clock->second.Members.push_back(id);
        timer.Clock = clock->first;
        // A clock tick that comes right after this one is skipped: no double step.
        timer.NotBefore = FTime.Now() + std::chrono::milliseconds(timer.Interval) / 2;
    }
    // Comes last because the handler may kill this timer, which would leave the reference above
    // dangling.
    Tick(id);
}

void TClockedTimers::ClockTick(std::uintptr_t systemId) {
    // Read once, so that a slow handler does not change which later members are due.
    const TTime now = FTime.Now();
    // A copy: a tick may kill or start timers, this clock's members among them.
    const std::vector<int> members = FClocks.at(systemId).Members;
    for (const int id : members) {
        // Looked up afresh for each id, since a handler earlier in this pass may have killed the
        // timer.
        const auto it = FTimers.find(id);
        if (it != FTimers.end() && it->second.Clock == systemId && now >= it->second.NotBefore)
            Tick(id);
    }
}

void TClockedTimers::Tick(int id) {
    const auto it = FTimers.find(id);
    if (it == FTimers.end())
        return;
    // A copy: the tick may kill or re-arm its own timer.
    const std::function<void()> tick = it->second.OnTick;
    tick();
}

ITimerService* TimerService() {
    return Services().Timers;
}

TTimer::TTimer(TComponent* owner) : TComponent(owner) {}

TTimer::~TTimer() {
    // The callback given to the service holds this object's address, so it must not outlive the
    // object.
    if (ITimerService* service = TimerService(); FHandle != 0 && service != nullptr)
        service->Kill(FHandle);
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
    ITimerService* service = TimerService();
    if (FHandle != 0) {
        if (service != nullptr)
            service->Kill(FHandle);
        // Cleared before a new start is tried, so that a failed one leaves 0 and not the id of a
        // killed timer.
        FHandle = 0;
    }
    // A new TTimer is enabled at 1000 ms, yet starts only once it has a handler.
    if (!FEnabled || FInterval == 0 || !FOnTimer)
        return;
    // A missing service counts as a refusal and throws too.
    const int id = service != nullptr ? service->Start(FInterval, [this] { Tick(); }) : 0;
    if (id == 0)
        throw EOutOfResources(u"Not enough timers available");
    FHandle = id;
}

void TTimer::Tick() {
    // A copy, so that a handler which rebinds OnTimer does not destroy the running function.
    Dispatch(TNotifyEvent(FOnTimer), this);
}

} // namespace vcl

// Timers on shared clocks, driven by a scripted set of system timers: which system timers
// run after each first tick and kill, and which timers a clock's tick runs, in what order.
#include "platform/Timers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

// System timers that only fire when the test says so.
class TScriptedTimers final : public vcl::ISystemTimers {
  public:
    std::set<std::uintptr_t> Running;
    bool Refuse = false;

    std::uintptr_t StartSystemTimer(std::uint32_t /*interval*/) override {
        if (Refuse)
            return 0;
        Running.insert(++FLast);
        return FLast;
    }
    void KillSystemTimer(std::uintptr_t id) override {
        EXPECT_EQ(Running.erase(id), 1U) << "system timer " << id << " killed twice or never run";
    }
    std::uintptr_t Last() const { return FLast; }

  private:
    std::uintptr_t FLast = 100;
};

using TIds = std::vector<std::uintptr_t>;

class ClockedTimersTest : public ::testing::Test {
  protected:
    TScriptedTimers System;
    vcl::TClockedTimers Timers{System};
    std::string Ticks;

    // Starts a timer that writes name into Ticks on each tick, and returns its first system
    // timer beside its id.
    std::pair<int, std::uintptr_t> Start(std::uint32_t interval, char name) {
        const int id = Timers.Start(interval, [this, name] { Ticks += name; });
        return {id, System.Last()};
    }
};

TEST_F(ClockedTimersTest, TimersOfOneIntervalJoinTheFirstOnesClockAndTickTogether) {
    // Interval 0: a clock tick right after a join is not too early, so every tick counts.
    const auto [a, ownA] = Start(0, 'a');
    const auto [b, ownB] = Start(0, 'b');
    const auto [c, ownC] = Start(5000, 'c');
    ASSERT_NE(a, b);
    EXPECT_EQ(Timers.SystemTimerIds(), (TIds{ownA, ownB, ownC}));

    Timers.Dispatch(ownA); // a's first tick: its own system timer becomes the clock
    Timers.Dispatch(ownB); // b's: its own timer is killed, b joins a's clock
    EXPECT_EQ(Ticks, "ab");
    EXPECT_EQ(Timers.SystemTimerIds(), (TIds{ownA, ownC}));
    EXPECT_EQ(System.Running, (std::set<std::uintptr_t>{ownA, ownC}));

    Timers.Dispatch(ownA);
    Timers.Dispatch(ownA);
    EXPECT_EQ(Ticks, "ababab");
    Timers.Dispatch(ownC); // another interval keeps its own clock
    EXPECT_EQ(Ticks, "abababc");
    EXPECT_EQ(Timers.SystemTimerIds(), (TIds{ownA, ownC}));
}

TEST_F(ClockedTimersTest, AClockTickRightAfterAJoinSkipsTheTimerThatJoined) {
    const auto [a, ownA] = Start(60000, 'a');
    const auto [b, ownB] = Start(60000, 'b');
    Timers.Dispatch(ownA);
    Timers.Dispatch(ownB);
    Timers.Dispatch(ownA); // within half an interval of b's first tick
    EXPECT_EQ(Ticks, "aba");
}

TEST_F(ClockedTimersTest, KillingStopsTicksAndTheLastMemberTakesItsClockAlong) {
    const auto [a, ownA] = Start(0, 'a');
    const auto [b, ownB] = Start(0, 'b');
    const auto [c, ownC] = Start(0, 'c');
    Timers.Kill(c); // before its first tick: its own system timer goes
    EXPECT_EQ(System.Running, (std::set<std::uintptr_t>{ownA, ownB}));
    Timers.Dispatch(ownC); // a late message of a killed system timer
    EXPECT_EQ(Ticks, "");

    Timers.Dispatch(ownA);
    Timers.Dispatch(ownB);
    Timers.Kill(a); // the clock stays with b
    Timers.Dispatch(ownA);
    EXPECT_EQ(Ticks, "abb");
    EXPECT_EQ(Timers.SystemTimerIds(), TIds{ownA});
    Timers.Kill(b);
    EXPECT_TRUE(Timers.SystemTimerIds().empty());
    EXPECT_TRUE(System.Running.empty());
    Timers.Kill(b); // twice, and an id never given, do nothing
    Timers.Kill(12345);
    Timers.Dispatch(ownA);
    EXPECT_EQ(Ticks, "abb");
}

TEST_F(ClockedTimersTest, ATickMayKillALaterMemberOrRestartItself) {
    bool killB = false;
    int b = 0;
    Timers.Start(0, [&] {
        Ticks += 'a';
        if (killB)
            Timers.Kill(b);
    });
    const std::uintptr_t ownA = System.Last();
    std::tie(b, std::ignore) = Start(0, 'b');
    const std::uintptr_t ownB = System.Last();
    Timers.Dispatch(ownA);
    Timers.Dispatch(ownB);
    EXPECT_EQ(Ticks, "ab");
    killB = true;
    Timers.Dispatch(ownA); // b, after a on the clock, is gone before its turn
    EXPECT_EQ(Ticks, "aba");
    EXPECT_EQ(System.Running, std::set<std::uintptr_t>{ownA});

    // A timer that kills itself on its first tick and starts anew gets a first tick again.
    int c = 0;
    int restarts = 0;
    c = Timers.Start(0, [&] {
        Ticks += 'c';
        if (++restarts == 1) {
            Timers.Kill(c);
            c = Timers.Start(0, [&] { Ticks += 'C'; });
        }
    });
    const std::uintptr_t ownC = System.Last();
    Ticks.clear();
    Timers.Dispatch(ownC);
    const std::uintptr_t ownNew = System.Last();
    ASSERT_NE(ownNew, ownC);
    EXPECT_EQ(Timers.SystemTimerIds(), (TIds{ownA, ownNew}));
    Timers.Dispatch(ownA);
    Timers.Dispatch(ownNew);
    Timers.Dispatch(ownA);
    EXPECT_EQ(Ticks, "caCaC");
    EXPECT_EQ(Timers.SystemTimerIds(), TIds{ownA});
}

TEST_F(ClockedTimersTest, NoSystemTimerMeansNoTimerAndTheRestAreKilledAtTheEnd) {
    System.Refuse = true;
    EXPECT_EQ(Timers.Start(50, [] {}), 0);
    EXPECT_TRUE(Timers.SystemTimerIds().empty());
    System.Refuse = false;

    TScriptedTimers system;
    {
        vcl::TClockedTimers timers(system);
        timers.Start(50, [] {});
        const std::uintptr_t first = system.Last();
        timers.Start(50, [] {});
        timers.Dispatch(first);
        EXPECT_EQ(system.Running.size(), 2U);
    }
    EXPECT_TRUE(system.Running.empty());
}

} // namespace

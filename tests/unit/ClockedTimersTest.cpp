// Timers on shared clocks, driven by a scripted set of system timers and a clock the test moves
// by hand: which system timers run after each first tick and kill, and which timers each tick
// of a clock runs, in what order, at which time.
#include "ManualClock.h"
#include "platform/Timers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using std::chrono::nanoseconds;
using testing_support::TManualClock;

// System timers that only fire when the test says so.
class TScriptedTimers final : public vcl::ISystemTimers {
  public:
    std::set<std::uintptr_t> Running;
    std::map<std::uintptr_t, std::uint32_t> Intervals; // each one started, with its interval
    bool Refuse = false;

    std::uintptr_t StartSystemTimer(std::uint32_t interval) override {
        if (Refuse)
            return 0;
        Running.insert(++FLast);
        Intervals[FLast] = interval;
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
using TRunning = std::set<std::uintptr_t>;

class ClockedTimersTest : public ::testing::Test {
  protected:
    TScriptedTimers System;
    TManualClock Clock;
    vcl::TClockedTimers Timers{System, Clock};
    std::string Ticks;       // one letter per tick, in order
    std::map<char, int> Ids; // the timers by letter
    char Killer = 0;         // a tick of this timer kills Victim
    char Victim = 0;

    // Starts timer name now; returns the system timer of its first tick.
    std::uintptr_t Start(std::uint32_t interval, char name) {
        Ids[name] = Timers.Start(interval, [this, name] {
            Ticks += name;
            if (name == Killer)
                Timers.Kill(Ids.at(Victim));
        });
        EXPECT_GT(Ids[name], 0);
        return System.Last();
    }
    // The system timer systemId fires at the time given: the letters of what it ticked.
    std::string Fire(std::uintptr_t systemId, nanoseconds at) {
        Clock.At(at);
        const std::size_t before = Ticks.size();
        Timers.Dispatch(systemId);
        return Ticks.substr(before);
    }
    // Timers a and b of 50 ms, started together and past their first shared pass at 100 ms;
    // returns their clock.
    std::uintptr_t JoinedPair() {
        const std::uintptr_t ownA = Start(50, 'a');
        const std::uintptr_t ownB = Start(50, 'b');
        EXPECT_EQ(Fire(ownA, 50ms), "a");
        EXPECT_EQ(Fire(ownB, 50ms), "b");
        EXPECT_EQ(Fire(ownA, 100ms), "ab");
        return ownA;
    }
};

TEST_F(ClockedTimersTest, TimersOfOneIntervalJoinTheFirstOnesClockAndTickTogether) {
    const std::uintptr_t ownA = Start(50, 'a');
    Clock.At(10ms);
    const std::uintptr_t ownB = Start(50, 'b');
    const std::uintptr_t ownC = Start(5000, 'c');
    ASSERT_NE(Ids['a'], Ids['b']);
    // Each first tick comes on a system timer of its own, one interval after the start.
    EXPECT_EQ(Timers.SystemTimerIds(), (TIds{ownA, ownB, ownC}));
    EXPECT_EQ(System.Intervals,
              (std::map<std::uintptr_t, std::uint32_t>{{ownA, 50}, {ownB, 50}, {ownC, 5000}}));

    EXPECT_EQ(Fire(ownA, 50ms), "a"); // a's own system timer becomes the clock
    EXPECT_EQ(Fire(ownB, 60ms), "b"); // b's own is killed, and b joins a's clock
    EXPECT_EQ(Timers.SystemTimerIds(), (TIds{ownA, ownC}));
    EXPECT_EQ(System.Running, (TRunning{ownA, ownC}));
    EXPECT_EQ(Fire(ownA, 100ms), "ab");
    EXPECT_EQ(Fire(ownA, 150ms), "ab");
    EXPECT_EQ(Fire(ownB, 160ms), "") << "a late message of b's own system timer";
    EXPECT_EQ(Fire(ownC, 5010ms), "c"); // another interval keeps a clock of its own
    EXPECT_EQ(Fire(ownA, 5050ms), "ab");
    EXPECT_EQ(Fire(ownC, 10010ms), "c");
    EXPECT_EQ(System.Intervals.size(), 3U) << "no system timer started after the first ticks";
}

TEST_F(ClockedTimersTest, ALateSystemTimerTicksOnceAndMissedPeriodsAreNotMadeUp) {
    const std::uintptr_t ownA = Start(50, 'a');
    const std::uintptr_t ownB = Start(50, 'b');
    // b's first tick comes first: its system timer becomes the clock, whichever started first.
    EXPECT_EQ(Fire(ownB, 50ms), "b");
    EXPECT_EQ(Fire(ownA, 180ms), "a"); // 130 ms late: one tick, and a joins b's clock
    EXPECT_EQ(System.Running, TRunning{ownB});
    EXPECT_EQ(Fire(ownB, 200ms), "b") << "a's second tick would follow its late first at once";
    EXPECT_EQ(Fire(ownB, 600ms), "ba") << "seven periods late, the clock ticks each timer once";
    EXPECT_EQ(Fire(ownB, 650ms), "ba");
}

TEST_F(ClockedTimersTest, TimersOfAnotherIntervalKeepAClockOfTheirOwnAndTheirOwnHalf) {
    const std::uintptr_t ownA = Start(50, 'a');
    const std::uintptr_t ownC = Start(100, 'c');
    EXPECT_EQ(Fire(ownA, 50ms), "a");
    Clock.At(60ms);
    const std::uintptr_t ownD = Start(100, 'd');
    EXPECT_EQ(Fire(ownC, 100ms), "c");
    EXPECT_EQ(Fire(ownA, 100ms), "a");
    EXPECT_EQ(Fire(ownA, 150ms), "a");
    EXPECT_EQ(Fire(ownD, 160ms), "d"); // joins c's clock, not a's
    EXPECT_EQ(Timers.SystemTimerIds(), (TIds{ownA, ownC}));
    // 40 ms after d's first tick: more than half of 50 ms, less than half of d's 100 ms.
    EXPECT_EQ(Fire(ownC, 200ms), "c");
    EXPECT_EQ(Fire(ownA, 200ms), "a") << "the 50 ms clock ticks no 100 ms timer";
    EXPECT_EQ(Fire(ownC, 300ms), "cd");
}

// The joining timer's first tick comes Gap before a tick of the clock it joins.
struct TJoinCase {
    const char* Name;
    std::uint32_t Interval;
    nanoseconds Gap;
    const char* Pass; // what that tick of the clock ticks
};
void PrintTo(const TJoinCase& row, std::ostream* out) {
    *out << row.Name;
}

class ClockedTimersJoinTest : public ClockedTimersTest,
                              public ::testing::WithParamInterface<TJoinCase> {};

TEST_P(ClockedTimersJoinTest, TheSecondTickComesAtLeastHalfAnIntervalAfterTheFirst) {
    const TJoinCase& row = GetParam();
    const nanoseconds period = std::chrono::milliseconds(row.Interval);
    const std::uintptr_t clock = Start(row.Interval, 'a');
    Clock.At(period - row.Gap);
    const std::uintptr_t ownB = Start(row.Interval, 'b');
    EXPECT_EQ(Fire(clock, period), "a");
    EXPECT_EQ(Fire(ownB, 2 * period - row.Gap), "b");
    EXPECT_EQ(Fire(clock, 2 * period), row.Pass);
    EXPECT_EQ(Fire(clock, 3 * period), "ab") << "the phase moves once";
}

INSTANTIATE_TEST_SUITE_P(Cases, ClockedTimersJoinTest,
                         ::testing::Values(TJoinCase{"AtTheSameTime", 50, 0ns, "a"},
                                           TJoinCase{"FiveMillisecondsBefore", 50, 5ms, "a"},
                                           TJoinCase{"JustUnderHalf", 50, 25ms - 1ns, "a"},
                                           TJoinCase{"ExactlyHalf", 50, 25ms, "ab"},
                                           TJoinCase{"MoreThanHalf", 50, 45ms, "ab"},
                                           TJoinCase{"LongIntervalJustUnderHalf", 60000, 30s - 1ns,
                                                     "a"},
                                           TJoinCase{"LongIntervalExactlyHalf", 60000, 30s, "ab"}),
                         [](const auto& row) { return std::string(row.param.Name); });

TEST_F(ClockedTimersTest, KillingStopsTicksAndTheLastMemberTakesItsClockAlong) {
    const std::uintptr_t ownA = Start(50, 'a');
    const std::uintptr_t ownB = Start(50, 'b');
    const std::uintptr_t ownC = Start(50, 'c');
    Timers.Kill(Ids['c']); // before its first tick: its own system timer goes
    EXPECT_EQ(System.Running, (TRunning{ownA, ownB}));
    EXPECT_EQ(Fire(ownC, 50ms), "") << "a late message of a killed system timer";

    EXPECT_EQ(Fire(ownA, 50ms), "a");
    EXPECT_EQ(Fire(ownB, 50ms), "b");
    Timers.Kill(Ids['a']); // the clock stays with b
    EXPECT_EQ(Fire(ownA, 100ms), "b");
    EXPECT_EQ(Timers.SystemTimerIds(), TIds{ownA});
    Timers.Kill(Ids['b']);
    EXPECT_TRUE(Timers.SystemTimerIds().empty());
    EXPECT_TRUE(System.Running.empty());
    Timers.Kill(Ids['b']); // twice, and an id never given, do nothing
    Timers.Kill(12345);
    EXPECT_EQ(Fire(ownA, 150ms), "");
}

struct TKillCase {
    const char* Name;
    char Killer;
    char Victim;
    const char* Pass;  // what the pass in which the killer kills ticks
    const char* After; // what the next pass ticks
};
void PrintTo(const TKillCase& row, std::ostream* out) {
    *out << row.Name;
}

class ClockedTimersKillTest : public ClockedTimersTest,
                              public ::testing::WithParamInterface<TKillCase> {};

TEST_P(ClockedTimersKillTest, KillingATimerInsideATickOfTheClock) {
    const std::uintptr_t clock = JoinedPair();
    Killer = GetParam().Killer;
    Victim = GetParam().Victim;
    EXPECT_EQ(Fire(clock, 150ms), GetParam().Pass);
    Killer = 0;
    EXPECT_EQ(Fire(clock, 200ms), GetParam().After);
    EXPECT_EQ(Timers.SystemTimerIds(), TIds{clock});
    EXPECT_EQ(System.Running, TRunning{clock});
}

INSTANTIATE_TEST_SUITE_P(Cases, ClockedTimersKillTest,
                         ::testing::Values(TKillCase{"FirstKillsSecond", 'a', 'b', "a", "a"},
                                           TKillCase{"SecondKillsFirst", 'b', 'a', "ab", "b"},
                                           TKillCase{"FirstKillsItself", 'a', 'a', "ab", "b"},
                                           TKillCase{"SecondKillsItself", 'b', 'b', "ab", "a"}),
                         [](const auto& row) { return std::string(row.param.Name); });

TEST_F(ClockedTimersTest, ATimerKilledAndStartedAnewInItsFirstTickGetsAFirstTickAgain) {
    const std::uintptr_t ownA = Start(50, 'a');
    EXPECT_EQ(Fire(ownA, 50ms), "a");
    int c = 0;
    int restarts = 0;
    c = Timers.Start(50, [&] {
        Ticks += 'c';
        if (++restarts == 1) {
            Timers.Kill(c);
            c = Timers.Start(50, [&] { Ticks += 'C'; });
        }
    });
    const std::uintptr_t ownC = System.Last();
    EXPECT_EQ(Fire(ownA, 100ms), "a");
    EXPECT_EQ(Fire(ownC, 100ms), "c");
    const std::uintptr_t ownNew = System.Last();
    ASSERT_NE(ownNew, ownC);
    EXPECT_EQ(Timers.SystemTimerIds(), (TIds{ownA, ownNew}));
    EXPECT_EQ(Fire(ownA, 150ms), "a");
    EXPECT_EQ(Fire(ownNew, 150ms), "C");
    EXPECT_EQ(Fire(ownA, 200ms), "aC");
    EXPECT_EQ(Timers.SystemTimerIds(), TIds{ownA});
}

TEST_F(ClockedTimersTest, NoSystemTimerMeansNoTimerAndTheRestAreKilledAtTheEnd) {
    System.Refuse = true;
    EXPECT_EQ(Timers.Start(50, [] {}), 0);
    EXPECT_TRUE(Timers.SystemTimerIds().empty());
    System.Refuse = false;

    TScriptedTimers system;
    {
        vcl::TClockedTimers timers(system, Clock);
        timers.Start(50, [] {});
        const std::uintptr_t first = system.Last();
        timers.Start(50, [] {});
        timers.Dispatch(first);
        EXPECT_EQ(system.Running.size(), 2U);
    }
    EXPECT_TRUE(system.Running.empty());
}

} // namespace

// The Win32 timer service: timers of one interval share one system timer after their first
// tick, so that one WM_TIMER ticks them all in one pass; a timer of another interval keeps a
// clock of its own. The system timers' messages are dispatched here by hand, as the
// application window does, so which tick comes in which pass is exact.
#include "platform/Platform.h"
#include "platform/win32/Win32Backend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace vcl;

namespace {

class Win32TimerClockTest : public ::testing::Test {
  protected:
    std::unique_ptr<TPlatform> Platform;
    win32::TWin32TimerService* Timers = nullptr;
    std::string Ticks;       // one letter per tick, in order
    std::map<char, int> Ids; // the timers by letter
    char Killer = 0;         // a tick of this timer kills Victim
    char Victim = 0;

    void SetUp() override {
        Platform = std::make_unique<TPlatform>("Velometra.exe");
        Timers = dynamic_cast<win32::TWin32TimerService*>(&Platform->SystemTimers());
        ASSERT_NE(Timers, nullptr);
    }
    void TearDown() override { Platform.reset(); }

    // Starts timer name; returns the system timer of its first tick.
    UINT_PTR Start(std::uint32_t interval, char name) {
        const auto before = Timers->SystemTimerIds();
        Ids[name] = Timers->Start(interval, [this, name] {
            Ticks += name;
            if (name == Killer)
                Timers->Kill(Ids.at(Victim));
        });
        EXPECT_GT(Ids[name], 0);
        const auto after = Timers->SystemTimerIds();
        std::vector<UINT_PTR> added;
        std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                            std::back_inserter(added));
        EXPECT_EQ(added.size(), 1U) << "a timer starts on a system timer of its own";
        return added.empty() ? 0 : added.front();
    }
    // One WM_TIMER of the system timer: the letters it ticked.
    std::string Pass(UINT_PTR systemId) {
        const std::size_t before = Ticks.size();
        Timers->Dispatch(systemId);
        return Ticks.substr(before);
    }
    // Timers a and b of 200 ms, both past their first ticks and their first shared pass;
    // returns their clock.
    UINT_PTR JoinedPair() {
        const UINT_PTR ownA = Start(200, 'a');
        const UINT_PTR ownB = Start(200, 'b');
        EXPECT_EQ(Pass(ownA), "a");
        EXPECT_EQ(Pass(ownB), "b");
        Sleep(150); // more than half the interval since b's first tick
        EXPECT_EQ(Pass(ownA), "ab");
        return ownA;
    }
};

TEST_F(Win32TimerClockTest, TwoTimersOfOneIntervalTickInOnePassAfterTheirFirstTicks) {
    const UINT_PTR ownA = Start(200, 'a');
    const UINT_PTR ownB = Start(200, 'b');
    ASSERT_NE(ownA, ownB);
    EXPECT_EQ(Pass(ownA), "a");
    EXPECT_EQ(Pass(ownB), "b");
    // b joined a's clock: its own system timer is gone, and its message ticks nothing.
    EXPECT_EQ(Timers->SystemTimerIds(), std::vector<UINT_PTR>{ownA});
    EXPECT_EQ(Pass(ownB), "");
    // A clock tick right after b's first tick would step b twice within a period.
    EXPECT_EQ(Pass(ownA), "a");
    Sleep(150);
    EXPECT_EQ(Pass(ownA), "ab");
    EXPECT_EQ(Pass(ownA), "ab");
}

TEST_F(Win32TimerClockTest, ATimerOfAnotherIntervalKeepsAClockOfItsOwn) {
    const UINT_PTR ownA = Start(200, 'a');
    const UINT_PTR ownC = Start(300, 'c');
    EXPECT_EQ(Pass(ownA), "a");
    EXPECT_EQ(Pass(ownC), "c");
    EXPECT_EQ(Timers->SystemTimerIds(), (std::vector<UINT_PTR>{ownA, ownC}));
    Sleep(200);
    EXPECT_EQ(Pass(ownA), "a");
    EXPECT_EQ(Pass(ownC), "c");
}

TEST_F(Win32TimerClockTest, TheClockEndsWithItsLastTimer) {
    const UINT_PTR clock = JoinedPair();
    Timers->Kill(Ids.at('a'));
    EXPECT_EQ(Pass(clock), "b") << "the clock of a killed first timer goes on for the rest";
    Timers->Kill(Ids.at('b'));
    EXPECT_TRUE(Timers->SystemTimerIds().empty());
    EXPECT_EQ(Pass(clock), "");
}

TEST_F(Win32TimerClockTest, RealMessagesTickBothAnimationsOfFiftyMillisecondsTogether) {
    Start(50, 'a');
    Start(50, 'b');
    TPlatform::ProcessEvents(400);
    EXPECT_EQ(Timers->SystemTimerIds().size(), 1U);
    // Once joined, every pass ticks a and then b: the letters alternate to the end.
    const std::size_t joined = Ticks.find("ab", Ticks.find('b') + 1);
    ASSERT_NE(joined, std::string::npos) << Ticks;
    const std::string shared = Ticks.substr(joined);
    for (std::size_t i = 0; i < shared.size(); ++i)
        EXPECT_EQ(shared[i], i % 2 == 0 ? 'a' : 'b') << Ticks;
}

struct TKillCase {
    const char* Name;
    char Killer;
    char Victim;
    const char* Pass;  // what the pass in which the killer kills ticks
    const char* After; // what the next pass ticks
};

class Win32TimerKillTest : public Win32TimerClockTest,
                           public ::testing::WithParamInterface<TKillCase> {};

TEST_P(Win32TimerKillTest, KillingATimerInsideATickOfTheClock) {
    const UINT_PTR clock = JoinedPair();
    Killer = GetParam().Killer;
    Victim = GetParam().Victim;
    EXPECT_EQ(Pass(clock), GetParam().Pass);
    Killer = 0;
    Sleep(10);
    EXPECT_EQ(Pass(clock), GetParam().After);
    EXPECT_EQ(Timers->SystemTimerIds(), std::vector<UINT_PTR>{clock});
}

INSTANTIATE_TEST_SUITE_P(Cases, Win32TimerKillTest,
                         ::testing::Values(TKillCase{"FirstKillsSecond", 'a', 'b', "a", "a"},
                                           TKillCase{"SecondKillsFirst", 'b', 'a', "ab", "b"},
                                           TKillCase{"FirstKillsItself", 'a', 'a', "ab", "b"}),
                         [](const auto& row) { return std::string(row.param.Name); });

} // namespace

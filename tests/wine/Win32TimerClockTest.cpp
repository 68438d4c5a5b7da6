// The Win32 timer service: each system timer a SetTimer timer of the application window, killed
// with what it ran, and the window's WM_TIMER handed to the shared clocks by id. Which timers
// tick when is the shared clocks' rule, pinned in the unit suite; here the messages are sent by
// hand, and the message loop runs only to see that its own WM_TIMER arrives, however long it
// takes.
#include "platform/Platform.h"
#include "platform/win32/Win32Backend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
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

    void SetUp() override {
        Platform = std::make_unique<TPlatform>("Velometra.exe");
        Timers = dynamic_cast<win32::TWin32TimerService*>(&Platform->SystemTimers());
        ASSERT_NE(Timers, nullptr);
        ASSERT_EQ(win32::ActiveTimers(), Timers) << "the application window ticks these timers";
        ASSERT_NE(win32::AppWindow(), nullptr);
    }
    void TearDown() override { Platform.reset(); }

    // Starts timer name; returns the system timer of its first tick.
    UINT_PTR Start(std::uint32_t interval, char name) {
        const auto before = Timers->SystemTimerIds();
        Ids[name] = Timers->Start(interval, [this, name] { Ticks += name; });
        EXPECT_GT(Ids[name], 0);
        const auto after = Timers->SystemTimerIds();
        std::vector<UINT_PTR> added;
        std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                            std::back_inserter(added));
        EXPECT_EQ(added.size(), 1U) << "a timer starts on a system timer of its own";
        return added.empty() ? 0 : added.front();
    }
    // A WM_TIMER of the system timer, sent to the application window's procedure as the
    // message loop delivers it: the letters it ticked.
    std::string Message(UINT_PTR systemId) {
        const std::size_t before = Ticks.size();
        SendMessageW(win32::AppWindow(), WM_TIMER, systemId, 0);
        return Ticks.substr(before);
    }
    // Whether the application window has the system timer; asking kills it.
    static bool KillIfRunning(UINT_PTR systemId) {
        return KillTimer(win32::AppWindow(), systemId) != 0;
    }
    std::size_t Count(char name) const {
        return static_cast<std::size_t>(std::count(Ticks.begin(), Ticks.end(), name));
    }
    // Runs the message loop until done() holds; false after 10 s without. Only a machine
    // stalled that long fails it.
    static bool RunUntil(const std::function<bool()>& done) {
        const ULONGLONG deadline = GetTickCount64() + 10000;
        while (!done()) {
            if (GetTickCount64() > deadline)
                return false;
            TPlatform::ProcessEvents(20);
        }
        return true;
    }
};

TEST_F(Win32TimerClockTest, EachTimerRunsOnASystemTimerOfTheApplicationWindowUntilKilled) {
    const UINT_PTR ownA = Start(200, 'a');
    const UINT_PTR ownC = Start(300, 'c');
    ASSERT_NE(ownA, ownC);
    EXPECT_EQ(Message(ownC), "c");
    EXPECT_EQ(Message(ownA), "a");
    EXPECT_EQ(Message(ownA), "a") << "a lone timer's system timer goes on as its clock";
    EXPECT_EQ(Message(ownC + 100), "") << "a WM_TIMER of a system timer the service never ran";
    Timers->Kill(Ids['a']);
    EXPECT_EQ(Timers->SystemTimerIds(), std::vector<UINT_PTR>{ownC});
    EXPECT_FALSE(KillIfRunning(ownA)) << "a's system timer is killed on the window";
    EXPECT_TRUE(KillIfRunning(ownC)) << "c's still runs on the window";
    Timers->Kill(Ids['c']);
    EXPECT_TRUE(Timers->SystemTimerIds().empty());
}

TEST_F(Win32TimerClockTest, AJoiningTimersSystemTimerIsKilledAndTheClockGoesWithTheLastTimer) {
    const UINT_PTR ownA = Start(200, 'a');
    const UINT_PTR ownB = Start(200, 'b');
    EXPECT_EQ(Message(ownA), "a");
    EXPECT_EQ(Message(ownB), "b");
    EXPECT_EQ(Timers->SystemTimerIds(), std::vector<UINT_PTR>{ownA});
    EXPECT_FALSE(KillIfRunning(ownB)) << "b ticks on a's system timer from now on";
    EXPECT_EQ(Message(ownB), "") << "a WM_TIMER of b's killed system timer, still queued";
    Timers->Kill(Ids['a']);
    EXPECT_EQ(Timers->SystemTimerIds(), std::vector<UINT_PTR>{ownA}) << "the clock stays for b";
    Timers->Kill(Ids['b']);
    EXPECT_TRUE(Timers->SystemTimerIds().empty());
    EXPECT_FALSE(KillIfRunning(ownA));
}

// The message loop's own WM_TIMER reaches the service: two timers of one interval end on one
// system timer, and it goes on ticking the second once the first is killed.
TEST_F(Win32TimerClockTest, TheMessageLoopsTimerMessagesTickTheTimers) {
    Start(20, 'a');
    Start(20, 'b');
    ASSERT_TRUE(RunUntil([&] { return Count('a') >= 3 && Count('b') >= 3; })) << Ticks;
    const std::vector<UINT_PTR> clock = Timers->SystemTimerIds();
    EXPECT_EQ(clock.size(), 1U);
    Timers->Kill(Ids['a']);
    const std::size_t killedAt = Count('a');
    const std::size_t secondAt = Count('b');
    ASSERT_TRUE(RunUntil([&] { return Count('b') >= secondAt + 3; })) << Ticks;
    EXPECT_EQ(Count('a'), killedAt);
    EXPECT_EQ(Timers->SystemTimerIds(), clock);
    Timers->Kill(Ids['b']);
    EXPECT_TRUE(Timers->SystemTimerIds().empty());
}

} // namespace

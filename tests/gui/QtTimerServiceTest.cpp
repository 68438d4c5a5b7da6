// The toolkit's timer service on a real event loop: each timer's first tick one interval after
// its start, then timers of one interval ticking together in one pass.
#include "platform/qt/QtServices.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <vector>

namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

class QtTimerServiceTest : public ::testing::Test {
  protected:
    vcl::qt::TQtTimerService Service;

    // Runs the event loop until done() holds; false after 5 s without.
    static bool RunUntil(const std::function<bool()>& done) {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > 5000)
                return false;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        }
        return true;
    }
};

struct TTicks {
    std::vector<TClock::time_point> At;
    // Set by a call queued from another timer's tick: false here means both ticks ran in
    // the same pass through the event loop.
    std::vector<bool> AfterAPass;
};

TEST_F(QtTimerServiceTest, TimersOfOneIntervalTickInOnePassOnceBothRun) {
    bool passEnded = true;
    TTicks first, second;
    int b = 0;
    TClock::time_point secondStarted;
    const auto startSecond = [&] {
        secondStarted = TClock::now();
        b = Service.Start(50, [&] {
            second.At.push_back(TClock::now());
            second.AfterAPass.push_back(passEnded);
        });
    };
    const auto started = TClock::now();
    const int a = Service.Start(50, [&] {
        first.At.push_back(TClock::now());
        passEnded = false;
        QMetaObject::invokeMethod(
            qApp, [&] { passEnded = true; }, Qt::QueuedConnection);
        // The second starts 45 ms after this tick: on their own the two would tick 5 ms
        // apart, and the second's first tick comes just before one of the first's.
        if (first.At.size() == 1)
            QTimer::singleShot(45ms, Qt::PreciseTimer, qApp, startSecond);
    });
    ASSERT_NE(a, 0);
    ASSERT_TRUE(RunUntil([&] { return second.At.size() >= 5; }));
    Service.Kill(a);
    Service.Kill(b);
    ASSERT_NE(a, b);

    EXPECT_GE(first.At.front() - started, 50ms)
        << "a first tick comes one interval after the start";
    EXPECT_GE(second.At.front() - secondStarted, 50ms);
    EXPECT_TRUE(second.AfterAPass.front()) << "the first tick still keeps its own time";
    EXPECT_GE(second.At[1] - second.At[0], 25ms) << "joining the other's time: no double step";
    for (std::size_t i = 1; i < second.AfterAPass.size(); ++i)
        EXPECT_FALSE(second.AfterAPass[i]) << "tick " << i << " came in a pass of its own";
}

// The timer whose time the others joined may go; the others keep ticking, and a new timer
// joins them again.
TEST_F(QtTimerServiceTest, TheOthersKeepTickingWhenTheFirstIsKilled) {
    int firstTicks = 0, secondTicks = 0, thirdTicks = 0;
    const int a = Service.Start(50, [&] { ++firstTicks; });
    ASSERT_TRUE(RunUntil([&] { return firstTicks >= 1; }));
    const int b = Service.Start(50, [&] { ++secondTicks; });
    ASSERT_TRUE(RunUntil([&] { return secondTicks >= 2; }));
    Service.Kill(a);
    const int killedAt = firstTicks;
    const int c = Service.Start(50, [&] { ++thirdTicks; });
    ASSERT_TRUE(RunUntil([&] { return secondTicks >= 5 && thirdTicks >= 3; }));
    EXPECT_EQ(firstTicks, killedAt);
    Service.Kill(b);
    Service.Kill(c);
    const int secondAt = secondTicks, thirdAt = thirdTicks;
    const auto stopped = TClock::now();
    ASSERT_TRUE(RunUntil([&] { return TClock::now() - stopped > 150ms; }));
    EXPECT_EQ(secondTicks, secondAt);
    EXPECT_EQ(thirdTicks, thirdAt);
}

// A tick may stop its own timer and start a new one in its place, as a handler that turns a
// timer off and on again does.
TEST_F(QtTimerServiceTest, ATickMayKillAndRestartTimers) {
    int ticks = 0, restartedTicks = 0, otherTicks = 0;
    int id = 0;
    const int other = Service.Start(50, [&] { ++otherTicks; });
    id = Service.Start(50, [&] {
        if (++ticks == 3) {
            Service.Kill(id);
            id = Service.Start(50, [&] { ++restartedTicks; });
        }
    });
    ASSERT_TRUE(RunUntil([&] { return restartedTicks >= 2; }));
    EXPECT_EQ(ticks, 3);
    EXPECT_GE(otherTicks, 4);
    Service.Kill(id);
    Service.Kill(other);
}

} // namespace

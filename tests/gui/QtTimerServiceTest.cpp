// The toolkit's timer service: each system timer a precise Qt timer of the service's object,
// killed with what it ran, and Qt's timer events handed to the shared clocks by id. Which timers
// tick when is the shared clocks' rule, pinned in the unit suite; here the events are sent by
// hand, and the event loop runs only to see that its own events arrive, however long they take.
#include "platform/qt/QtServices.h"

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimerEvent>

#include <algorithm>
#include <functional>
#include <map>
#include <string>

namespace {

using TQtTimers = std::map<int, int>; // Qt timer id -> interval

class QtTimerServiceTest : public ::testing::Test {
  protected:
    vcl::qt::TQtTimerService Service;
    std::string Ticks;       // one letter per tick, in order
    std::map<char, int> Ids; // the timers by letter

    // The Qt timers running on the service; each must be a precise one.
    TQtTimers QtTimers() {
        TQtTimers timers;
        for (const auto& info : QAbstractEventDispatcher::instance()->registeredTimers(&Service)) {
            EXPECT_EQ(info.timerType, Qt::PreciseTimer) << "timer " << info.timerId;
            timers[info.timerId] = info.interval;
        }
        return timers;
    }
    // Starts timer name; returns the Qt timer started for its first tick.
    int Start(std::uint32_t interval, char name) {
        const TQtTimers before = QtTimers();
        Ids[name] = Service.Start(interval, [this, name] { Ticks += name; });
        EXPECT_GT(Ids[name], 0);
        return NewTimer(before);
    }
    // The one Qt timer running now that did not before; 0 if not exactly one.
    int NewTimer(const TQtTimers& before) {
        std::map<int, int> added;
        for (const auto& [id, interval] : QtTimers())
            if (before.count(id) == 0)
                added[id] = interval;
        EXPECT_EQ(added.size(), 1U);
        return added.size() == 1 ? added.begin()->first : 0;
    }
    // A timer event of Qt timer qtId, as the event loop delivers it: the letters it ticked.
    std::string Event(int qtId) {
        const std::size_t before = Ticks.size();
        QTimerEvent event(qtId);
        QCoreApplication::sendEvent(&Service, &event);
        return Ticks.substr(before);
    }
    std::size_t Count(char name) const {
        return static_cast<std::size_t>(std::count(Ticks.begin(), Ticks.end(), name));
    }

    // Runs the event loop until done() holds; false after 10 s without. Only a machine
    // stalled that long fails it.
    static bool RunUntil(const std::function<bool()>& done) {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > 10000)
                return false;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        }
        return true;
    }
};

TEST_F(QtTimerServiceTest, EachTimerRunsOnAQtTimerOfItsIntervalUntilKilled) {
    const int qtA = Start(50, 'a');
    const int qtC = Start(70, 'c');
    EXPECT_EQ(QtTimers(), (TQtTimers{{qtA, 50}, {qtC, 70}}));
    EXPECT_EQ(Event(qtC), "c");
    EXPECT_EQ(Event(qtA), "a");
    EXPECT_EQ(Event(qtA), "a") << "a lone timer's Qt timer goes on as its clock";
    EXPECT_EQ(Event(std::max(qtA, qtC) + 1), "") << "an event of a timer the service never ran";
    EXPECT_EQ(QtTimers(), (TQtTimers{{qtA, 50}, {qtC, 70}}));
    Service.Kill(Ids['a']);
    EXPECT_EQ(QtTimers(), (TQtTimers{{qtC, 70}}));
    Service.Kill(Ids['c']);
    EXPECT_TRUE(QtTimers().empty());
}

TEST_F(QtTimerServiceTest, AJoiningTimersQtTimerIsKilledAndTheClockGoesWithTheLastTimer) {
    const int qtA = Start(50, 'a');
    const int qtB = Start(50, 'b');
    EXPECT_EQ(Event(qtA), "a");
    EXPECT_EQ(Event(qtB), "b");
    EXPECT_EQ(QtTimers(), (TQtTimers{{qtA, 50}})) << "b ticks on a's Qt timer from now on";
    EXPECT_EQ(Event(qtB), "") << "an event of b's killed Qt timer, still queued";
    Service.Kill(Ids['a']);
    EXPECT_EQ(QtTimers(), (TQtTimers{{qtA, 50}})) << "the clock stays for b";
    Service.Kill(Ids['b']);
    EXPECT_TRUE(QtTimers().empty());
}

TEST_F(QtTimerServiceTest, ATickMayKillItsTimerAndStartANewOne) {
    int id = 0;
    id = Service.Start(50, [&] {
        Ticks += 'x';
        Service.Kill(id);
        id = Service.Start(60, [&] { Ticks += 'y'; });
    });
    const TQtTimers first = QtTimers();
    ASSERT_EQ(first.size(), 1U);
    EXPECT_EQ(Event(first.begin()->first), "x");
    const int qtNew = NewTimer({});
    EXPECT_EQ(QtTimers(), (TQtTimers{{qtNew, 60}}));
    EXPECT_EQ(Event(qtNew), "y");
    Service.Kill(id);
    EXPECT_TRUE(QtTimers().empty());
}

// Qt's own timer events reach the service: two timers of one interval end on one Qt timer, and
// it goes on ticking the second once the first is killed.
TEST_F(QtTimerServiceTest, TheEventLoopsTimerEventsTickTheTimers) {
    Start(20, 'a');
    Start(20, 'b');
    ASSERT_TRUE(RunUntil([&] { return Count('a') >= 3 && Count('b') >= 3; })) << Ticks;
    const TQtTimers clock = QtTimers();
    EXPECT_EQ(clock.size(), 1U);
    Service.Kill(Ids['a']);
    const std::size_t killedAt = Count('a');
    const std::size_t secondAt = Count('b');
    ASSERT_TRUE(RunUntil([&] { return Count('b') >= secondAt + 3; })) << Ticks;
    EXPECT_EQ(Count('a'), killedAt);
    EXPECT_EQ(QtTimers(), clock);
    Service.Kill(Ids['b']);
    EXPECT_TRUE(QtTimers().empty());
}

} // namespace

// The timer contract: when the system timer behind a TTimer is killed and started again.
#include "Fixture.h"

using namespace vcl;
using namespace testing_support;
using E = TTimerEvent;

namespace {

// Drives one TTimer through its properties and compares the Arm and Kill events that reach
// Timers.Log. Ticks are delivered by hand through Timers.Fire, so no test waits for real time.
// Each Arm in the expected logs carries the next number and the interval, and a Kill repeats the
// number of the Arm it ends, which shows both order and pairing.
class TimerTest : public TForm1Fixture {
  protected:
    TTimer Timer{nullptr};
    int Ticks = 0;
    TNotifyEvent Counter() {
        return [this](TObject*) { ++Ticks; };
    }
};

TEST_F(TimerTest, DefaultsAndNoSystemTimerWithoutAHandler) {
    EXPECT_TRUE(Timer.Enabled());
    EXPECT_EQ(Timer.Interval(), 1000u);
    Timer.SetInterval(50);
    Timer.SetEnabled(false);
    Timer.SetEnabled(true);
    EXPECT_TRUE(Timers.Log.empty()) << "nothing may be armed while OnTimer is unbound";
    Timer.SetOnTimer(Counter());
    // Binding the handler is the last condition to be met, so it arms with the interval stored
    // earlier, 50 and not the default 1000.
    EXPECT_EQ(Timers.Log, (std::vector<E>{{E::Arm, 1, 50}}));
}

struct TStep {
    const char* Label;
    std::function<void(TTimer&)> Change;
    std::vector<E> Added; // what the change adds to the log
};

// The rows run in order on one timer, so each depends on the state left by those above it:
// "interval while disabled" logs nothing but stores 70, which "enable" then arms as number 4.
// Moving or inserting a row can change the numbers expected further down.
TEST_F(TimerTest, OnlyAChangedValueOrANewHandlerRestartsThePeriod) {
    Timer.SetOnTimer(Counter()); // Arm 1 at 1000
    const TNotifyEvent same = Counter();
    const TStep steps[] = {
        {"same Enabled", [](TTimer& t) { t.SetEnabled(true); }, {}},
        {"same Interval", [](TTimer& t) { t.SetInterval(1000); }, {}},
        {"new Interval", [](TTimer& t) { t.SetInterval(50); }, {{E::Kill, 1, 0}, {E::Arm, 2, 50}}},
        {"handler again",
         [&](TTimer& t) { t.SetOnTimer(same); },
         {{E::Kill, 2, 0}, {E::Arm, 3, 50}}},
        {"disable", [](TTimer& t) { t.SetEnabled(false); }, {{E::Kill, 3, 0}}},
        {"disable again", [](TTimer& t) { t.SetEnabled(false); }, {}},
        {"interval while disabled", [](TTimer& t) { t.SetInterval(70); }, {}},
        {"enable", [](TTimer& t) { t.SetEnabled(true); }, {{E::Arm, 4, 70}}},
        {"interval 0", [](TTimer& t) { t.SetInterval(0); }, {{E::Kill, 4, 0}}},
        {"interval back", [](TTimer& t) { t.SetInterval(50); }, {{E::Arm, 5, 50}}},
        {"unbind", [](TTimer& t) { t.SetOnTimer(nullptr); }, {{E::Kill, 5, 0}}},
    };
    for (const TStep& step : steps) {
        // Marks where this step's entries begin, so that Arm 1 and the earlier steps stay out of
        // the comparison.
        const std::size_t before = Timers.Log.size();
        step.Change(Timer);
        const std::vector<E> added(Timers.Log.begin() + static_cast<std::ptrdiff_t>(before),
                                   Timers.Log.end());
        EXPECT_EQ(added, step.Added) << step.Label;
    }
}

TEST_F(TimerTest, OutOfTimersRaisesAndThePropertyKeepsItsNewValue) {
    Timer.SetOnTimer(Counter());
    Timer.SetEnabled(false);
    Timers.Refuse = true;
    try {
        Timer.SetEnabled(true);
        FAIL() << "no error raised";
    } catch (const EOutOfResources& e) {
        EXPECT_EQ(e.Message(), u"Not enough timers available");
    }
    // The new value is kept although arming failed, which leaves the timer enabled with no system
    // timer behind it.
    EXPECT_TRUE(Timer.Enabled());
    EXPECT_EQ(Timer.Handle(), 0);
    // Assigning the same value again does not retry.
    Timers.Refuse = false;
    Timer.SetEnabled(true);
    EXPECT_EQ(Timer.Handle(), 0);
    // A real change arms again.
    Timer.SetInterval(60);
    EXPECT_TRUE(Timers.Running(Timer));
}

TEST_F(TimerTest, AFailingHandlerIsReportedAndTheTimerKeepsTicking) {
    TTimer& timer = Timer;
    int& ticks = Ticks;
    Timer.SetOnTimer([&timer, &ticks](TObject* sender) {
        EXPECT_EQ(sender, &timer);
        ++ticks;
        RaiseIntOverflow();
    });
    // Fire returns normally although the handler raises; the second call shows that the first
    // error did not stop the timer.
    ASSERT_TRUE(Timers.Fire(Timer));
    ASSERT_TRUE(Timers.Fire(Timer));
    EXPECT_EQ(Ticks, 2);
    EXPECT_TRUE(Timers.Running(Timer));
    // One report box at a time: the second error went to standard error.
    ASSERT_EQ(Report.Shown.size(), 1u);
    EXPECT_EQ(Report.Shown[0].Text, u"Integer overflow.");
}

TEST_F(TimerTest, AHandlerMayStopItsOwnTimer) {
    Timer.SetOnTimer([this](TObject*) {
        ++Ticks;
        Timer.SetEnabled(false);
    });
    ASSERT_TRUE(Timers.Fire(Timer));
    EXPECT_EQ(Ticks, 1);
    EXPECT_FALSE(Timers.Fire(Timer));
}

TEST_F(TimerTest, DestroyingATimerKillsItsSystemTimer) {
    {
        // A local timer, because the fixture's own outlives the test body and its Kill would come
        // too late to check.
        TTimer local(nullptr);
        local.SetOnTimer(Counter());
    }
    EXPECT_EQ(Timers.Log, (std::vector<E>{{E::Arm, 1, 1000}, {E::Kill, 1, 0}}));
}

} // namespace

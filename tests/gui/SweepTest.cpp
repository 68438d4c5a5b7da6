// The gauge's sweep: two units a tick, turning at the ends of the scale.
#include "Fixture.h"
#include "TestNames.h"

#include <climits>
#include <ostream>

using namespace vcl;
using namespace testing_support;

namespace {

using testing_support::PrintTo;
using testing_support::TRowNames;

class SweepTest : public TCreatedForm1Fixture {
  protected:
    void Start() {
        Form->ButtonContagiriClick(Form->ButtonContagiri);
        ASSERT_TRUE(Timers.Running(*Form->Timer1));
    }
    // The values the next n ticks produce.
    std::vector<std::int32_t> Sweep(int n) {
        std::vector<std::int32_t> values;
        for (int i = 0; i < n; ++i) {
            EXPECT_TRUE(Timers.Fire(*Form->Timer1));
            values.push_back(Form->CurrentValue());
        }
        return values;
    }
};

TEST_F(SweepTest, AFullPeriodFromTheStartingState) {
    Start();
    for (int tick = 1; tick <= 101; ++tick) {
        ASSERT_TRUE(Timers.Fire(*Form->Timer1));
        // Up by two to 100 at tick 50, down to 0 at tick 100, then up again.
        const int expectedValue = tick <= 50    ? 2 * tick
                                  : tick <= 100 ? 200 - 2 * tick
                                                : 2 * (tick - 100);
        const int expectedDirection = tick < 50 ? 1 : tick < 100 ? -1 : 1;
        ASSERT_EQ(Form->CurrentValue(), expectedValue) << "tick " << tick;
        ASSERT_EQ(Form->Direction(), expectedDirection) << "tick " << tick;
    }
}

TEST_F(SweepTest, EveryTickAsksForTheDialToBeRepainted) {
    Start();
    const auto before = Form->Panel1->InvalidateRequests();
    Sweep(3);
    EXPECT_EQ(Form->Panel1->InvalidateRequests(), before + 3);
}

// Stopped right after a tick, started again: the next tick carries on from that value in
// that direction, also when the stopping tick was the one that turned at an end.
struct TStopStartCase {
    const char* Label;
    int Ticks;
    std::int32_t ValueAtStop;
    std::int32_t NextValue;
};

class StopStartTest : public SweepTest, public ::testing::WithParamInterface<TStopStartCase> {};

TEST_P(StopStartTest, StartingAgainCarriesOn) {
    const TStopStartCase& c = GetParam();
    Start();
    Sweep(c.Ticks);
    ASSERT_EQ(Form->CurrentValue(), c.ValueAtStop);
    const std::int32_t direction = Form->Direction();
    Form->ButtonContagiri->Click();
    EXPECT_FALSE(Form->Timer1->Enabled());
    EXPECT_EQ(Form->ButtonContagiri->Caption(), u"Start Simulazione");
    EXPECT_FALSE(Timers.Fire(*Form->Timer1)) << "a stopped sweep must not tick";
    EXPECT_EQ(Form->CurrentValue(), c.ValueAtStop);
    EXPECT_EQ(Form->Direction(), direction);
    Form->ButtonContagiri->Click();
    EXPECT_EQ(Form->ButtonContagiri->Caption(), u"Stop Simulazione");
    EXPECT_EQ(Timers.IntervalOf(*Form->Timer1), 50u);
    EXPECT_EQ(Sweep(2),
              (std::vector<std::int32_t>{c.NextValue, c.NextValue + c.NextValue - c.ValueAtStop}));
}

INSTANTIATE_TEST_SUITE_P(Cases, StopStartTest,
                         ::testing::Values(TStopStartCase{"FallingAt36", 82, 36, 34},
                                           TStopStartCase{"RightAfterReaching100", 50, 100, 98},
                                           TStopStartCase{"RightAfterReaching0", 100, 0, 2}),
                         TRowNames());

struct TSweepCase {
    const char* Label;
    std::int32_t Min, Max, Value, Direction;
    std::vector<std::int32_t> Next;
};

class SweepCaseTest : public SweepTest, public ::testing::WithParamInterface<TSweepCase> {};

TEST_P(SweepCaseTest, ValuesOfTheNextTicks) {
    const TSweepCase& c = GetParam();
    Form->SetMinValue(c.Min);
    Form->SetMaxValue(c.Max);
    Form->SetCurrentValue(c.Value);
    TForm1Access::SetDirection(*Form, c.Direction);
    Start();
    EXPECT_EQ(Sweep(static_cast<int>(c.Next.size())), c.Next);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SweepCaseTest,
    ::testing::Values(
        // An odd distance to the maximum overshoots it by one before turning.
        TSweepCase{"OvershootsAnOddMaximum", 0, 99, 94, 1, {96, 98, 100, 98, 96}},
        // At or above the maximum the direction flips every tick: the value never returns.
        TSweepCase{"AboveTheRangeNeverComesBack", 0, 100, 150, 1, {152, 150, 152, 150}},
        TSweepCase{"BelowTheRangeNeverComesBack", 0, 100, -50, -1, {-52, -50, -52, -50}},
        TSweepCase{"EqualEndsAlternate", 10, 10, 10, 1, {12, 10, 12, 10}},
        TSweepCase{"MinimumAboveMaximumAlternates", 50, 20, 30, 1, {32, 30, 32, 30}},
        // The creation value is not tested until a tick has moved it.
        TSweepCase{"FirstTickFromZeroDoesNotTurn", 0, 100, 0, 1, {2, 4}}),
    TRowNames());

TEST_F(SweepTest, OverflowStoresTheWrappedValueSkipsTheRestAndKeepsTicking) {
    Form->SetMaxValue(INT_MAX);
    Form->SetCurrentValue(INT_MAX - 1);
    Start();
    const auto repaints = Form->Panel1->InvalidateRequests();
    ASSERT_TRUE(Timers.Fire(*Form->Timer1));
    EXPECT_EQ(Form->CurrentValue(), INT_MIN);
    // INT_MIN is below the minimum, so a completed tick would have turned.
    EXPECT_EQ(Form->Direction(), 1);
    EXPECT_EQ(Form->Panel1->InvalidateRequests(), repaints);
    ASSERT_EQ(Report.Shown.size(), 1u);
    EXPECT_EQ(Report.Shown[0].Text, u"Integer overflow.");
    EXPECT_EQ(Report.Shown[0].Title, u"Velometra");
    EXPECT_TRUE(Timers.Running(*Form->Timer1));
    // The next tick works on the wrapped value: INT_MIN + 2 turns at the minimum.
    ASSERT_TRUE(Timers.Fire(*Form->Timer1));
    EXPECT_EQ(Form->CurrentValue(), INT_MIN + 2);
    EXPECT_EQ(Form->Direction(), -1);
}

TEST_F(SweepTest, OutOfTimersWhenStartingKeepsTheCaptionAndTheNextClickStops) {
    Timers.Refuse = true;
    Form->ButtonContagiri->Click();
    ASSERT_EQ(Report.Shown.size(), 1u);
    EXPECT_EQ(Report.Shown[0].Text, u"Not enough timers available.");
    EXPECT_EQ(Form->ButtonContagiri->Caption(), u"Start Simulazione");
    EXPECT_TRUE(Form->Timer1->Enabled());
    EXPECT_FALSE(Timers.Running(*Form->Timer1));
    Timers.Refuse = false;
    Form->ButtonContagiri->Click();
    EXPECT_FALSE(Form->Timer1->Enabled());
    EXPECT_EQ(Form->ButtonContagiri->Caption(), u"Start Simulazione");
    Form->ButtonContagiri->Click();
    EXPECT_TRUE(Timers.Running(*Form->Timer1));
    EXPECT_EQ(Form->ButtonContagiri->Caption(), u"Stop Simulazione");
}

// The properties are written as given: no check, no repaint, and the values written are the
// ones the dial's observers read and the next ticks work from.
TEST_F(SweepTest, WrittenPropertiesAreUsedAsGivenWithoutARepaint) {
    const auto repaints = Form->Panel1->InvalidateRequests();
    Form->SetTitle(u"Altro");
    Form->SetMinValue(500);
    Form->SetMaxValue(-500);
    Form->SetCurrentValue(INT_MIN);
    EXPECT_EQ(Form->Panel1->InvalidateRequests(), repaints);
    EXPECT_TRUE(Report.Shown.empty());
    const TAccessibleState dial = Form->PaintBox1->AccessibleState();
    EXPECT_EQ(dial.Name, u"Altro");
    EXPECT_EQ(dial.ValueText, u"-2147483648");
    EXPECT_EQ(dial.Minimum, 500.0);
    EXPECT_EQ(dial.Maximum, -500.0);

    // A scale the sweep turns on at both ends within a few ticks.
    Form->SetMinValue(-3);
    Form->SetMaxValue(5);
    Form->SetCurrentValue(1);
    EXPECT_EQ(Form->Panel1->InvalidateRequests(), repaints);
    Start();
    EXPECT_EQ(Sweep(7), (std::vector<std::int32_t>{3, 5, 3, 1, -1, -3, -1}));
    EXPECT_EQ(Form->Panel1->InvalidateRequests(), repaints + 7) << "one repaint per tick";
}

} // namespace

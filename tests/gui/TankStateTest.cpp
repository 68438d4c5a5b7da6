// The tank's level, its two valve flags and Timer2, driven through the real buttons and ticks.
#include "Fixture.h"
#include "TestNames.h"

#include <ostream>
#include <vector>

using namespace vcl;
using namespace testing_support;
using E = TTimerEvent;

namespace {

using testing_support::PrintTo;
using testing_support::TRowNames;

// The five states of the valves and Timer2; Draining and ClosedAfterDraining appear twice,
// with litres left and dry, because the tick at 0 litres behaves differently.
enum class TState {
    // The freshly created window: no valve flag is set, yet Timer2 already runs, so ticks arrive
    // and repaint without moving the level.
    Start,
    Filling,
    Draining,
    // The level is already 0 but the timer still runs. The next tick is the one that stops it and
    // leads to DrainedDry.
    DrainingDry,
    Closed,
    ClosedAfterDraining,
    // Same flags and stopped timer as ClosedAfterDraining. Only the level differs, so SVUOTA from
    // here yields a tick that changes nothing instead of one that takes a litre.
    DrainedDry
};
// The three buttons and one firing of Timer2. Each state is paired with all four in kTransitions,
// which gives 7 x 4 = 28 rows.
enum class TEvent { Riempi, Chiudi, Svuota, Tick };

// The result becomes part of a googletest test name as well as of traces, so each string must be
// unique and hold only letters, digits or underscores.
const char* Name(TState s) {
    switch (s) {
    case TState::Start:
        return "Start";
    case TState::Filling:
        return "Filling";
    case TState::Draining:
        return "Draining";
    case TState::DrainingDry:
        return "DrainingDry";
    case TState::Closed:
        return "Closed";
    case TState::ClosedAfterDraining:
        return "ClosedAfterDraining";
    case TState::DrainedDry:
        return "DrainedDry";
    }
    // Reached only by a value outside the enumerators. A question mark is not allowed in a test
    // name, so a new state needs its own case above.
    return "?";
}

const char* Name(TEvent e) {
    switch (e) {
    case TEvent::Riempi:
        return "Riempi";
    case TEvent::Chiudi:
        return "Chiudi";
    case TEvent::Svuota:
        return "Svuota";
    case TEvent::Tick:
        return "Tick";
    }
    return "?";
}

// The flags and the timer that make up a state, and the level each state is reached at.
struct TStateShape {
    // Running stands for two things that ExpectShape checks separately: the Enabled property and
    // the system timer behind it.
    bool ValveOpen, ValveClose, Running;
    // Must agree with the tick counts in Reach. It is compared only for the state an event starts
    // from, since the same state can be entered at another level: RIEMPI from Start gives Filling
    // at 0, not 123.
    std::int32_t Level;
};

// The levels keep clear of both ends where a state needs room: Draining at 5 can lose one litre to
// the event and one to the following tick, 5 to 4 to 3, without running dry.
TStateShape Shape(TState s) {
    switch (s) {
    case TState::Start:
        return {false, false, true, 0};
    case TState::Filling:
        return {true, false, true, 123};
    case TState::Draining:
        return {false, true, true, 5};
    case TState::DrainingDry:
        return {false, true, true, 0};
    case TState::Closed:
        return {false, false, false, 123};
    case TState::ClosedAfterDraining:
        return {false, true, false, 4};
    case TState::DrainedDry:
        return {false, true, false, 0};
    }
    return {};
}

struct TTransition {
    TState From;
    TEvent Event;
    TState To;
    // Relative to the level in the From state. Clicks leave it at 0, because only a tick moves
    // litres.
    int LevelChange;                   // caused by the event itself
    // Compared entry by entry and in order. An empty list means that the system timer was neither
    // armed nor killed.
    std::vector<E::TKind> TimerRecord; // what the event did to system timers
    // Zero covers two cases: no tick comes because the timer is stopped, or a tick comes and
    // leaves the level alone. The Running value of the To state tells which one is expected.
    int NextTickChange;                // level change of one further tick, when one comes
};

// googletest picks this overload up through argument-dependent lookup, so a failing row prints as
// "Filling --Svuota--> Draining" instead of as raw bytes.
void PrintTo(const TTransition& t, std::ostream* out) {
    *out << Name(t.From) << " --" << Name(t.Event) << "--> " << Name(t.To);
}

const E::TKind Arm = E::Arm;
const E::TKind Kill = E::Kill;

// clang-format off
const TTransition kTransitions[] = {
    // From                       Event            To                          dL  timers   next tick
    {TState::Start,               TEvent::Riempi, TState::Filling,             0, {},       +1},
    {TState::Start,               TEvent::Chiudi, TState::Closed,              0, {Kill},    0},
    {TState::Start,               TEvent::Svuota, TState::DrainingDry,         0, {},        0},
    {TState::Start,               TEvent::Tick,   TState::Start,               0, {},        0},
    {TState::Filling,             TEvent::Riempi, TState::Filling,             0, {},       +1},
    {TState::Filling,             TEvent::Chiudi, TState::Closed,              0, {Kill},    0},
    {TState::Filling,             TEvent::Svuota, TState::Draining,            0, {},       -1},
    {TState::Filling,             TEvent::Tick,   TState::Filling,            +1, {},       +1},
    {TState::Draining,            TEvent::Riempi, TState::Filling,             0, {},       +1},
    {TState::Draining,            TEvent::Chiudi, TState::ClosedAfterDraining, 0, {Kill},    0},
    {TState::Draining,            TEvent::Svuota, TState::Draining,            0, {},       -1},
    {TState::Draining,            TEvent::Tick,   TState::Draining,           -1, {},       -1},
    {TState::DrainingDry,         TEvent::Riempi, TState::Filling,             0, {},       +1},
    {TState::DrainingDry,         TEvent::Chiudi, TState::DrainedDry,          0, {Kill},    0},
    {TState::DrainingDry,         TEvent::Svuota, TState::DrainingDry,         0, {},        0},
    {TState::DrainingDry,         TEvent::Tick,   TState::DrainedDry,          0, {Kill},    0},
    {TState::Closed,              TEvent::Riempi, TState::Filling,             0, {Arm},    +1},
    {TState::Closed,              TEvent::Chiudi, TState::Closed,              0, {},        0},
    {TState::Closed,              TEvent::Svuota, TState::Draining,            0, {Arm},    -1},
    {TState::Closed,              TEvent::Tick,   TState::Closed,              0, {},        0},
    {TState::ClosedAfterDraining, TEvent::Riempi, TState::Filling,             0, {Arm},    +1},
    {TState::ClosedAfterDraining, TEvent::Chiudi, TState::ClosedAfterDraining, 0, {},        0},
    {TState::ClosedAfterDraining, TEvent::Svuota, TState::Draining,            0, {Arm},    -1},
    {TState::ClosedAfterDraining, TEvent::Tick,   TState::ClosedAfterDraining, 0, {},        0},
    {TState::DrainedDry,          TEvent::Riempi, TState::Filling,             0, {Arm},    +1},
    {TState::DrainedDry,          TEvent::Chiudi, TState::DrainedDry,          0, {},        0},
    {TState::DrainedDry,          TEvent::Svuota, TState::DrainingDry,         0, {Arm},     0},
    {TState::DrainedDry,          TEvent::Tick,   TState::DrainedDry,          0, {},        0},
};
// clang-format on

class TankTest : public TCreatedForm1Fixture {
  protected:
    void Riempi() { Form->Button2->Click(); }
    void Chiudi() { Form->Button3->Click(); }
    void Svuota() { Form->Button4->Click(); }
    // The counter also includes requests made while a state was being reached, so tests compare
    // differences and not absolute values.
    std::uint64_t Repaints() const { return Form->PaintBox2->InvalidateRequests(); }

    // Gets there the way a user would: buttons and ticks from a freshly created window.
    void Reach(TState s) {
        // Works only from a fresh form, once per test: every path assumes level 0, both flags
        // clear and Timer2 running.
        switch (s) {
        case TState::Start:
            break;
        case TState::Filling:
            // Each tick with the fill valve open adds one litre, so 123 ticks give the level that
            // Shape lists.
            Riempi();
            Tick(*Form->Timer2, 123);
            break;
        case TState::Draining:
            Riempi();
            Tick(*Form->Timer2, 5);
            // SVUOTA comes after the ticks and none follows, so the level is still 5 when the
            // state is reached.
            Svuota();
            break;
        case TState::DrainingDry:
            Svuota();
            break;
        case TState::Closed:
            Riempi();
            Tick(*Form->Timer2, 123);
            Chiudi();
            break;
        case TState::ClosedAfterDraining:
            Riempi();
            Tick(*Form->Timer2, 4);
            Svuota();
            // CHIUDI stops the timer but leaves the drain flag set, which is what separates this
            // state from Closed.
            Chiudi();
            break;
        case TState::DrainedDry:
            Svuota();
            // At 0 litres a single draining tick stops Timer2. Without it the state would still be
            // DrainingDry.
            Tick(*Form->Timer2);
            break;
        }
    }

    void ExpectShape(TState s) {
        const TStateShape shape = Shape(s);
        // The transition test calls this for both the From and the To state, and the trace tells
        // which of the two failed.
        SCOPED_TRACE(Name(s));
        EXPECT_EQ(Form->ValveOpen(), shape.ValveOpen);
        EXPECT_EQ(Form->ValveClose(), shape.ValveClose);
        // Enabled and the system timer can disagree: when the system refuses a timer, Enabled
        // reads true while nothing runs. Hence both checks.
        EXPECT_EQ(Form->Timer2->Enabled(), shape.Running);
        EXPECT_EQ(Timers.Running(*Form->Timer2), shape.Running);
    }
};

class TankTransitionTest : public TankTest, public ::testing::WithParamInterface<TTransition> {};

TEST_P(TankTransitionTest, EventLeadsToTheNextState) {
    const TTransition& t = GetParam();
    Reach(t.From);
    ASSERT_NO_FATAL_FAILURE(ExpectShape(t.From));
    ASSERT_EQ(Form->TankLevel(), Shape(t.From).Level);
    ASSERT_TRUE(Report.Shown.empty());

    // These snapshots must come after Reach, whose own clicks and ticks change the level, the log
    // and the repaint count. The handle has to be read before the event, because a kill resets it
    // to 0.
    const std::int32_t level = Form->TankLevel();
    const std::size_t logBefore = Timers.Log.size();
    const int handleBefore = Form->Timer2->Handle();
    const std::uint64_t repaintsBefore = Repaints();
    bool ticked = false;
    switch (t.Event) {
    case TEvent::Riempi:
        Riempi();
        break;
    case TEvent::Chiudi:
        Chiudi();
        break;
    case TEvent::Svuota:
        Svuota();
        break;
    case TEvent::Tick:
        // Fire reports whether a tick was delivered. In a stopped state it returns false, and the
        // repaint check below then expects no request.
        ticked = Timers.Fire(*Form->Timer2);
        EXPECT_EQ(ticked, Shape(t.From).Running) << "a tick comes exactly while Timer2 runs";
        break;
    }

    ExpectShape(t.To);
    // ExpectShape leaves the level out, so it is checked here against the starting value: a tick
    // in Filling must give 124 from 123.
    EXPECT_EQ(Form->TankLevel(), level + t.LevelChange);
    // Clicks never ask for a repaint; every delivered tick asks for exactly one.
    EXPECT_EQ(Repaints() - repaintsBefore, ticked ? 1u : 0u);
    EXPECT_TRUE(Report.Shown.empty());

    const std::vector<E> record(Timers.Log.begin() + static_cast<std::ptrdiff_t>(logBefore),
                                Timers.Log.end());
    // Fatal on purpose: the loop below indexes both lists with the same k.
    ASSERT_EQ(record.size(), t.TimerRecord.size()) << ::testing::PrintToString(record);
    for (std::size_t k = 0; k < record.size(); ++k) {
        EXPECT_EQ(record[k].Kind, t.TimerRecord[k]);
        // The kill must name the timer that was running before the event, while an arm must name
        // the one the form holds now.
        if (record[k].Kind == E::Kill) {
            EXPECT_EQ(record[k].Id, handleBefore);
        }
        if (record[k].Kind == E::Arm) {
            EXPECT_EQ(record[k].Interval, 50u);
            EXPECT_EQ(record[k].Id, Form->Timer2->Handle());
        }
    }
    // With nothing logged, a running timer must be the very same one, as when SVUOTA follows
    // RIEMPI without a restart. A stopped one has handle 0 before and after.
    if (record.empty()) {
        EXPECT_EQ(Form->Timer2->Handle(), Shape(t.To).Running ? handleBefore : 0);
    }

    // The state behaves as its name says on the tick that follows.
    const std::int32_t after = Form->TankLevel();
    // This is a second tick when the event was itself a tick: Draining goes from 5 to 4 by the
    // event and to 3 here.
    EXPECT_EQ(Timers.Fire(*Form->Timer2), Shape(t.To).Running);
    EXPECT_EQ(Form->TankLevel(), after + t.NextTickChange);
}

INSTANTIATE_TEST_SUITE_P(Tank, TankTransitionTest, ::testing::ValuesIn(kTransitions),
                         [](const ::testing::TestParamInfo<TTransition>& row) {
                             // Gives names such as Start_Riempi. They stay unique as long as a
                             // pair of state and event has one row in the table.
                             return std::string(Name(row.param.From)) + "_" + Name(row.param.Event);
                         });

TEST_F(TankTest, FillingFromEmptyTakes800TicksThenHoldsAndKeepsRepainting) {
    Riempi();
    const std::uint64_t repaints = Repaints();
    // Stops one litre short, so that the next single tick shows the limit is reached at exactly
    // 800 and not earlier.
    Tick(*Form->Timer2, 799);
    EXPECT_EQ(Form->TankLevel(), 799);
    Tick(*Form->Timer2);
    EXPECT_EQ(Form->TankLevel(), 800);
    for (int extra = 1; extra <= 20; ++extra) {
        Tick(*Form->Timer2);
        ASSERT_EQ(Form->TankLevel(), 800);
        ASSERT_EQ(Repaints() - repaints, 800u + static_cast<std::uint64_t>(extra));
    }
    // A full tank does not stop the timer, unlike an empty one while draining: the fill flag stays
    // set and ticks go on.
    EXPECT_TRUE(Form->Timer2->Enabled());
    EXPECT_TRUE(Timers.Running(*Form->Timer2));
    EXPECT_TRUE(Form->ValveOpen());
}

TEST_F(TankTest, DrainingFromFullTakes801TicksAndStopsWithTheDrainFlagSet) {
    Riempi();
    Tick(*Form->Timer2, 800);
    ASSERT_EQ(Form->TankLevel(), 800);
    Svuota();
    const std::uint64_t repaints = Repaints();
    Tick(*Form->Timer2, 800);
    EXPECT_EQ(Form->TankLevel(), 0);
    EXPECT_TRUE(Timers.Running(*Form->Timer2)) << "the tick reaching 0 leaves the timer on";
    // The 801st tick is the one that finds the level already at 0 and switches the timer off.
    Tick(*Form->Timer2);
    EXPECT_EQ(Form->TankLevel(), 0);
    EXPECT_FALSE(Form->Timer2->Enabled());
    EXPECT_FALSE(Timers.Running(*Form->Timer2));
    EXPECT_TRUE(Form->ValveClose());
    EXPECT_FALSE(Form->ValveOpen());
    EXPECT_EQ(Repaints() - repaints, 801u) << "the stopping tick repaints too";
}

TEST_F(TankTest, SvuotaOnAnEmptyClosedTankGivesExactlyOneTick) {
    Chiudi();
    // Taken after CHIUDI, whose kill of the initially running timer would otherwise head the
    // record.
    const std::size_t logBefore = Timers.Log.size();
    Svuota();
    ASSERT_TRUE(Timers.Running(*Form->Timer2));
    // Must be read while the timer runs. After the stopping tick the handle no longer identifies
    // it, and the expected record needs it for both entries.
    const int id = Form->Timer2->Handle();
    const std::uint64_t repaints = Repaints();
    Tick(*Form->Timer2);
    EXPECT_FALSE(Timers.Fire(*Form->Timer2));
    EXPECT_EQ(Form->TankLevel(), 0);
    EXPECT_EQ(Repaints() - repaints, 1u);
    const std::vector<E> record(Timers.Log.begin() + static_cast<std::ptrdiff_t>(logBefore),
                                Timers.Log.end());
    const std::vector<E> expected = {{E::Arm, id, 50}, {E::Kill, id, 0}};
    EXPECT_EQ(record, expected);
}

// CHIUDI first removes the timer that runs from creation, so the first RIEMPI has to arm a new
// one. The second finds it enabled and must not re-arm it, which would restart the interval.
TEST_F(TankTest, RiempiTwiceArmsOnceAndKeepsTheSchedule) {
    Chiudi();
    const std::size_t logBefore = Timers.Log.size();
    Riempi();
    ASSERT_EQ(Timers.Log.size(), logBefore + 1);
    const int id = Form->Timer2->Handle();
    EXPECT_EQ(Timers.Log.back(), (E{E::Arm, id, 50}));
    Riempi();
    EXPECT_EQ(Timers.Log.size(), logBefore + 1);
    EXPECT_EQ(Form->Timer2->Handle(), id);
    Tick(*Form->Timer2);
    EXPECT_EQ(Form->TankLevel(), 1);
}

// With no system timer left, the flags keep their new values and Enabled reads true.
struct TOutOfTimersCase {
    const char* Label;
    bool Fill; // RIEMPI, else SVUOTA
    bool ValveOpen, ValveClose;
    // Litres per tick once a timer is finally granted.
    int TickChange;
};

class TankOutOfTimersTest : public TankTest,
                            public ::testing::WithParamInterface<TOutOfTimersCase> {
  protected:
    void Press(bool fill) { fill ? Riempi() : Svuota(); }
};

TEST_P(TankOutOfTimersTest, ReportedThenRetriedAfterChiudi) {
    const TOutOfTimersCase& c = GetParam();
    // The state has to be one with the timer stopped. With Timer2 running, a press would need no
    // new system timer and the refusal would never show.
    Reach(TState::Closed);
    ASSERT_EQ(Form->TankLevel(), 123);

    Timers.Refuse = true;
    Press(c.Fill);
    ASSERT_EQ(Report.Shown.size(), 1u);
    EXPECT_EQ(Report.Shown[0].Title, u"Velometra");
    EXPECT_EQ(Report.Shown[0].Text, u"Not enough timers available.");
    EXPECT_EQ(Form->ValveOpen(), c.ValveOpen);
    EXPECT_EQ(Form->ValveClose(), c.ValveClose);
    // Enabled keeps what was requested, and the zero handle shows that no system timer stands
    // behind it.
    EXPECT_TRUE(Form->Timer2->Enabled());
    EXPECT_EQ(Form->Timer2->Handle(), 0);
    EXPECT_FALSE(Timers.Fire(*Form->Timer2));
    EXPECT_EQ(Timers.Log.back().Kind, E::Refused);

    // Enabled is already true, so pressing again asks for no timer and reports nothing.
    const std::size_t logBefore = Timers.Log.size();
    Press(c.Fill);
    EXPECT_EQ(Timers.Log.size(), logBefore);
    EXPECT_EQ(Report.Shown.size(), 1u);
    EXPECT_EQ(Form->TankLevel(), 123);

    Timers.Refuse = false;
    // CHIUDI is what makes a retry possible: it sets Enabled back to false, so the next press
    // counts as a change and asks the system again.
    Chiudi();
    EXPECT_EQ(Timers.Log.size(), logBefore) << "no system timer ran, so none is killed";
    EXPECT_FALSE(Form->Timer2->Enabled());
    Press(c.Fill);
    ASSERT_TRUE(Timers.Running(*Form->Timer2));
    EXPECT_EQ(Timers.Log.back(), (E{E::Arm, Form->Timer2->Handle(), 50}));
    Tick(*Form->Timer2, 3);
    // From 123, three ticks give 126 for RIEMPI and 120 for SVUOTA, so the refused attempts moved
    // nothing.
    EXPECT_EQ(Form->TankLevel(), 123 + 3 * c.TickChange);
    EXPECT_EQ(Report.Shown.size(), 1u);
    Report.DismissAll();
}

INSTANTIATE_TEST_SUITE_P(Tank, TankOutOfTimersTest,
                         ::testing::Values(TOutOfTimersCase{"Riempi", true, true, false, +1},
                                           TOutOfTimersCase{"Svuota", false, false, true, -1}),
                         TRowNames());

} // namespace

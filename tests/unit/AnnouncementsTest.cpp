// What assistive technology hears of a windowed control's instruments: which changes are told,
// when and with what. The clock stands still until the test moves it, and the control's native
// window records what it is told and runs the call it was asked to make later when the test
// moves the clock past its time, as an event loop would.
#include "platform/Announcements.h"
#include "ManualClock.h"
#include "TestNames.h"
#include "platform/Backend.h"
#include "platform/Services.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using testing_support::PrintTo;
using testing_support::TManualClock;
using testing_support::TRowNames;

// What the control's native windows were asked, across their lives.
struct TWindowLog {
    // A change the window was told of: the paint box's place among the accessible ones, and its
    // level before and now.
    struct TChange {
        std::size_t Index;
        double Before;
        double Now;
        friend bool operator==(const TChange&, const TChange&) = default;
        friend std::ostream& operator<<(std::ostream& out, const TChange& c) {
            return out << "#" << c.Index << " " << c.Before << " -> " << c.Now;
        }
    };
    struct TLater {
        nanoseconds Due;
        std::function<void()> Call;
    };
    std::vector<TChange> Changes;
    // The call waiting to be made, and when.
    std::optional<TLater> Later;
    // How often a call was asked for.
    int LaterRequests = 0;
    // Who heard of each change, in order: 'L' the listener, 'W' the window.
    std::string Heard;
};

// A native window that keeps what the layer asks of it in log; its later call goes with it.
class TRecordingWindow final : public vcl::INativeWindow {
  public:
    TRecordingWindow(TWindowLog& log, const TManualClock& clock) : FLog(log), FClock(clock) {}
    ~TRecordingWindow() override { FLog.Later.reset(); }
    TRecordingWindow(const TRecordingWindow&) = delete;
    TRecordingWindow& operator=(const TRecordingWindow&) = delete;

    void SetBounds(const vcl::TRect& /*bounds*/) override {}
    void SetFont(const vcl::TFont& /*font*/) override {}
    bool Visible() const override { return true; }
    void Invalidate(const vcl::TRect& /*rect*/) override {}
    void CallLater(std::uint32_t wait, std::function<void()> call) override {
        FLog.Later = TWindowLog::TLater{FClock.Elapsed() + milliseconds(wait), std::move(call)};
        ++FLog.LaterRequests;
    }
    void CancelLater() override { FLog.Later.reset(); }
    void AccessibleChanged(const vcl::TPaintBox& /*box*/, std::size_t index,
                           const vcl::TAccessibleState& before,
                           const vcl::TAccessibleState& now) override {
        FLog.Changes.push_back({index, before.Value, now.Value});
        FLog.Heard += 'W';
    }

  private:
    TWindowLog& FLog;
    const TManualClock& FClock;
};

// A windowed control whose native window is a recording one.
class TRecordedPanel final : public vcl::TWinControl {
  public:
    TRecordedPanel(TWindowLog& log, const TManualClock& clock)
        : vcl::TWinControl(nullptr), FLog(log), FClock(clock) {}

  protected:
    std::unique_ptr<vcl::INativeWindow>
    CreateNativeWindow(vcl::INativeWindow* /*parent*/) override {
        return std::make_unique<TRecordingWindow>(FLog, FClock);
    }

  private:
    TWindowLog& FLog;
    const TManualClock& FClock;
};

// An instrument on the panel whose level the test sets.
struct TInstrument {
    double Level = 0;
    vcl::TPaintBox Box{nullptr};

    explicit TInstrument(vcl::TWinControl& panel, bool accessible = true) {
        Box.SetParent(&panel);
        if (accessible) {
            Box.SetAccessibleProvider([this] {
                vcl::TAccessibleState state;
                state.Role = vcl::TAccessibleRole::Level;
                state.Name = u"Level";
                state.Value = Level;
                state.Maximum = 100;
                return state;
            });
        }
    }
    // The handler's way: a new level, then a repaint asked for.
    void Set(double level) {
        Level = level;
        Box.Invalidate();
    }
};

// A level the listener heard, and when.
struct TTold {
    nanoseconds At;
    double Level;
    friend bool operator==(const TTold&, const TTold&) = default;
    friend std::ostream& operator<<(std::ostream& out, const TTold& t) {
        return out << t.Level << " at " << std::chrono::duration<double, std::milli>(t.At).count()
                   << " ms";
    }
};

class AnnouncementsTest : public ::testing::Test {
  protected:
    TManualClock Clock;
    TWindowLog Window;
    std::vector<TTold> Told;
    vcl::TServicesOverride Time{WithClock(Clock)};
    TRecordedPanel Panel{Window, Clock};

    void SetUp() override {
        vcl::SetAccessibleAnnouncementListener(
            [this](const vcl::TPaintBox& /*box*/, const vcl::TAccessibleState& state) {
                Told.push_back({Clock.Elapsed(), state.Value});
                Window.Heard += 'L';
            });
    }
    void TearDown() override { vcl::SetAccessibleAnnouncementListener(nullptr); }

    // Moves the clock to at, making the window's later call on the way if it is due by then.
    void MoveTo(nanoseconds at) {
        if (Window.Later && Window.Later->Due <= at) {
            Clock.At(Window.Later->Due);
            const std::function<void()> call = std::move(Window.Later->Call);
            Window.Later.reset();
            call();
        }
        Clock.At(at);
    }
    // Moves the clock on to the call the window waits with, if any, and makes it.
    void RunLater() {
        if (Window.Later)
            MoveTo(Window.Later->Due);
    }

  private:
    static vcl::TServices WithClock(const vcl::IClock& clock) {
        vcl::TServices services = vcl::Services();
        services.Clock = &clock;
        return services;
    }
};

// The rule in time: changes of one instrument, each raising its level by one from 0, and what
// is told when.
struct TThrottleRow {
    const char* Name;
    std::vector<milliseconds> Changes;
    std::vector<TTold> Told;
};

// Changes every period from first to last, both included.
std::vector<milliseconds> Every(milliseconds period, milliseconds first, milliseconds last) {
    std::vector<milliseconds> times;
    for (milliseconds t = first; t <= last; t += period)
        times.push_back(t);
    return times;
}

class AnnouncementThrottleTest : public AnnouncementsTest,
                                 public ::testing::WithParamInterface<TThrottleRow> {};

TEST_P(AnnouncementThrottleTest, TellsTheFirstChangeAtOnceAndThenAtMostOnceASecond) {
    TInstrument tank(Panel);
    Panel.HandleNeeded();
    for (const milliseconds at : GetParam().Changes) {
        MoveTo(at);
        tank.Set(tank.Level + 1);
    }
    RunLater();
    EXPECT_EQ(Told, GetParam().Told);
    // The window heard each of them too, from the level told before.
    std::vector<TWindowLog::TChange> heard;
    double before = 0;
    for (const TTold& told : Told)
        heard.push_back({0, std::exchange(before, told.Level), told.Level});
    EXPECT_EQ(Window.Changes, heard);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, AnnouncementThrottleTest,
    ::testing::Values(
        TThrottleRow{"TheFirstChangeAtOnce", {0ms}, {{0ms, 1}}},
        // The change at 0.5 s waits for the second to be over; the one at 1.0 s, a second after
        // the last told, tells the level as it is then instead; the one at 1.5 s waits again.
        TThrottleRow{"InsideAndAtTheInterval",
                     {0ms, 500ms, 990ms, 1000ms, 1500ms},
                     {{0ms, 1}, {1000ms, 4}, {2060ms, 5}}},
        TThrottleRow{"ALoneChangeWhenTheSecondIsOverAndTheFallbackWaited",
                     {0ms, 300ms},
                     {{0ms, 1}, {1060ms, 2}}},
        TThrottleRow{"AChangeJustInsideTheInterval", {0ms, 999ms}, {{0ms, 1}, {1060ms, 2}}},
        TThrottleRow{"AChangeAtTheIntervalAtOnce", {0ms, 1000ms}, {{0ms, 1}, {1000ms, 2}}},
        TThrottleRow{"AChangeAfterASilenceAtOnce", {0ms, 5000ms}, {{0ms, 1}, {5000ms, 2}}},
        // Each tick a second after the last one told tells its level; the call that waited
        // for the held-back levels is cancelled, so nothing comes between.
        TThrottleRow{"A50msAnimationOnceASecondByItsTicks",
                     Every(50ms, 0ms, 3000ms),
                     {{0ms, 1}, {1000ms, 21}, {2000ms, 41}, {3000ms, 61}}},
        // An animation that stops has its last level told when the fallback has waited.
        TThrottleRow{"AnAnimationThatStopsItsLastLevelAfterTheFallback",
                     Every(50ms, 0ms, 1200ms),
                     {{0ms, 1}, {1000ms, 21}, {2060ms, 25}}}),
    TRowNames());

TEST_F(AnnouncementsTest, TheStateTheWindowOpensWithIsWhereAnnouncementsStart) {
    TInstrument tank(Panel);
    tank.Set(5); // before the window exists: nothing to tell it
    Panel.HandleNeeded();
    tank.Set(5);
    EXPECT_TRUE(Told.empty()) << "the opening state was told as a change";
    MoveTo(2s);
    tank.Set(6);
    EXPECT_EQ(Told, (std::vector<TTold>{{2s, 6}}));
    EXPECT_EQ(Window.Changes, (std::vector<TWindowLog::TChange>{{0, 5, 6}}));
}

TEST_F(AnnouncementsTest, APaintBoxFirstSeenIsItsStartingStateAndIsCountedAmongTheAccessible) {
    TInstrument dial(Panel);
    const TInstrument plain(Panel, false);
    Panel.HandleNeeded();
    TInstrument tank(Panel); // joins the open window
    tank.Level = 7;
    MoveTo(1s);
    dial.Set(1);
    EXPECT_EQ(Told, (std::vector<TTold>{{1s, 1}})) << "the new paint box's level was told";
    MoveTo(2s);
    tank.Set(8);
    // The paint box without a reading is not counted: the tank is the second accessible one.
    EXPECT_EQ(Window.Changes, (std::vector<TWindowLog::TChange>{{0, 0, 1}, {1, 7, 8}}));
}

TEST_F(AnnouncementsTest, ChangesOfSeveralInstrumentsAreToldTogetherInTheirOrder) {
    TInstrument dial(Panel);
    TInstrument tank(Panel);
    Panel.HandleNeeded();
    tank.Set(1);
    MoveTo(200ms);
    tank.Set(2);
    dial.Set(3);
    RunLater();
    EXPECT_EQ(Told, (std::vector<TTold>{{0ms, 1}, {1060ms, 3}, {1060ms, 2}}));
    EXPECT_EQ(Window.Changes, (std::vector<TWindowLog::TChange>{{1, 0, 1}, {0, 0, 3}, {1, 1, 2}}));
}

// The ticks of an animation inside the quiet second do not set the window's timer again each
// time: one call waits for them all.
TEST_F(AnnouncementsTest, ChangesHeldBackWaitForOneCall) {
    TInstrument tank(Panel);
    Panel.HandleNeeded();
    for (const milliseconds at : Every(50ms, 0ms, 950ms)) {
        MoveTo(at);
        tank.Set(tank.Level + 1);
    }
    EXPECT_EQ(Window.LaterRequests, 1);
    RunLater();
    EXPECT_EQ(Told, (std::vector<TTold>{{0ms, 1}, {1060ms, 20}}));
}

TEST_F(AnnouncementsTest, TheListenerHearsOfAChangeBeforeTheWindow) {
    TInstrument tank(Panel);
    Panel.HandleNeeded();
    tank.Set(1);
    MoveTo(2s);
    tank.Set(2);
    EXPECT_EQ(Window.Heard, "LWLW");
}

// A window made again starts afresh, whatever the old one was told or held back: the state it
// opens with is the starting point, and its first change is told at once.
TEST_F(AnnouncementsTest, AWindowMadeAgainStartsAfresh) {
    TInstrument tank(Panel);
    Panel.HandleNeeded();
    tank.Set(1);
    MoveTo(100ms);
    tank.Set(2);
    ASSERT_TRUE(Window.Later.has_value()) << "the held-back level waits for no call";
    Panel.DestroyHandle();
    MoveTo(300ms);
    Panel.HandleNeeded();
    tank.Set(3);
    EXPECT_EQ(Told, (std::vector<TTold>{{0ms, 1}, {300ms, 3}}));
    EXPECT_EQ(Window.Changes, (std::vector<TWindowLog::TChange>{{0, 0, 1}, {0, 2, 3}}));
}

} // namespace

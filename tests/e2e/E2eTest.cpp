// The real executable in a real X server, driven only from outside.
#include "TestNames.h"
#include "WindowLayout.h"
#include "XSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

using namespace e2e;
using namespace std::chrono_literals;

namespace {

using testing_support::TDpiNames;

class E2eTest : public ::testing::TestWithParam<int> {
  protected:
    std::unique_ptr<TXServer> Server;
    std::unique_ptr<TProgram> Program;
    std::optional<TWindow> Window;
    TScaled S{96};

    void SetUp() override {
        S = TScaled{GetParam()};
        Server = std::make_unique<TXServer>();
        Program = std::make_unique<TProgram>(*Server, ExecutablePath(), GetParam());
        Window = TWindow::Find(*Server, "DIDATTICA PER LE SCUOLE", 15s);
        ASSERT_TRUE(Window) << "no window appeared; stderr: " << Program->ErrorOutput();
        std::this_thread::sleep_for(300ms); // first paint
    }
    void TearDown() override {
        if (HasFailure() && Window) {
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            Window->Grab().Save(
                ArtifactPath(std::string(info->test_suite_name()) + "." + info->name()));
        }
        Program.reset();
        Server.reset();
    }
};

TEST_P(E2eTest, ClientAreaAndBevelledPanelsWhereTheLayoutPutsThem) {
    EXPECT_EQ(Window->Width(), S(685));
    EXPECT_EQ(Window->Height(), S(356));
    const TPicture picture = Window->Grab();
    ExpectBevelledPanels(picture, S);
    // Each button stands out from the window face somewhere inside its box.
    const std::uint32_t face = picture.At(2, 2);
    for (const TLayoutBox& b : kButtons) {
        const int differing =
            picture.Count(S(b.Left), S(b.Top), S(b.Left + b.Width), S(b.Top + b.Height),
                          [face](std::uint32_t c) { return c != face; });
        EXPECT_GT(differing, S(b.Width) * 2) << "button at " << b.Left << "," << b.Top;
    }
}

int CountIn(const TPicture& p, const TSurfaceBox& b, bool (*pred)(std::uint32_t)) {
    return p.Count(b.Left, b.Top, b.Left + b.Width, b.Top + b.Height, pred);
}

class InstrumentsTest : public E2eTest {
  protected:
    TSurfaceBox Dial() const { return DialSurface(S); }
    TSurfaceBox Tank() const { return TankSurface(S); }
    void ClickButton(const TLayoutBox& button) const {
        Window->Click(MiddleX(S, button), MiddleY(S, button));
    }
    void StartStop() const { ClickButton(kStartButton); }
    void Riempi() const { ClickButton(kRiempiButton); }
    void Chiudi() const { ClickButton(kChiudiButton); }
    void Svuota() const { ClickButton(kSvuotaButton); }
    // The start button has the focus; Tab moves it to RIEMPI, and key presses that.
    bool TabThenKeyFills(const char* key) const;
};

TEST_P(InstrumentsTest, AtStartTheDialShowsZeroAndTheTankIsEmpty) {
    const TPicture p = Window->Grab();
    const TSurfaceBox dial = Dial();
    // The needle at 0 points to the upper left, at -150 degrees: halfway along it is red.
    const int cx = dial.Left + dial.Width / 2, cy = dial.Top + dial.Height / 2;
    const int radius = std::min(dial.Width, dial.Height) / 2 - S(20);
    const double a = -150.0 * 0.017453292519943295;
    EXPECT_TRUE(IsRed(p.At(cx + static_cast<int>(radius * 0.5 * std::cos(a)),
                           cy + static_cast<int>(radius * 0.5 * std::sin(a)))));
    EXPECT_FALSE(IsRed(p.At(cx + radius / 2, cy))) << "nothing red towards 50";
    EXPECT_EQ(p.At(dial.Left + 2, dial.Top + dial.Height - 3), 0xFFFFFFu) << "white dial";

    const TSurfaceBox tank = Tank();
    EXPECT_EQ(CountIn(p, tank, IsBlue), 0);
    // Margins and ticks grow with the density, as the fonts do.
    const int top = tank.Top + S(20), bottom = tank.Top + tank.Height - S(20);
    const int left = tank.Left + S(50), right = tank.Left + tank.Width - S(50);
    for (int y = top; y < bottom; ++y) {
        ASSERT_TRUE(IsBlack(p.At(left, y))) << "left edge of the tank, row " << y;
        ASSERT_TRUE(IsBlack(p.At(right - 1, y))) << "right edge of the tank, row " << y;
    }
    // The eleven ticks, 10 pixels long at 96 DPI, 5 right of the tank.
    for (int i = 0; i <= 10; ++i) {
        const int y = bottom - static_cast<int>(std::nearbyint(i * (bottom - top) / 10.0));
        EXPECT_EQ(p.Count(right + S(5), y, right + S(15), y + 1, IsBlack), S(15) - S(5))
            << "tick " << i;
        EXPECT_FALSE(IsBlack(p.At(right + S(5) - 1, y))) << "tick " << i;
    }
    // The read-out's glyphs end above the tank's top edge: inside the empty tank, just
    // under that edge, everything is white.
    EXPECT_EQ(p.Count(left + 1, top + 1, left + S(200), top + S(10), IsWhite),
              (S(200) - 1) * (S(10) - 1));
}

// Polls until done holds or the time is up: a click reaches the program through the X
// server (and under Wine through its own queue), which on a loaded machine takes a while.
bool Eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = 5000ms) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(100ms);
    }
    return true;
}

// Waits until box stops changing between two pictures 300 ms apart, and returns the last.
std::optional<TPicture> Settled(const TWindow& window, const TSurfaceBox& box) {
    TPicture last = window.Grab();
    const bool still = Eventually([&] {
        std::this_thread::sleep_for(300ms);
        TPicture next = window.Grab();
        const bool same = SameIn(last, next, box);
        last = std::move(next);
        return same;
    });
    return still ? std::optional<TPicture>(std::move(last)) : std::nullopt;
}

TEST_P(InstrumentsTest, RiempiFillsChiudiHoldsSvuotaEmpties) {
    const TSurfaceBox tank = Tank();
    Riempi();
    int filled = 0;
    EXPECT_TRUE(Eventually([&] { return (filled = CountIn(Window->Grab(), tank, IsBlue)) > 0; }))
        << "RIEMPI filled nothing";
    std::this_thread::sleep_for(1000ms);
    const int more = CountIn(Window->Grab(), tank, IsBlue);
    EXPECT_GT(more, filled);
    Chiudi();
    const std::optional<TPicture> held = Settled(*Window, tank);
    ASSERT_TRUE(held) << "the level kept moving after CHIUDI";
    std::this_thread::sleep_for(1000ms);
    const TPicture later = Window->Grab();
    EXPECT_TRUE(SameIn(*held, later, tank)) << "the level moved after CHIUDI";
    Svuota();
    EXPECT_TRUE(Eventually([&] {
        return CountIn(Window->Grab(), tank, IsBlue) < CountIn(later, tank, IsBlue);
    })) << "SVUOTA did not drain";
}

TEST_P(InstrumentsTest, StartMovesTheNeedleAndStopFreezesIt) {
    const TSurfaceBox dial = Dial();
    const TPicture before = Window->Grab();
    StartStop();
    EXPECT_TRUE(Eventually([&] { return !SameIn(before, Window->Grab(), dial); }))
        << "the needle did not move";
    std::this_thread::sleep_for(300ms);
    const TPicture moving = Window->Grab();
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(SameIn(moving, Window->Grab(), dial)) << "the needle stopped by itself";
    StartStop();
    const std::optional<TPicture> stopped = Settled(*Window, dial);
    ASSERT_TRUE(stopped) << "the needle kept moving after Stop";
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(SameIn(*stopped, Window->Grab(), dial)) << "the needle moved after Stop";
}

bool InstrumentsTest::TabThenKeyFills(const char* key) const {
    Window->Focus();
    std::this_thread::sleep_for(100ms);
    Window->Key("Tab");
    Window->Key(key);
    return Eventually([&] { return CountIn(Window->Grab(), Tank(), IsBlue) > 0; });
}

TEST_P(InstrumentsTest, TabThenSpaceWorksLikeAClick) {
    EXPECT_TRUE(TabThenKeyFills("space")) << "Tab, Space did not press RIEMPI";
}

TEST_P(InstrumentsTest, TabThenEnterWorksLikeAClick) {
    EXPECT_TRUE(TabThenKeyFills("Return")) << "Tab, Enter did not press RIEMPI";
}

TEST_P(InstrumentsTest, TheFocusComesBackToTheLastFocusedButton) {
    // Wine without a window manager did not take the X focus coming back as an activation:
    // the Windows program's reactivation is tested in process there (Win32FocusTest).
    if (std::getenv("VELOMETRA_LAUNCHER") != nullptr)
        GTEST_SKIP() << "needs a window manager under Wine";
    // RIEMPI has the focus when the window loses it; on its return Space presses RIEMPI, not
    // the first button.
    const TPicture before = Window->Grab();
    Window->Focus();
    std::this_thread::sleep_for(100ms);
    Window->Key("Tab");
    std::this_thread::sleep_for(100ms);
    Window->Unfocus();
    std::this_thread::sleep_for(300ms);
    Window->Focus();
    std::this_thread::sleep_for(300ms);
    Window->Key("space");
    EXPECT_TRUE(Eventually([&] { return CountIn(Window->Grab(), Tank(), IsBlue) > 0; }))
        << "Space after the focus came back did not press RIEMPI";
    EXPECT_TRUE(SameIn(before, Window->Grab(), Dial()))
        << "the focus went back to the start button";
}

INSTANTIATE_TEST_SUITE_P(Dpi, InstrumentsTest, ::testing::Values(96, 144), TDpiNames());

TEST_P(E2eTest, ClosingTheWindowWithBothTimersRunningExitsWithZeroWithinASecond) {
    // Start the sweep so both timers run.
    Window->Click(MiddleX(S, kStartButton), MiddleY(S, kStartButton));
    std::this_thread::sleep_for(200ms);
    Window->RequestClose();
    const auto limit = ExitLimit();
    const auto code = Program->WaitExit(limit);
    ASSERT_TRUE(code.has_value()) << "still running " << limit.count()
                                  << " ms after the close request";
    EXPECT_EQ(*code, 0) << Program->ErrorOutput();
}

INSTANTIATE_TEST_SUITE_P(Dpi, E2eTest, ::testing::Values(96, 144), TDpiNames());

} // namespace

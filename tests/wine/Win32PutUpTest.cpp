// What a tick costs the Win32 backend and what it still shows: the changed bands of a round of
// paints reach the panel's window at once, without an invalidation and a WM_PAINT; a tick that
// changes nothing puts up nothing.
#include "Win32Fixture.h"

#include "platform/Controls.h"
#include "platform/Graphics.h"
#include "platform/PaintQueue.h"
#include "platform/Presentation.h"

#include "platform/WholePaint.h"
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using namespace vcl;
using velometra_test::HasUpdateArea;
using velometra_test::OnScreen;
using velometra_test::PanelPixel;
using velometra_test::Pixels;
using velometra_test::Win32WindowTest;

namespace {

constexpr COLORREF kMarker = RGB(255, 0, 255);

class Win32PutUpTest : public Win32WindowTest {
  protected:
    void SetUp() override { Start(); }
    // One tick of a handler, dispatched as the backend dispatches a timer's.
    static void Tick(void (TForm1::*handler)(TObject*)) {
        const TPaintBatch batch;
        (Form1->*handler)(Form1);
    }
};

TEST_F(Win32PutUpTest, ATicksChangedBandsAreOnScreenWhenTheTickReturns) {
    TPaintBox& tank = *Form1->PaintBox2;
    Form1->Button2->Click(); // RIEMPI
    TPlatform::ProcessEvents(100);
    const auto before = OnScreen(tank);
    const std::int32_t level = Form1->TankLevel();
    Tick(&TForm1::Timer2Timer);
    ASSERT_EQ(Form1->TankLevel(), level + 1);
    // No message has been handled since the tick: the pixels went up inside it.
    EXPECT_FALSE(HasUpdateArea(*Form1->Panel2)) << "the change went through an invalidation";
    const auto after = OnScreen(tank);
    EXPECT_NE(after, before);
    EXPECT_EQ(after, Pixels(vcl::PaintWhole(tank))) << "the screen is not what a fresh paint draws";
}

TEST_F(Win32PutUpTest, BothAnimationsRunningShowWhatAFreshPaintDraws) {
    Form1->ButtonContagiri->Click();
    Form1->Button2->Click();
    TPlatform::ProcessEvents(500);
    ASSERT_GT(Form1->TankLevel(), 0);
    ASSERT_GT(Form1->CurrentValue(), 0);
    for (TPaintBox* box : {Form1->PaintBox1, Form1->PaintBox2}) {
        EXPECT_EQ(OnScreen(*box), Pixels(vcl::PaintWhole(*box)));
    }
}

// A put-up is served by the panel's own paint, so that a later paint the system asks for
// still runs the paint handler.
TEST_F(Win32PutUpTest, ARepaintTheSystemAsksForAfterAPutUpPaintsAfresh) {
    TPaintBox& dial = *Form1->PaintBox1;
    Form1->ButtonContagiri->Click(); // Start
    Tick(&TForm1::Timer1Timer);
    Form1->ButtonContagiri->Click(); // Stop
    TPlatform::ProcessEvents(100);
    const auto stopped = OnScreen(dial);
    Form1->SetCurrentValue(70);
    RedrawWindow(FormWnd(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    TPlatform::ProcessEvents(100);
    const auto after = OnScreen(dial);
    EXPECT_NE(after, stopped) << "the paint after the put-up did not draw the new value";
    EXPECT_EQ(after, Pixels(vcl::PaintWhole(dial)));
}

TEST_F(Win32PutUpTest, AnIdleTickPutsUpNothing) {
    TPaintBox& tank = *Form1->PaintBox2;
    TPlatform::ProcessEvents(100);
    ASSERT_EQ(Form1->TankLevel(), 0);
    // A pixel no paint draws: any put-up of the tank's area would cover it.
    const int x = tank.Left() + tank.Width() / 2;
    const int y = tank.Top() + tank.Height() / 2;
    HWND panel = win32::Wnd(*Form1->Panel2);
    HDC dc = GetDC(panel);
    SetPixel(dc, x, y, kMarker);
    ReleaseDC(panel, dc);
    const std::uint64_t requests = tank.InvalidateRequests();
    TPlatform::ProcessEvents(400);
    ASSERT_GT(tank.InvalidateRequests(), requests + 2) << "the tank's timer did not tick";
    EXPECT_EQ(PanelPixel(*Form1->Panel2, x, y), kMarker);
    EXPECT_FALSE(HasUpdateArea(*Form1->Panel2));
}

// A tick puts up the bands it changed and nothing else: the screen under the tank is painted
// over with a marker first, and afterwards shows the new picture wherever a pixel changed and
// still the marker over most of what did not.
TEST_F(Win32PutUpTest, ATickPutsUpOnlyTheBandsItChanged) {
    TPaintBox& tank = *Form1->PaintBox2;
    Form1->Button2->Click(); // RIEMPI
    TPlatform::ProcessEvents(200);
    const auto before = Pixels(vcl::PaintWhole(tank));
    HWND panel = win32::Wnd(*Form1->Panel2);
    HDC dc = GetDC(panel);
    const RECT area{tank.Left(), tank.Top(), tank.Left() + tank.Width(),
                    tank.Top() + tank.Height()};
    SetDCBrushColor(dc, kMarker);
    ::FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
    ReleaseDC(panel, dc);
    Tick(&TForm1::Timer2Timer);
    const auto screen = OnScreen(tank);
    const auto after = Pixels(vcl::PaintWhole(tank));
    ASSERT_NE(after, before);
    std::size_t untouched = 0;
    for (std::size_t i = 0; i < screen.size(); ++i) {
        if (screen[i] == kMarker) {
            ASSERT_EQ(before[i], after[i]) << "pixel " << i << " changed but was not put up";
            ++untouched;
        } else {
            ASSERT_EQ(screen[i], after[i]) << "pixel " << i;
        }
    }
    EXPECT_GT(untouched, screen.size() / 2) << "the tick put up far more than it changed";
}

// What can happen to the window between paints.
struct TWindowEvent {
    const char* Name;
    void (*Apply)(HWND form);
};

void Ticks(HWND /*form*/) {
    TPlatform::ProcessEvents(300);
}

void SystemRepaint(HWND form) {
    RedrawWindow(form, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    TPlatform::ProcessEvents(100);
}

void DpiChange(HWND form) {
    SIZE size{0, 0};
    SendMessageW(form, WM_GETDPISCALEDSIZE, 144, reinterpret_cast<LPARAM>(&size));
    const RECT suggested{0, 0, size.cx, size.cy};
    SendMessageW(form, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    TPlatform::ProcessEvents(300);
}

void HiddenAndShownAgain(HWND form) {
    ShowWindow(form, SW_HIDE);
    TPlatform::ProcessEvents(300); // the animations go on while hidden
    ShowWindow(form, SW_SHOWNORMAL);
    UpdateWindow(form);
    TPlatform::ProcessEvents(100);
}

// No picture of a paint box is kept, by the panel or the layer: what a paint changes is
// rasterised in bands of a few rows into one scratch, smaller than either paint box, and the
// screen shows what a fresh paint draws after each event.
class Win32ShownPictureTest : public Win32WindowTest,
                              public ::testing::WithParamInterface<TWindowEvent> {
  protected:
    void SetUp() override {
        Start({[](HWND) { return 96U; }, [] { return 96U; }});
    }

    static void ExpectNoPictureKept() {
        std::size_t smallest = SIZE_MAX;
        for (TPaintBox* box : {Form1->PaintBox1, Form1->PaintBox2}) {
            EXPECT_EQ(box->Shown().Pixels, nullptr) << "a picture of the paint box is kept";
            smallest = std::min(smallest, static_cast<std::size_t>(box->Width()) *
                                              static_cast<std::size_t>(box->Height()) *
                                              sizeof(raster::TPixel));
        }
        EXPECT_GT(BandScratchBytes(), 0U) << "nothing was rasterised in bands";
        EXPECT_LE(BandScratchBytes(), kBandPixels * sizeof(raster::TPixel)) << "more than a band";
        EXPECT_LT(BandScratchBytes(), smallest) << "the scratch holds a paint box's picture";
    }
};

TEST_P(Win32ShownPictureTest, TheScreenShowsAFreshPaintAndNoPictureIsKept) {
    Form1->ButtonContagiri->Click();
    Form1->Button2->Click();
    TPlatform::ProcessEvents(200);
    ExpectNoPictureKept();
    GetParam().Apply(FormWnd());
    ExpectNoPictureKept();
    for (TPaintBox* box : {Form1->PaintBox1, Form1->PaintBox2}) {
        const auto shown = OnScreen(*box);
        EXPECT_EQ(shown, Pixels(vcl::PaintWhole(*box)))
            << (box == Form1->PaintBox1 ? "dial" : "tank");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Events, Win32ShownPictureTest,
    ::testing::Values(TWindowEvent{"Ticks", Ticks}, TWindowEvent{"SystemRepaint", SystemRepaint},
                      TWindowEvent{"DpiChange", DpiChange},
                      TWindowEvent{"HiddenAndShownAgain", HiddenAndShownAgain}),
    [](const auto& row) { return std::string(row.param.Name); });

} // namespace

// On Windows a repaint the system asks for runs the paint handlers: a property written while
// the sweep is stopped shows once the window is repainted, and WM_SYSCOLORCHANGE repaints the
// dial's labels in the colour the legibility rule gives under the new system colours, both
// with the colours swapped in the test and with the real SetSysColors and its broadcast.
#include "Unit1.h"
#include "Win32Fixture.h"
#include "platform/Graphics.h"
#include "platform/PaintQueue.h"
#include "platform/Platform.h"
#include "platform/Services.h"
#include "platform/win32/Win32Backend.h"

#include "platform/WholePaint.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace vcl;
using velometra_test::OnScreen;
using velometra_test::WithReport;

namespace {

// The system colours the test gives, in place of GetSysColor.
TColor gWindowText = clBlack;
TColor gFace = 0xF0F0F0;
TColor SwappedColor(TSystemColor color) {
    switch (color) {
    case scWindowText:
        return gWindowText;
    case scBtnFace:
        return gFace;
    default:
        return static_cast<TColor>(GetSysColor(color));
    }
}

class Win32RepaintTest : public ::testing::Test {
  protected:
    std::unique_ptr<TPlatform> Platform;
    std::optional<TServicesOverride> TestServices;
    std::unique_ptr<TApplication> App;
    int Paints1 = 0;
    // Whether the test gives the window-text and face colours instead of the system.
    bool SwapColours = true;

    void SetUp() override {
        gWindowText = clBlack;
        gFace = 0xF0F0F0;
        Platform = std::make_unique<TPlatform>("Velometra.exe");
        TServices services = WithReport(nullptr);
        if (SwapColours)
            services.SystemColors = SwappedColor;
        TestServices.emplace(services);
        App = std::make_unique<TApplication>("Velometra.exe");
        App->CreateForm(Form1);
        Form1->PaintBox1->SetOnPaint([this, inner = Form1->PaintBox1->OnPaint()](TObject* s) {
            ++Paints1;
            inner(s);
        });
        Form1->Show();
        TPlatform::ProcessEvents(200);
    }
    void TearDown() override {
        App.reset();
        TestServices.reset();
        Platform.reset();
    }

    // What a fresh paint of box draws, $00RRGGBB.
    static std::vector<std::uint32_t> Fresh(TPaintBox& box) {
        const raster::TPixelBuffer& paint = vcl::PaintWhole(box);
        std::vector<std::uint32_t> result;
        for (int y = 0; y < paint.Height; ++y)
            for (int x = 0; x < paint.Width; ++x)
                result.push_back(paint.At(x, y) & 0xFFFFFF);
        return result;
    }
    static std::uint32_t Rgb(TColor color) { return ColorToPixel(color) & 0xFFFFFF; }
    // One pixel of a panel as the window shows it, $00RRGGBB.
    static std::uint32_t OnScreenAt(const TPanel& panel, int x, int y) {
        HDC dc = GetDC(win32::Wnd(panel));
        const COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(win32::Wnd(panel), dc);
        return Rgb(static_cast<TColor>(c));
    }
};

// A repaint the system asks for is served once: the panel must not ask for its own exposed
// area again, which would repaint it for ever.
TEST_F(Win32RepaintTest, TheSystemsRepaintIsServedAndThenTheWindowRests) {
    struct TCase {
        const char* Label;
        UINT Flags;
    };
    for (const TCase& c : {TCase{"whole window", RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN},
                           TCase{"at once", RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW}}) {
        const int before = Paints1;
        RedrawWindow(win32::Wnd(*Form1), nullptr, nullptr, c.Flags);
        TPlatform::ProcessEvents(150);
        EXPECT_GT(Paints1, before) << c.Label << ": the repaint did not run the paint handler";
        const int served = Paints1;
        TPlatform::ProcessEvents(300);
        EXPECT_EQ(Paints1, served) << c.Label << ": the dial kept repainting with nothing asked";
    }
}

TEST_F(Win32RepaintTest, APropertyWrittenWhileStoppedShowsAfterTheSystemsRepaintAndNotBefore) {
    TPaintBox& dial = *Form1->PaintBox1;
    const auto before = OnScreen(dial);
    const int paints = Paints1;
    Form1->SetCurrentValue(70);
    TPlatform::ProcessEvents(100);
    EXPECT_EQ(OnScreen(dial), before) << "the value showed without a repaint";
    EXPECT_EQ(Paints1, paints);
    // What the system does when a window on top goes away.
    RedrawWindow(win32::Wnd(*Form1), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    TPlatform::ProcessEvents(100);
    EXPECT_GT(Paints1, paints);
    const auto after = OnScreen(dial);
    EXPECT_NE(after, before);
    EXPECT_EQ(after, Fresh(dial));
}

// The system repaints only a small part of the panel, away from a title written while the sweep
// is stopped: the paint runs OnPaint, and what changed outside the part asked for must still
// reach the screen, or the kept paint and the screen disagree until the next whole repaint.
TEST_F(Win32RepaintTest, ATitleWrittenWhileStoppedShowsAfterTheSystemRepaintsASmallPartAwayFromIt) {
    TPaintBox& dial = *Form1->PaintBox1;
    const auto before = OnScreen(dial);
    Form1->SetTitle(u"Giri al minuto");
    // The bottom-left corner of the dial: the title is drawn along its top.
    const RECT away{dial.Left() + 2, dial.Top() + dial.Height() - 12, dial.Left() + 12,
                    dial.Top() + dial.Height() - 2};
    RedrawWindow(win32::Wnd(*Form1->Panel1), &away, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    TPlatform::ProcessEvents(150);
    const auto after = OnScreen(dial);
    EXPECT_NE(after, before) << "the new title did not reach the screen";
    EXPECT_EQ(after, Fresh(dial)) << "the screen differs from a fresh paint";
    // A tick of the sweep then finds the screen as its kept paint says.
    {
        const TPaintBatch batch;
        Form1->Timer1Timer(Form1);
    }
    TPlatform::ProcessEvents(100);
    EXPECT_EQ(OnScreen(dial), Fresh(dial)) << "after a tick the screen differs from a fresh paint";
}

struct TColoursCase {
    const char* Name;
    TColor WindowText;
    TColor Face;
    std::optional<TColor> LabelInk; // nullopt: the labels stay black
};

class Win32SysColorChangeTest : public Win32RepaintTest,
                                public ::testing::WithParamInterface<TColoursCase> {};

TEST_P(Win32SysColorChangeTest, RepaintsTheLabelsInTheNewColourWithoutATick) {
    TPaintBox& dial = *Form1->PaintBox1;
    const auto before = OnScreen(dial);
    gWindowText = GetParam().WindowText;
    gFace = GetParam().Face;
    TPlatform::ProcessEvents(100);
    EXPECT_EQ(OnScreen(dial), before) << "repainted before the system said the colours changed";
    const int paints = Paints1;
    SendMessageW(win32::Wnd(*Form1), WM_SYSCOLORCHANGE, 0, 0);
    TPlatform::ProcessEvents(200);
    EXPECT_GT(Paints1, paints) << "the change did not run the paint handler";
    const auto after = OnScreen(dial);
    EXPECT_EQ(after, Fresh(dial));
    if (const auto ink = GetParam().LabelInk)
        EXPECT_GT(std::count(after.begin(), after.end(), Rgb(*ink)), 0) << "no label pixel inked";
    else
        EXPECT_EQ(after, before) << "the dial changed with black labels kept";
}

INSTANTIATE_TEST_SUITE_P(
    Colours, Win32SysColorChangeTest,
    ::testing::Values(TColoursCase{"LegibleDarkBlueText", 0x8B0000, 0xF0F0F0, TColor{0x8B0000}},
                      TColoursCase{"HighContrastWhiteOnBlack", clWhite, clBlack, std::nullopt}),
    [](const auto& row) { return std::string(row.param.Name); });

// The system's own change, as switching to a high-contrast scheme makes it: SetSysColors sets
// the colours, repaints every window and sends WM_SYSCOLORCHANGE to every top-level window; the
// program reads the colours from the system, not from the test. It is called in the program's
// own process because under Wine the colours a process sets stay that process's own.
class Win32SetSysColorsTest : public Win32RepaintTest {
  protected:
    static constexpr INT kElements[] = {COLOR_WINDOWTEXT, COLOR_BTNFACE};
    COLORREF Saved[2] = {};

    Win32SetSysColorsTest() { SwapColours = false; }
    void SetUp() override {
        for (std::size_t i = 0; i < std::size(kElements); ++i)
            Saved[i] = GetSysColor(kElements[i]);
        Win32RepaintTest::SetUp();
    }
    void TearDown() override {
        SetSysColors(static_cast<int>(std::size(kElements)), kElements, Saved);
        // Wine keeps colours set this way in a volatile key that outlives the process and
        // overrides the prefix's own colours for every later program while its server runs.
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER,
                          L"Software\\Wine\\Temporary System Parameters\\Control Panel\\Colors", 0,
                          KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
            RegDeleteValueW(key, L"WindowText");
            RegDeleteValueW(key, L"ButtonFace");
            RegCloseKey(key);
        }
        Win32RepaintTest::TearDown();
    }
};

TEST_F(Win32SetSysColorsTest, TheBroadcastRepaintsTheLabelsAndThePanelsInTheNewColours) {
    TPaintBox& dial = *Form1->PaintBox1;
    const auto before = OnScreen(dial);
    ASSERT_EQ(OnScreenAt(*Form1->Panel1, 3, 3), Rgb(static_cast<TColor>(Saved[1])));
    const int paints = Paints1;
    // A dark blue that stays legible on the white face, on black panels.
    const COLORREF colours[] = {RGB(0, 0, 0x8B), RGB(0, 0, 0)};
    ASSERT_TRUE(SetSysColors(static_cast<int>(std::size(kElements)), kElements, colours));
    TPlatform::ProcessEvents(200);
    EXPECT_GT(Paints1, paints) << "the broadcast did not run the paint handler";
    const auto after = OnScreen(dial);
    EXPECT_NE(after, before);
    EXPECT_EQ(after, Fresh(dial));
    EXPECT_GT(std::count(after.begin(), after.end(), 0x00008Bu), 0) << "no label pixel inked";
    EXPECT_EQ(OnScreenAt(*Form1->Panel1, 3, 3), 0u) << "the panel kept its old face";
}

} // namespace

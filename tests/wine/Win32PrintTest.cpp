// Prints of the panels (WM_PRINTCLIENT, which PrintWindow and capture tools send): every pixel
// of the panel as its window shows it, bevel, background and instruments alike; a print does
// not count as a paint of the screen, so the next tick still goes up at once.
#include "Win32Fixture.h"

#include "platform/Controls.h"
#include "platform/PaintQueue.h"
#include "platform/WholePaint.h"

#include <cstdint>
#include <vector>

using namespace vcl;
using velometra_test::DrawnPixels;
using velometra_test::HasUpdateArea;
using velometra_test::OnScreen;
using velometra_test::Pixels;
using velometra_test::Win32WindowTest;

namespace {

// What no paint draws: a pixel of it left in a print was never drawn.
constexpr COLORREF kSentinel = RGB(255, 0, 255);

// A window's client area copied into a 32-bit bitmap, $00RRGGBB: from its window (the screen),
// or printed into it (first filled with the sentinel).
class TClientPicture {
  public:
    enum class TSource { Screen, Print };
    TClientPicture(HWND wnd, TSource source) {
        RECT client{};
        GetClientRect(wnd, &client);
        Width = client.right;
        Height = client.bottom;
        Pixels = DrawnPixels(wnd, Width, Height, [&](HDC memory, HDC dc) {
            if (source == TSource::Screen) {
                BitBlt(memory, 0, 0, Width, Height, dc, 0, 0, SRCCOPY);
            } else {
                SetDCBrushColor(memory, kSentinel);
                FillRect(memory, &client, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
                SendMessageW(wnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
            }
        });
    }
    int Width = 0;
    int Height = 0;
    std::vector<std::uint32_t> Pixels;

    std::uint32_t At(int x, int y) const {
        return Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) +
                      static_cast<std::size_t>(x)];
    }
    int Count(std::uint32_t rgb) const {
        int n = 0;
        for (const std::uint32_t p : Pixels)
            n += p == rgb ? 1 : 0;
        return n;
    }
};

constexpr std::uint32_t Rgb(COLORREF c) {
    return (static_cast<std::uint32_t>(GetRValue(c)) << 16) |
           (static_cast<std::uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
}

class Win32PrintTest : public Win32WindowTest {
  protected:
    void SetUp() override { Start(); }
};

TEST_F(Win32PrintTest, APrintOfEachPanelIsWhatItsWindowShows) {
    Form1->ButtonContagiri->Click();
    Form1->Button2->Click();
    TPlatform::ProcessEvents(300);
    // Stopped, so that the screen and the print show the same state.
    Form1->ButtonContagiri->Click();
    Form1->Button3->Click(); // CHIUDI
    TPlatform::ProcessEvents(200);
    for (const TPanel* panel : {Form1->Panel1, Form1->Panel2}) {
        SCOPED_TRACE(panel == Form1->Panel1 ? "Panel1" : "Panel2");
        HWND wnd = win32::Wnd(*panel);
        const TClientPicture shown(wnd, TClientPicture::TSource::Screen);
        const TClientPicture printed(wnd, TClientPicture::TSource::Print);
        ASSERT_EQ(printed.Width, panel->Width());
        EXPECT_EQ(printed.Count(Rgb(kSentinel)), 0) << "pixels not printed";
        int wrong = 0;
        for (std::size_t i = 0; i < shown.Pixels.size(); ++i)
            wrong += printed.Pixels[i] != shown.Pixels[i] ? 1 : 0;
        EXPECT_EQ(wrong, 0) << "pixels printed otherwise than shown";
    }
}

// The print goes to its own DC: the panel's window is not invalidated, the tick after it puts
// its bands up at once, and the screen then shows what a fresh paint draws.
TEST_F(Win32PrintTest, APrintLeavesTheScreenAndTheNextTickAsTheyWere) {
    TPaintBox& tank = *Form1->PaintBox2;
    Form1->Button2->Click(); // RIEMPI
    TPlatform::ProcessEvents(200);
    const std::uint64_t paints = tank.InvalidateRequests();
    const TClientPicture printed(win32::Wnd(*Form1->Panel2), TClientPicture::TSource::Print);
    EXPECT_EQ(printed.Count(Rgb(kSentinel)), 0);
    EXPECT_FALSE(HasUpdateArea(*Form1->Panel2)) << "the print invalidated the window";
    EXPECT_EQ(tank.InvalidateRequests(), paints);
    const std::int32_t level = Form1->TankLevel();
    {
        const TPaintBatch batch;
        Form1->Timer2Timer(Form1);
    }
    ASSERT_EQ(Form1->TankLevel(), level + 1);
    EXPECT_FALSE(HasUpdateArea(*Form1->Panel2)) << "the tick after a print went through an "
                                                   "invalidation";
    EXPECT_EQ(OnScreen(tank), Pixels(vcl::PaintWhole(tank)));
}

// Between a rescale and the paint it asks for, the paint boxes have no kept paint of their new
// size: a print shows the panel's background there, not whatever the bitmap held.
TEST_F(Win32PrintTest, APrintBeforeTheFirstPaintAtANewSizeShowsTheBackground) {
    Form1->ScaleForPPI(144);
    TPaintBox& dial = *Form1->PaintBox1;
    ASSERT_TRUE(dial.NeedsPaint());
    const TClientPicture printed(win32::Wnd(*Form1->Panel1), TClientPicture::TSource::Print);
    ASSERT_EQ(printed.Width, Form1->Panel1->Width());
    EXPECT_EQ(printed.Count(Rgb(kSentinel)), 0);
    const std::uint32_t face = Rgb(static_cast<COLORREF>(ColorToRGB(Form1->Panel1->Color())));
    EXPECT_EQ(printed.At(dial.Left() + dial.Width() / 2, dial.Top() + dial.Height() / 2), face);
}

} // namespace

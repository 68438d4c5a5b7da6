// The window's layout on monitors of different DPIs: scaled once from its 96-DPI layout to the
// monitor it opens on, and once per DPI change to the size the window answers the system with.
// Wine has one DPI for every monitor, so the DPIs here come through the backend's DPI source.
#include "Win32Fixture.h"

#include <initializer_list>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using namespace vcl;
using velometra_test::Win32WindowTest;

namespace {

struct TOpening {
    UINT Primary;
    UINT Window;
    TRect Panel1;
    std::int32_t ClientWidth, ClientHeight;
};

void PrintTo(const TOpening& row, std::ostream* os) {
    *os << "primary " << row.Primary << ", window " << row.Window;
}

class Win32OpeningDpiTest : public Win32WindowTest,
                            public ::testing::WithParamInterface<TOpening> {};

TEST_P(Win32OpeningDpiTest, LayoutIsScaledOnceToTheWindowsMonitor) {
    const TOpening& row = GetParam();
    Start({[&](HWND) { return row.Window; }, [&] { return row.Primary; }});
    EXPECT_EQ(Form1->PixelsPerInch(), static_cast<std::int32_t>(row.Window));
    EXPECT_EQ(Form1->ClientWidth(), row.ClientWidth);
    EXPECT_EQ(Form1->ClientHeight(), row.ClientHeight);
    EXPECT_EQ(Form1->Panel1->BoundsRect(), row.Panel1);
    // The panel's own window has the same size.
    RECT panel{};
    GetClientRect(win32::Wnd(*Form1->Panel1), &panel);
    EXPECT_EQ(panel.right, row.Panel1.Width());
    EXPECT_EQ(panel.bottom, row.Panel1.Height());
}

// Each edge once through MulDiv from the 96-DPI layout (client 685 x 356, Panel1 at 8, 8,
// 213 x 273); through the primary's DPI first, 144 then 120 gave 857 x 445 and 267 x 342.
INSTANTIATE_TEST_SUITE_P(PrimaryAndWindow, Win32OpeningDpiTest,
                         ::testing::Values(TOpening{144, 120, TRect{10, 10, 276, 351}, 856, 445},
                                           TOpening{120, 144, TRect{12, 12, 332, 422}, 1028, 534},
                                           TOpening{96, 144, TRect{12, 12, 332, 422}, 1028, 534},
                                           TOpening{144, 96, TRect{8, 8, 221, 281}, 685, 356}),
                         [](const auto& row) {
                             return "Primary" + std::to_string(row.param.Primary) + "Window" +
                                    std::to_string(row.param.Window);
                         });

class Win32DpiChangeTest : public Win32WindowTest {
  protected:
    void SetUp() override {
        Start({[](HWND) { return 96U; }, [] { return 96U; }});
    }
    // The window rectangle whose client is width x height at dpi, as Windows itself frames it.
    static SIZE Framed(std::int32_t width, std::int32_t height, UINT dpi) {
        RECT rect{0, 0, width, height};
        EXPECT_NE(AdjustWindowRectExForDpi(
                      &rect, static_cast<DWORD>(GetWindowLongPtrW(FormWnd(), GWL_STYLE)), FALSE,
                      static_cast<DWORD>(GetWindowLongPtrW(FormWnd(), GWL_EXSTYLE)), dpi),
                  0);
        return SIZE{rect.right - rect.left, rect.bottom - rect.top};
    }
};

TEST_F(Win32DpiChangeTest, AnswersTheScaledSizeWithTheNewDpisFrameAroundTheScaledClient) {
    for (const UINT dpi : {120U, 144U, 192U}) {
        SIZE size{0, 0};
        EXPECT_NE(
            SendMessageW(FormWnd(), WM_GETDPISCALEDSIZE, dpi, reinterpret_cast<LPARAM>(&size)), 0)
            << dpi;
        const SIZE expected = Framed(MulDiv(685, static_cast<std::int32_t>(dpi), 96),
                                     MulDiv(356, static_cast<std::int32_t>(dpi), 96), dpi);
        EXPECT_EQ(size.cx, expected.cx) << dpi;
        EXPECT_EQ(size.cy, expected.cy) << dpi;
    }
}

// Counts the form's size changes while installed on this thread.
class TSizeChanges {
  public:
    TSizeChanges()
        : FHook(SetWindowsHookExW(WH_CALLWNDPROCRET, &TSizeChanges::Hook, nullptr,
                                  GetCurrentThreadId())) {
        gCount = 0;
    }
    ~TSizeChanges() { UnhookWindowsHookEx(FHook); }
    TSizeChanges(const TSizeChanges&) = delete;
    TSizeChanges& operator=(const TSizeChanges&) = delete;
    bool Installed() const { return FHook != nullptr; }
    int Count() const { return gCount; }

  private:
    HHOOK FHook;
    static inline int gCount = 0;
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
        const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
        if (code == HC_ACTION && call->message == WM_WINDOWPOSCHANGED &&
            call->hwnd == vcl::win32::Wnd(*Form1) &&
            (reinterpret_cast<const WINDOWPOS*>(call->lParam)->flags & SWP_NOSIZE) == 0)
            ++gCount;
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
};

TEST_F(Win32DpiChangeTest, ADpiChangeResizesTheWindowOnceToTheSuggestedRectangle) {
    SIZE size{0, 0};
    SendMessageW(FormWnd(), WM_GETDPISCALEDSIZE, 144, reinterpret_cast<LPARAM>(&size));
    const RECT suggested{40, 30, 40 + size.cx, 30 + size.cy};
    int changes = 0;
    {
        const TSizeChanges counted;
        ASSERT_TRUE(counted.Installed());
        SendMessageW(FormWnd(), WM_DPICHANGED, MAKEWPARAM(144, 144),
                     reinterpret_cast<LPARAM>(&suggested));
        changes = counted.Count();
    }
    EXPECT_EQ(changes, 1);
    RECT window{};
    GetWindowRect(FormWnd(), &window);
    EXPECT_EQ(window.right - window.left, size.cx);
    EXPECT_EQ(window.bottom - window.top, size.cy);
    // The layout's edges are scaled once from 96 DPI. The form's client is the one the window
    // has (Win32DpiSuggestionTest): 1028 x 534 on Windows, whose frame follows the DPI, and a
    // little more under Wine, which keeps the frame of the system's DPI.
    EXPECT_EQ(Form1->Panel1->BoundsRect(), (TRect{12, 12, 332, 422}));
}

// Counts WM_SETREDRAW, by window and by whether it stops or resumes drawing, while installed
// on this thread.
class TRedrawSwitches {
  public:
    TRedrawSwitches()
        : FHook(SetWindowsHookExW(WH_CALLWNDPROC, &TRedrawSwitches::Hook, nullptr,
                                  GetCurrentThreadId())) {
        gSwitches.clear();
    }
    ~TRedrawSwitches() { UnhookWindowsHookEx(FHook); }
    TRedrawSwitches(const TRedrawSwitches&) = delete;
    TRedrawSwitches& operator=(const TRedrawSwitches&) = delete;
    bool Installed() const { return FHook != nullptr; }
    // What wnd was told, in order: 0 stop, 1 resume.
    static std::string Of(HWND wnd) {
        std::string told;
        for (const auto& [target, on] : gSwitches)
            if (target == wnd)
                told += on ? '1' : '0';
        return told;
    }

  private:
    HHOOK FHook;
    static inline std::vector<std::pair<HWND, bool>> gSwitches;
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
        const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (code == HC_ACTION && call->message == WM_SETREDRAW)
            gSwitches.emplace_back(call->hwnd, call->wParam != FALSE);
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
};

// Drawing stops on the panels and buttons while the layout moves them, never on the window
// itself, which the system is moving to the other monitor.
TEST_F(Win32DpiChangeTest, ADpiChangeStopsDrawingOnTheChildrenOnly) {
    SIZE size{0, 0};
    SendMessageW(FormWnd(), WM_GETDPISCALEDSIZE, 144, reinterpret_cast<LPARAM>(&size));
    const RECT suggested{40, 30, 40 + size.cx, 30 + size.cy};
    const TRedrawSwitches switches;
    ASSERT_TRUE(switches.Installed());
    SendMessageW(FormWnd(), WM_DPICHANGED, MAKEWPARAM(144, 144),
                 reinterpret_cast<LPARAM>(&suggested));
    EXPECT_EQ(TRedrawSwitches::Of(FormWnd()), "");
    for (const TWinControl* child : std::initializer_list<const TWinControl*>{
             Form1->Panel1, Form1->Panel2, Form1->ButtonContagiri, Form1->Button2, Form1->Button3,
             Form1->Button4}) {
        EXPECT_EQ(TRedrawSwitches::Of(win32::Wnd(*child)), "01");
        EXPECT_NE(IsWindowVisible(win32::Wnd(*child)), 0) << "drawing did not resume";
    }
}

// Whatever rectangle the system suggests, the form's client is the one the window then has,
// and the next DPI change scales that: the answered one, one the user or the system widened
// (a snapped window), and a maximised window's.
struct TSuggestion {
    const char* Name;
    int Wider;
    bool Maximised;
};

class Win32DpiSuggestionTest : public Win32DpiChangeTest,
                               public ::testing::WithParamInterface<TSuggestion> {};

TEST_P(Win32DpiSuggestionTest, TheFormsClientIsTheOneTheWindowHasAfterTheChange) {
    const TSuggestion& row = GetParam();
    RECT suggested{};
    if (row.Maximised) {
        ShowWindow(FormWnd(), SW_MAXIMIZE);
        TPlatform::ProcessEvents(100);
        ASSERT_NE(IsZoomed(FormWnd()), 0);
        GetWindowRect(FormWnd(), &suggested);
    } else {
        SIZE size{0, 0};
        SendMessageW(FormWnd(), WM_GETDPISCALEDSIZE, 144, reinterpret_cast<LPARAM>(&size));
        suggested = RECT{40, 30, 40 + size.cx + row.Wider, 30 + size.cy};
    }
    SendMessageW(FormWnd(), WM_DPICHANGED, MAKEWPARAM(144, 144),
                 reinterpret_cast<LPARAM>(&suggested));
    RECT window{};
    GetWindowRect(FormWnd(), &window);
    EXPECT_EQ(window.right - window.left, suggested.right - suggested.left);
    EXPECT_EQ(window.bottom - window.top, suggested.bottom - suggested.top);
    RECT client{};
    GetClientRect(FormWnd(), &client);
    EXPECT_EQ(Form1->ClientWidth(), client.right);
    EXPECT_EQ(Form1->ClientHeight(), client.bottom);
    if (row.Maximised)
        return; // a maximised window is given its size on the next monitor
    SIZE next{0, 0};
    SendMessageW(FormWnd(), WM_GETDPISCALEDSIZE, 192, reinterpret_cast<LPARAM>(&next));
    const SIZE expected =
        Framed(MulDiv(client.right, 192, 144), MulDiv(client.bottom, 192, 144), 192);
    EXPECT_EQ(next.cx, expected.cx);
    EXPECT_EQ(next.cy, expected.cy);
}

INSTANTIATE_TEST_SUITE_P(Suggested, Win32DpiSuggestionTest,
                         ::testing::Values(TSuggestion{"AsAnswered", 0, false},
                                           TSuggestion{"FortyWider", 40, false},
                                           TSuggestion{"Maximised", 0, true}),
                         [](const auto& row) { return std::string(row.param.Name); });

// A window the user sized keeps its size across a DPI change: the answer is the client it has
// now, scaled, in the new DPI's frame, not the layout's size.
TEST_F(Win32DpiChangeTest, AnswersTheUsersClientScaledWithTheNewDpisFrame) {
    const SIZE sized = Framed(800, 500, 96);
    SetWindowPos(FormWnd(), nullptr, 0, 0, sized.cx, sized.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    TPlatform::ProcessEvents(50);
    RECT client{};
    GetClientRect(FormWnd(), &client);
    ASSERT_EQ(client.right, 800);
    ASSERT_EQ(client.bottom, 500);
    EXPECT_EQ(Form1->ClientWidth(), 800);
    EXPECT_EQ(Form1->ClientHeight(), 500);
    SIZE size{0, 0};
    EXPECT_NE(SendMessageW(FormWnd(), WM_GETDPISCALEDSIZE, 144, reinterpret_cast<LPARAM>(&size)),
              0);
    const SIZE expected = Framed(1200, 750, 144);
    EXPECT_EQ(size.cx, expected.cx);
    EXPECT_EQ(size.cy, expected.cy);
}

// A maximised window stays maximised through a DPI change, and the form has the client the
// system gave it, before and after.
TEST_F(Win32DpiChangeTest, AMaximisedWindowStaysMaximisedWithTheSystemsSize) {
    ShowWindow(FormWnd(), SW_MAXIMIZE);
    TPlatform::ProcessEvents(100);
    ASSERT_NE(IsZoomed(FormWnd()), 0);
    RECT client{};
    GetClientRect(FormWnd(), &client);
    EXPECT_EQ(Form1->ClientWidth(), client.right);
    EXPECT_EQ(Form1->ClientHeight(), client.bottom);
    RECT window{};
    GetWindowRect(FormWnd(), &window);
    // The system's rectangle for a maximised window is the one it fills on the new monitor.
    SendMessageW(FormWnd(), WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&window));
    TPlatform::ProcessEvents(100);
    EXPECT_NE(IsZoomed(FormWnd()), 0);
    EXPECT_EQ(Form1->PixelsPerInch(), 144);
    GetClientRect(FormWnd(), &client);
    EXPECT_EQ(Form1->ClientWidth(), client.right);
    EXPECT_EQ(Form1->ClientHeight(), client.bottom);
}

// The width of an icon's image; 0 without one.
int IconWidth(HICON icon) {
    ICONINFO info{};
    if (icon == nullptr || GetIconInfo(icon, &info) == 0)
        return 0;
    BITMAP bitmap{};
    GetObjectW(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return bitmap.bmWidth;
}

int WindowIconWidth(HWND wnd, WPARAM which) {
    return IconWidth(reinterpret_cast<HICON>(SendMessageW(wnd, WM_GETICON, which, 0)));
}

// The window's big and small icons are the sizes of its monitor's DPI, from the executable's
// own images (no stretching of one), and follow a DPI change; the class icons are the primary
// monitor's.
TEST_F(Win32WindowTest, TheIconsHaveTheSizesOfTheWindowsDpi) {
    Start({[](HWND) { return 144U; }, [] { return 120U; }});
    EXPECT_EQ(WindowIconWidth(FormWnd(), ICON_BIG), 48);
    EXPECT_EQ(WindowIconWidth(FormWnd(), ICON_SMALL), 24);
    EXPECT_EQ(IconWidth(reinterpret_cast<HICON>(GetClassLongPtrW(FormWnd(), GCLP_HICON))), 40);
    EXPECT_EQ(IconWidth(reinterpret_cast<HICON>(GetClassLongPtrW(FormWnd(), GCLP_HICONSM))), 20);

    SIZE size{0, 0};
    SendMessageW(FormWnd(), WM_GETDPISCALEDSIZE, 192, reinterpret_cast<LPARAM>(&size));
    const RECT suggested{0, 0, size.cx, size.cy};
    SendMessageW(FormWnd(), WM_DPICHANGED, MAKEWPARAM(192, 192),
                 reinterpret_cast<LPARAM>(&suggested));
    EXPECT_EQ(WindowIconWidth(FormWnd(), ICON_BIG), 64);
    EXPECT_EQ(WindowIconWidth(FormWnd(), ICON_SMALL), 32);
}

} // namespace

// What the files of the Win32 backend share. Private to the backend.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "platform/Backend.h"
#include "platform/Forms.h"
#include "platform/Timers.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vcl::win32 {

// A system window behind a windowed control. The control is found again from the window
// through GWLP_USERDATA.
class TWindowHandle : public INativeWindow {
  public:
    TWindowHandle(HWND wnd, TWinControl& control);
    ~TWindowHandle() override;
    HWND Wnd;

    void SetBounds(const TRect& bounds) override;
    void SetText(const String& text) override;
    void SetFont(const TFont& font) override;
    void Show(TShowState state) override;
    void Close() override;
    bool Visible() const override;
    void SetTabOrder(const std::vector<INativeWindow*>& order) override;
    bool Focused() const override;
    void SetFocus() override;
    void Invalidate(const TRect& rect) override;
    TPutUpOffer PutUpOffer() const override;
    bool PutUpBand(const raster::TPixelBuffer& pixels, TPoint origin) override;
    void CallLater(std::uint32_t milliseconds, std::function<void()> call) override;
    void CancelLater() override;
    void AccessibleChanged(const TPaintBox& box, std::size_t index, const TAccessibleState& before,
                           const TAccessibleState& now) override;
    // UI Automation was handed this window's providers: its changes are raised as events, and
    // the providers are let go when it goes.
    bool AutomationServed = false;

  private:
    std::function<void()> FLater;
    static void CALLBACK LaterTimer(HWND wnd, UINT message, UINT_PTR id, DWORD time);
    static void RunLater(HWND wnd);
    void Destroy();
};

// A top-level window: its bounds are a client size, and it follows its monitor's DPI.
class TFormHandle final : public TWindowHandle {
  public:
    using TWindowHandle::TWindowHandle;
    void SetBounds(const TRect& bounds) override;
    void FollowMonitor() override;
    // The form's control that last had the focus, given it back on activation.
    HWND LastFocus = nullptr;
    // While a DPI change rescales the layout: the window takes the system's one rectangle
    // afterwards instead of each size the layout passes through. Also while the window takes
    // a size the form asked for: that resize is not told back to the form.
    bool HoldSize = false;
};

// The DC PutUpBand holds for a round of paints: let go at the round's end, or before its
// window goes.
void ReleaseHeldDC();
void ForgetHeldDC(HWND wnd);

inline HWND Wnd(INativeWindow* handle) {
    auto* window = dynamic_cast<TWindowHandle*>(handle);
    return window != nullptr ? window->Wnd : nullptr;
}
inline HWND Wnd(const TWinControl& control) {
    return Wnd(control.Handle());
}
TWinControl* ControlOf(HWND wnd);

inline RECT ToRECT(const TRect& rect) {
    return {rect.Left, rect.Top, rect.Right, rect.Bottom};
}

inline TRect FromRECT(const RECT& rect) {
    return {rect.left, rect.top, rect.right, rect.bottom};
}

// char16_t and wchar_t are the same 16-bit code units on Windows.
inline const wchar_t* WideOf(const String& text) {
    return reinterpret_cast<const wchar_t*>(text.c_str());
}
inline String StringOf(const wchar_t* text) {
    return String(reinterpret_cast<const char16_t*>(text));
}

// Where the system calls into the program. No exception may unwind into the system from
// there: Sealed reports it through the program's error path and returns failed instead.
enum class TCallback { FormProc, PanelProc, AppProc, LaterTimer, Accessible, Destructor };
// A test's probe, run at the start of every sealed call; it may raise to stand for a fault.
void SetCallbackProbe(std::function<void(TCallback)> probe);
void ProbeCallback(TCallback place);
template <class R, class F> R Sealed(TCallback place, R failed, F&& call) noexcept {
    try {
        ProbeCallback(place);
        return call();
    } catch (...) {
        HandleCurrentException();
        return failed;
    }
}
template <class F> void Sealed(TCallback place, F&& call) noexcept {
    try {
        ProbeCallback(place);
        call();
    } catch (...) {
        HandleCurrentException();
    }
}

HINSTANCE Instance();
// The hidden window of the application: timers and deferred error reports arrive here.
HWND AppWindow();
void RegisterWindowClasses();
void UnregisterWindowClasses();
// The panels' window class and its window procedure.
inline constexpr wchar_t kPanelClass[] = L"VelometraPanel";
LRESULT CALLBACK PanelProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam);
// Fills rect with color through the DC's own brush.
void FillSolid(HDC dc, const RECT& rect, TColor color);
// Sets the part of pixels, placed at origin, inside rect into dc: for paints and put-ups alike.
bool CopyBand(HDC dc, const raster::TPixelBuffer& pixels, TPoint origin, const RECT& rect);
std::unique_ptr<INativeWindow> CreateFormWindow(TForm& form);
std::unique_ptr<INativeWindow> CreatePanelWindow(TPanel& panel, INativeWindow& parent);
std::unique_ptr<INativeWindow> CreateButtonWindow(TButton& button, INativeWindow& parent);
// How the launcher asked for the first window to be shown.
TShowState RequestedStartState();
// The message loop of the main form, until the program quits.
void RunMessageLoop();

// The face actually asked of GDI for name: the bundled Noto Sans stands in for a missing
// "Segoe UI".
String FaceFor(const String& name);
void SetSegoeSubstitute(const String& face);
// The face GDI actually selects when asked for face.
String SelectedFace(const String& face);
// One GDI font per face and height, kept for the program's life (there are few).
HFONT FontHandle(const TFont& font);
void ReleaseFonts();

// DPI functions that older systems lack, looked up once; fallbacks where absent.
UINT DpiForWindow(HWND wnd);
UINT DpiForPrimaryMonitor();
// Where the DPIs come from: the system's, or a test's (one DPI for all monitors is all Wine
// has). An empty member leaves that one to the system.
struct TDpiSource {
    std::function<UINT(HWND)> Window;
    std::function<UINT()> Primary;
};
void SetDpiSource(TDpiSource source);
// A system DLL's function, from System32 only; null where the system lacks it.
FARPROC SystemFunction(const wchar_t* module, const char* name);
// The program's big and small icons, loaded at the sizes the system uses at dpi.
struct TProgramIcons {
    HICON Big;
    HICON Small;
};
TProgramIcons ProgramIconsForDpi(UINT dpi);
// Gives a window the program's icons for dpi, destroying those it had; DropWindowIcons
// destroys them when the window goes.
void SetWindowIcons(HWND wnd, UINT dpi);
void DropWindowIcons(HWND wnd);
// Creates the first form's window ahead of its layout, hidden, and returns its DPI: the
// layout is scaled once, to the monitor the window opens on.
UINT PrepareFormWindow();
void DiscardPreparedFormWindow();
RECT WindowRectForClient(int width, int height, DWORD style, DWORD exStyle, UINT dpi);

// Timers on system timers of the application window (WM_TIMER), ticked by shared clocks.
class TWin32TimerService final : public ITimerService, private ISystemTimers {
  public:
    int Start(std::uint32_t interval, std::function<void()> onTick) override {
        return FTimers.Start(interval, std::move(onTick));
    }
    void Kill(int id) override { FTimers.Kill(id); }
    // A WM_TIMER of the system timer systemId reached the application window.
    void Dispatch(UINT_PTR systemId) { FTimers.Dispatch(systemId); }
    // The system timers that run, in order: one per interval once the first ticks have come.
    std::vector<UINT_PTR> SystemTimerIds() const { return FTimers.SystemTimerIds(); }

  private:
    UINT_PTR FNextSystemId = 0;
    // Last, so it is destroyed first, while its system timers can still be killed.
    TClockedTimers FTimers{*this};

    std::uintptr_t StartSystemTimer(std::uint32_t interval) override;
    void KillSystemTimer(std::uintptr_t id) override;
};
TWin32TimerService* ActiveTimers();
void SetActiveTimers(TWin32TimerService* timers);

// Message boxes. A report is posted to the application window and opened when the message
// loop reaches it, never inside the paint or tick that failed.
class TWin32ErrorReport final : public IErrorReport {
  public:
    void Show(const String& title, const String& text, std::function<void()> closed) override;
    void ShowFatal(const String& title, const String& text) override;
};
// The posted report, opened from the application window's procedure.
void OpenPostedReport(LPARAM lParam);

// GDI glyphs drawn into the canvas's pixel buffer through a scratch DIB section.
class TGdiTextRenderer final : public ITextRenderer {
  public:
    TGdiTextRenderer();
    ~TGdiTextRenderer() override;
    TGdiTextRenderer(const TGdiTextRenderer&) = delete;
    TGdiTextRenderer& operator=(const TGdiTextRenderer&) = delete;
    TPoint Extent(const TFont& font, const String& text) override;
    void Draw(const raster::TPixelBuffer& target, std::int32_t x, std::int32_t y, const TFont& font,
              const String& text) override;
    // The cell: Draw clips the glyphs to it.
    TRect InkBounds(const TFont& /*font*/, const String& /*text*/, TPoint extent) override {
        return {0, 0, extent.X, extent.Y};
    }
    // How many extents are kept; a font of another face or height has extents of its own.
    std::size_t KeptExtents() const { return FExtents.size(); }

  private:
    HDC FDC = nullptr;
    HBITMAP FBitmap = nullptr;
    HGDIOBJ FOldBitmap = nullptr;
    raster::TPixel* FBits = nullptr;
    int FWidth = 0;
    int FHeight = 0;
    HGDIOBJ FSelectedFont = nullptr;
    COLORREF FTextColor = CLR_INVALID;
    std::map<HFONT, int> FCellHeights;
    // The same labels are measured on every paint: their extents are kept, by face, height
    // and text, rather than asked of GDI each time.
    std::unordered_map<std::u16string, TPoint> FExtents;
    std::u16string FKey;
    void Reserve(int width, int height);
    int CellHeight(HFONT font);
    void Select(HFONT font);
};

// The system's colours, read once each and kept until the system says they changed.
TColor SystemColor(TSystemColor color);
void ForgetSystemColors();
// Where the colours come from: GetSysColor, or a test's stand-in (null: GetSysColor again).
void SetSystemColorSource(std::function<COLORREF(int)> source);

// Screen readers: the instruments inside a panel, answered on WM_GETOBJECT.
LRESULT AnswerGetObject(TPanel& panel, HWND wnd, WPARAM wParam, LPARAM lParam);

} // namespace vcl::win32

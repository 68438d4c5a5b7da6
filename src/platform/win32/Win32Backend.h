// What the files of the Win32 backend share. Private to the backend.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "platform/Forms.h"
#include "platform/Graphics.h"
#include "platform/Timers.h"

#include <functional>
#include <map>
#include <utility>

namespace vcl::win32 {

// A system window behind a windowed control. The control is found again from the window
// through GWLP_USERDATA.
class TWindowHandle final : public TNativeHandle {
  public:
    explicit TWindowHandle(HWND wnd) : Wnd(wnd) {}
    ~TWindowHandle() override;
    HWND Wnd;
    // The form's control that last had the focus, given it back on activation.
    HWND LastFocus = nullptr;
    bool EverFocused = false;
};

inline HWND Wnd(TNativeHandle* handle) {
    auto* window = dynamic_cast<TWindowHandle*>(handle);
    return window != nullptr ? window->Wnd : nullptr;
}
inline HWND Wnd(const TWinControl& control) {
    return Wnd(control.Handle());
}
TWinControl* ControlOf(HWND wnd);

// char16_t and wchar_t are the same 16-bit code units on Windows.
inline const wchar_t* WideOf(const String& text) {
    return reinterpret_cast<const wchar_t*>(text.c_str());
}
inline String StringOf(const wchar_t* text) {
    return String(reinterpret_cast<const char16_t*>(text));
}

HINSTANCE Instance();
// The hidden window of the application: timers and deferred error reports arrive here.
HWND AppWindow();
void RegisterWindowClasses();
void UnregisterWindowClasses();

// The face actually asked of GDI for name: the bundled Noto Sans stands in for a missing
// "Segoe UI".
String FaceFor(const String& name);
void SetSegoeSubstitute(const String& face);
// One GDI font per face and height, kept for the program's life (there are few).
HFONT FontHandle(const TFont& font);
void ReleaseFonts();

// DPI functions that older systems lack, looked up once; fallbacks where absent.
UINT DpiForWindow(HWND wnd);
UINT DpiForPrimaryMonitor();
RECT WindowRectForClient(int width, int height, DWORD style, DWORD exStyle, UINT dpi);

class TWin32TimerService final : public ITimerService {
  public:
    ~TWin32TimerService() override;
    int Start(std::uint32_t interval, std::function<void()> onTick) override;
    void Kill(int id) override;
    // A WM_TIMER for id reached the application window.
    void Dispatch(UINT_PTR id);

  private:
    std::map<UINT_PTR, std::function<void()>> FTimers;
    UINT_PTR FNext = 0;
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
void OpenPostedReport(LPARAM request);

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

  private:
    HDC FDC = nullptr;
    HBITMAP FBitmap = nullptr;
    HGDIOBJ FOldBitmap = nullptr;
    raster::TPixel* FBits = nullptr;
    int FWidth = 0;
    int FHeight = 0;
    std::map<HFONT, int> FCellHeights;
    void Reserve(int width, int height);
    int CellHeight(HFONT font);
};

TColor SystemColor(int index);

// Screen readers: the instruments inside a panel, answered on WM_GETOBJECT.
LRESULT AnswerGetObject(TPanel& panel, HWND wnd, WPARAM wParam, LPARAM lParam);
void AccessibleStateMayHaveChanged(TPanel& panel);
void ReleaseAccessible(TPanel& panel);

} // namespace vcl::win32

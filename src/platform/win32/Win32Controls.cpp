// The push buttons' windows, and how the launcher asked for the first window to be shown.
#include "platform/SysUtils.h"
#include "platform/win32/Win32Backend.h"

#include <memory>

namespace vcl::win32 {

namespace {

int gNextControlId = 100;

} // namespace

std::unique_ptr<INativeWindow> CreateButtonWindow(TButton& button, INativeWindow& parent) {
    const TRect b = button.BoundsRect();
    const auto id = static_cast<UINT_PTR>(gNextControlId++);
    HWND wnd = CreateWindowExW(
        0, L"BUTTON", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, b.Left, b.Top,
        b.Width(), b.Height(), Wnd(&parent), reinterpret_cast<HMENU>(id), Instance(), nullptr);
    if (wnd == nullptr)
        throw EOutOfResources(u"Error creating window");
    return std::make_unique<TWindowHandle>(wnd, button);
}

// A shortcut set to open maximised, or a start minimised in the background.
TShowState RequestedStartState() {
    STARTUPINFOW info{};
    info.cb = sizeof info;
    GetStartupInfoW(&info);
    if ((info.dwFlags & STARTF_USESHOWWINDOW) != 0) {
        if (info.wShowWindow == SW_SHOWMAXIMIZED)
            return TShowState::Maximized;
        if (info.wShowWindow == SW_SHOWMINNOACTIVE)
            return TShowState::MinimizedWithoutActivation;
    }
    return TShowState::Normal;
}

} // namespace vcl::win32

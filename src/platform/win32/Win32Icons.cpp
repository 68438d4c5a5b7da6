// The program's icon on its windows, at the size each DPI asks for: the executable's icon
// holds every size from 16 to 256 pixels, and the system picks from them rather than
// stretching one.
#include "platform/win32/Win32Backend.h"

namespace vcl::win32 {

namespace {

using TMetricsForDpi = int(WINAPI*)(int, UINT);
using TLoadIconWithScaleDown = HRESULT(WINAPI*)(HINSTANCE, PCWSTR, int, int, HICON*);

// A system metric at dpi; before Windows 10 1607, the system DPI's, scaled.
int MetricForDpi(int index, UINT dpi) {
    static const auto metric = reinterpret_cast<TMetricsForDpi>(
        reinterpret_cast<void*>(SystemFunction(L"user32.dll", "GetSystemMetricsForDpi")));
    if (metric != nullptr)
        return metric(index, dpi);
    auto* const screen = GetDC(nullptr);
    const int systemDpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen != nullptr)
        ReleaseDC(nullptr, screen);
    return MulDiv(GetSystemMetrics(index), static_cast<int>(dpi), systemDpi > 0 ? systemDpi : 96);
}

// The icon at size x size pixels: the nearest larger image scaled down, as the shell does
// (LoadIconWithScaleDown), where the common controls have it; otherwise the loader's pick.
HICON LoadProgramIcon(int size) {
    static const auto scaleDown = reinterpret_cast<TLoadIconWithScaleDown>(
        reinterpret_cast<void*>(SystemFunction(L"comctl32.dll", "LoadIconWithScaleDown")));
    HICON icon = nullptr;
    if (scaleDown != nullptr && SUCCEEDED(scaleDown(Instance(), L"MAINICON", size, size, &icon)))
        return icon;
    return static_cast<HICON>(
        LoadImageW(Instance(), L"MAINICON", IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
}

void ReplaceIcon(HWND wnd, WPARAM which, HICON icon) {
    if (auto* old = reinterpret_cast<HICON>(
            SendMessageW(wnd, WM_SETICON, which, reinterpret_cast<LPARAM>(icon))))
        DestroyIcon(old);
}

} // namespace

TProgramIcons ProgramIconsForDpi(UINT dpi) {
    return TProgramIcons{LoadProgramIcon(MetricForDpi(SM_CXICON, dpi)),
                         LoadProgramIcon(MetricForDpi(SM_CXSMICON, dpi))};
}

void SetWindowIcons(HWND wnd, UINT dpi) {
    const TProgramIcons icons = ProgramIconsForDpi(dpi);
    ReplaceIcon(wnd, ICON_BIG, icons.Big);
    ReplaceIcon(wnd, ICON_SMALL, icons.Small);
}

void DropWindowIcons(HWND wnd) {
    ReplaceIcon(wnd, ICON_BIG, nullptr);
    ReplaceIcon(wnd, ICON_SMALL, nullptr);
}

} // namespace vcl::win32

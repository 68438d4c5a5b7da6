// Finds the running program's main window from another process, for the helpers that send it
// what the system would.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cwchar>

namespace velometra_helper {

// The top-level window whose caption starts as the program's does; null when there is none.
inline HWND FindProgramWindow() {
    HWND found = nullptr;
    EnumWindows(
        [](HWND wnd, LPARAM data) -> BOOL {
            wchar_t title[128] = {};
            GetWindowTextW(wnd, title, 128);
            if (std::wcsncmp(title, L"DIDATTICA PER LE SCUOLE", 23) != 0)
                return TRUE;
            *reinterpret_cast<HWND*>(data) = wnd;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// The same, waiting up to ten seconds: a program that has just started may not have its
// window yet.
inline HWND WaitForProgramWindow() {
    HWND wnd = nullptr;
    for (int attempt = 0; attempt < 100 && wnd == nullptr; ++attempt) {
        wnd = FindProgramWindow();
        if (wnd == nullptr)
            Sleep(100);
    }
    return wnd;
}

} // namespace velometra_helper

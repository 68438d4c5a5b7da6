// Switches the system colours as a change to a high-contrast scheme does, while programs run:
// SetSysColors broadcasts WM_SYSCOLORCHANGE to every top-level window.
//   velometra_sys_colors high     window text white, window and button faces black
//   velometra_sys_colors default  the colours Wine starts with
// Exit code 0 once the colours are set.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    const bool high = argc == 2 && std::strcmp(argv[1], "high") == 0;
    if (argc != 2 || (!high && std::strcmp(argv[1], "default") != 0)) {
        std::fprintf(stderr, "usage: %s high|default\n", argv[0]);
        return 2;
    }
    const INT elements[] = {COLOR_WINDOWTEXT, COLOR_WINDOW, COLOR_BTNFACE, COLOR_BTNTEXT};
    const COLORREF highColours[] = {RGB(255, 255, 255), RGB(0, 0, 0), RGB(0, 0, 0),
                                    RGB(255, 255, 255)};
    const COLORREF defaultColours[] = {RGB(0, 0, 0), RGB(255, 255, 255), RGB(240, 240, 240),
                                       RGB(0, 0, 0)};
    if (!SetSysColors(4, elements, high ? highColours : defaultColours)) {
        std::fprintf(stderr, "SetSysColors failed: %lu\n", GetLastError());
        return 1;
    }
    return 0;
}

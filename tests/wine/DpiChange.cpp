// Sends Velometra's window the DPI-change notification that Windows sends when a window moves
// to a monitor of another DPI, with a suggested rectangle, as Wine never does by itself.
//   velometra_dpi_change DPI LEFT TOP CLIENTWIDTH CLIENTHEIGHT
// The suggested rectangle is the window rectangle, at LEFT, TOP, whose client area is
// CLIENTWIDTH x CLIENTHEIGHT inside the window's frame. Exit code 0 once the window has handled the
// notification, 3 when the rectangle does not fit the screen as Wine knows it.
#include "ProgramWindow.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s DPI LEFT TOP CLIENTWIDTH CLIENTHEIGHT\n", argv[0]);
        return 2;
    }
    const int dpi = std::atoi(argv[1]);
    const int left = std::atoi(argv[2]);
    const int top = std::atoi(argv[3]);
    RECT rect{0, 0, std::atoi(argv[4]), std::atoi(argv[5])};

    HWND wnd = velometra_helper::WaitForProgramWindow();
    if (wnd == nullptr) {
        std::fprintf(stderr, "no Velometra window\n");
        return 1;
    }
    // The frame around the client area as the window has it now: Wine keeps a window's
    // frame at the system's DPI, so the frame for the new DPI would not match what it draws.
    RECT window{};
    RECT client{};
    GetWindowRect(wnd, &window);
    GetClientRect(wnd, &client);
    const LONG frameWidth = (window.right - window.left) - client.right;
    const LONG frameHeight = (window.bottom - window.top) - client.bottom;
    rect.right += frameWidth;
    rect.bottom += frameHeight;
    const RECT suggested{left, top, left + rect.right - rect.left, top + rect.bottom - rect.top};

    // Wine draws a window only inside the screen it knows, and a prefix whose server outlives
    // one X server keeps that server's screen size for the next one. A rectangle reaching past
    // it would leave part of the window undrawn whatever the program does: refuse it, saying so.
    const DPI_AWARENESS_CONTEXT previous =
        SetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    const RECT screen{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                      GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                      GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    SetThreadDpiAwarenessContext(previous);
    if (suggested.left < screen.left || suggested.top < screen.top ||
        suggested.right > screen.right || suggested.bottom > screen.bottom) {
        std::fprintf(stderr,
                     "the suggested rectangle (%ld,%ld)-(%ld,%ld) goes past the screen Wine knows "
                     "(%ld,%ld)-(%ld,%ld)\n",
                     suggested.left, suggested.top, suggested.right, suggested.bottom, screen.left,
                     screen.top, screen.right, screen.bottom);
        return 3;
    }

    // The rectangle travels by address, so it has to live in the window's own process.
    DWORD pid = 0;
    GetWindowThreadProcessId(wnd, &pid);
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, pid);
    if (process == nullptr) {
        std::fprintf(stderr, "cannot open the program's process\n");
        return 1;
    }
    void* remote = VirtualAllocEx(process, nullptr, sizeof suggested, MEM_COMMIT | MEM_RESERVE,
                                  PAGE_READWRITE);
    int code = 1;
    if (remote != nullptr &&
        WriteProcessMemory(process, remote, &suggested, sizeof suggested, nullptr)) {
        DWORD_PTR result = 0;
        if (SendMessageTimeoutW(wnd, WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                                reinterpret_cast<LPARAM>(remote), SMTO_ABORTIFHUNG, 10000,
                                &result) != 0)
            code = 0;
    }
    if (code != 0)
        std::fprintf(stderr, "the notification did not reach the window\n");
    if (remote != nullptr)
        VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    CloseHandle(process);
    return code;
}

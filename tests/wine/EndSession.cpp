// Asks Velometra's window whether the session may end and then tells it whether it does, as
// Windows does at a logoff and the Restart Manager does when an installer closes a program:
//   velometra_end_session ENDS closeapp|logoff
// ENDS is 1 when the session ends, 0 when it goes on after all; closeapp sends
// ENDSESSION_CLOSEAPP, logoff no flag. Exit code 0 once both messages were handled, 4 when the
// window refused to let the session end.
#include "ProgramWindow.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 3 ||
        (std::strcmp(argv[2], "closeapp") != 0 && std::strcmp(argv[2], "logoff") != 0)) {
        std::fprintf(stderr, "usage: %s 0|1 closeapp|logoff\n", argv[0]);
        return 2;
    }
    const WPARAM ends = std::strcmp(argv[1], "0") != 0 ? TRUE : FALSE;
    const LPARAM reason = std::strcmp(argv[2], "closeapp") == 0 ? ENDSESSION_CLOSEAPP : 0;
    HWND wnd = velometra_helper::WaitForProgramWindow();
    if (wnd == nullptr) {
        std::fprintf(stderr, "no Velometra window\n");
        return 1;
    }
    DWORD_PTR answer = 0;
    if (SendMessageTimeoutW(wnd, WM_QUERYENDSESSION, 0, reason, SMTO_ABORTIFHUNG, 10000, &answer) ==
        0) {
        std::fprintf(stderr, "the question did not reach the window\n");
        return 1;
    }
    if (answer == FALSE) {
        std::fprintf(stderr, "the window refused to let the session end\n");
        return 4;
    }
    DWORD_PTR result = 0;
    if (SendMessageTimeoutW(wnd, WM_ENDSESSION, ends, reason, SMTO_ABORTIFHUNG, 10000, &result) ==
        0) {
        std::fprintf(stderr, "the end of the session did not reach the window\n");
        return 1;
    }
    return 0;
}

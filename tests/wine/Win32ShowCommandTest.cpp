// The show command a launcher passes (a shortcut's "Run: Maximised", a start in the background)
// decides how Velometra.exe first appears: maximised, minimised without activation, or normal
// for every other command, whatever the system does with the launcher's STARTUPINFO.
#include <windows.h>

#include <gtest/gtest.h>

#include <cwchar>
#include <ostream>
#include <string>

namespace {

// Each parameter row starts the built program as a separate process with one show command in its
// STARTUPINFO, then polls the desktop's top-level windows until that process's form is visible.
// The form's placement, zoomed and iconic state are compared with the row's expected state. A
// posted WM_CLOSE then ends the program, whose exit code must be 0.
enum class TState { Normal, Maximized, Minimized };

struct TLaunch {
    const char* Name;
    WORD ShowCommand;
    TState Expected;
};

void PrintTo(const TLaunch& launch, std::ostream* os) {
    *os << launch.Name;
}

// The program beside this suite's folder: build-windows/Velometra.exe.
std::wstring ProgramExe() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring exe = path;
    // The first erase drops the file name and the second the suite's folder but keeps the
    // backslash: C:\b\tests\suite.exe becomes C:\b\tests, then C:\b\.
    exe.erase(exe.find_last_of(L'\\'));
    exe.erase(exe.find_last_of(L'\\') + 1);
    return exe + L"Velometra.exe";
}

// Passed through EnumWindows' LPARAM: the process to look for goes in, and the window comes back,
// still null when none matched.
struct TFind {
    DWORD Process;
    HWND Found;
};

HWND ProgramWindow(DWORD process) {
    TFind find{process, nullptr};
    EnumWindows(
        [](HWND wnd, LPARAM data) -> BOOL {
            auto* f = reinterpret_cast<TFind*>(data);
            DWORD pid = 0;
            GetWindowThreadProcessId(wnd, &pid);
            wchar_t title[64] = {};
            GetWindowTextW(wnd, title, 64);
            // The title's first 23 characters are compared, so text after them does not matter;
            // the process's other top-level windows are passed over. TRUE continues the
            // enumeration, FALSE ends it.
            if (pid != f->Process || std::wcsncmp(title, L"DIDATTICA PER LE SCUOLE", 23) != 0)
                return TRUE;
            f->Found = wnd;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&find));
    return find.Found;
}

class Win32ShowCommandTest : public ::testing::TestWithParam<TLaunch> {};

TEST_P(Win32ShowCommandTest, TheWindowOpensInTheRequestedState) {
    const TLaunch& launch = GetParam();
    std::wstring exe = ProgramExe();
    ASSERT_NE(GetFileAttributesW(exe.c_str()), INVALID_FILE_ATTRIBUTES) << "no Velometra.exe";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // Without this flag Windows ignores wShowWindow.
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = launch.ShowCommand;
    PROCESS_INFORMATION process{};
    ASSERT_NE(CreateProcessW(exe.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &startup, &process),
              0);

    // The window, once it is shown and has settled.
    HWND wnd = nullptr;
    // Up to 200 tries 50 ms apart, about 10 s. A minimised window still counts as visible, so the
    // minimised row ends the loop too.
    for (int attempt = 0; attempt < 200; ++attempt) {
        wnd = ProgramWindow(process.dwProcessId);
        if (wnd != nullptr && IsWindowVisible(wnd) != 0)
            break;
        Sleep(50);
    }
    Sleep(300);
    ASSERT_NE(wnd, nullptr) << "no window";
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    GetWindowPlacement(wnd, &placement);
    EXPECT_NE(IsWindowVisible(wnd), 0);
    switch (launch.Expected) {
    case TState::Maximized:
        EXPECT_EQ(placement.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
        EXPECT_NE(IsZoomed(wnd), 0);
        break;
    case TState::Minimized:
        // The placement gives the window's state rather than the command that led to it, so
        // SW_SHOWMINNOACTIVE reads back as SW_SHOWMINIMIZED.
        EXPECT_EQ(placement.showCmd, static_cast<UINT>(SW_SHOWMINIMIZED));
        EXPECT_NE(IsIconic(wnd), 0);
        EXPECT_NE(GetForegroundWindow(), wnd) << "activated";
        break;
    case TState::Normal:
        EXPECT_EQ(placement.showCmd, static_cast<UINT>(SW_SHOWNORMAL));
        EXPECT_EQ(IsZoomed(wnd), 0);
        EXPECT_EQ(IsIconic(wnd), 0);
        break;
    }

    PostMessageW(wnd, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 15000), WAIT_OBJECT_0);
    // Starts at 1 so that a failed query cannot pass for a normal exit.
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    EXPECT_EQ(code, 0U);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

// Of the minimising commands, SW_SHOWMINNOACTIVE alone expects a minimised window; even SW_HIDE
// must end in a visible, normal one.
INSTANTIATE_TEST_SUITE_P(
    Commands, Win32ShowCommandTest,
    ::testing::Values(TLaunch{"ShowMaximized", SW_SHOWMAXIMIZED, TState::Maximized},
                      TLaunch{"ShowMinNoActive", SW_SHOWMINNOACTIVE, TState::Minimized},
                      TLaunch{"ShowNormal", SW_SHOWNORMAL, TState::Normal},
                      TLaunch{"ShowDefault", SW_SHOWDEFAULT, TState::Normal},
                      TLaunch{"Hide", SW_HIDE, TState::Normal},
                      TLaunch{"ShowMinimized", SW_SHOWMINIMIZED, TState::Normal},
                      TLaunch{"Minimize", SW_MINIMIZE, TState::Normal},
                      TLaunch{"ShowNoActivate", SW_SHOWNOACTIVATE, TState::Normal}),
    [](const auto& row) { return std::string(row.param.Name); });

} // namespace

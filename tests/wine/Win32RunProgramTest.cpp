// The program's whole run on Windows: the exit code after a normal end and after an error that
// escapes start-up, whose last-chance report names the executable it came from.
#include "platform/Platform.h"
#include "platform/SysUtils.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cwchar>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>

using namespace vcl;

namespace {

// Watches this process for the last-chance report, keeps its text and closes it as a person
// would with OK; gives up after ten seconds so a missing report cannot hang the suite.
class TReportCloser {
  public:
    TReportCloser() : FThread([this] { Watch(); }) {}
    ~TReportCloser() {
        FStop = true;
        FThread.join();
    }
    TReportCloser(const TReportCloser&) = delete;
    TReportCloser& operator=(const TReportCloser&) = delete;
    // Once the run has returned: the report's text, empty when none was shown.
    const std::wstring& Text() const { return FText; }

  private:
    std::atomic<bool> FStop{false};
    std::wstring FText;
    std::thread FThread;

    void Watch() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!FStop && std::chrono::steady_clock::now() < deadline) {
            HWND box = FindWindowW(L"#32770", L"Application Error");
            DWORD pid = 0;
            if (box != nullptr && GetWindowThreadProcessId(box, &pid) != 0 &&
                pid == GetCurrentProcessId()) {
                wchar_t text[1024] = {};
                GetDlgItemTextW(box, 0xFFFF, text, 1024); // the message box's text
                FText = text;
                PostMessageW(box, WM_COMMAND, IDOK, 0);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
};

struct TRun {
    const char* Name;
    std::function<void()> Body;
    int Code;
    const wchar_t* Report; // what the report says, or nullptr when there is none
    bool Located = false;  // the report gives where the error was raised
};

void PrintTo(const TRun& run, std::ostream* os) {
    *os << run.Name;
}

class Win32RunProgramTest : public ::testing::TestWithParam<TRun> {};

TEST_P(Win32RunProgramTest, ExitCodeAndLastChanceReport) {
    const TRun& run = GetParam();
    int code = -1;
    std::wstring report;
    {
        TReportCloser closer;
        code = RunProgram("not-this-name", run.Body);
        // The report, if any, was closed before the run could return.
        report = closer.Text();
    }
    EXPECT_EQ(code, run.Code);
    EXPECT_EQ(Application, nullptr) << "the application object outlived the run";
    if (run.Report == nullptr) {
        EXPECT_TRUE(report.empty()) << "unexpected report";
    } else {
        EXPECT_NE(report.find(run.Report), std::wstring::npos);
        // The module is the executable itself, whatever the program was started as, and the
        // address an offset within it, the same from run to run whatever ASLR does.
        const std::wstring at = L" in module velometra_win32_tests.exe at ";
        const auto where = report.find(at);
        ASSERT_NE(where, std::wstring::npos) << "no module named";
        const unsigned long long offset =
            std::wcstoull(report.c_str() + where + at.size(), nullptr, 16);
        const auto* image = reinterpret_cast<const unsigned char*>(GetModuleHandleW(nullptr));
        const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
        const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(image + dos->e_lfanew);
        if (run.Located) {
            EXPECT_GT(offset, 0ULL);
        }
        EXPECT_LT(offset, nt->OptionalHeader.SizeOfImage);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, Win32RunProgramTest,
    ::testing::Values(TRun{"NormalEnd", [] {}, 0, nullptr},
                      TRun{"EscapedError",
                           [] { throw EOutOfResources(u"Not enough timers available"); }, 1,
                           L"Exception EOutOfResources", true},
                      TRun{"EscapedLibraryError",
                           [] { throw std::runtime_error("the layout is missing"); }, 1,
                           L"\r\nthe layout is missing.\r\n"}),
    [](const auto& row) { return std::string(row.param.Name); });

// Once the program runs, DLLs come from System32 alone: a DLL beside the executable is not
// loaded by its bare name, though it loads when named in full.
TEST(Win32DllSearchTest, ADllBesideTheExecutableIsNotFoundByName) {
    std::wstring beside(MAX_PATH, L'\0');
    beside.resize(GetModuleFileNameW(nullptr, beside.data(), MAX_PATH));
    beside.resize(beside.rfind(L'\\') + 1);
    beside += L"velometra_probe.dll";
    ASSERT_NE(GetFileAttributesW(beside.c_str()), INVALID_FILE_ATTRIBUTES)
        << "velometra_probe.dll is built beside the suite";
    ASSERT_EQ(GetModuleHandleW(L"velometra_probe.dll"), nullptr);
    HMODULE byName = nullptr;
    EXPECT_EQ(RunProgram("not-this-name", [&] { byName = LoadLibraryW(L"velometra_probe.dll"); }),
              0);
    EXPECT_EQ(byName, nullptr) << "loaded from beside the executable";
    if (byName != nullptr)
        FreeLibrary(byName);
    HMODULE byPath = LoadLibraryW(beside.c_str());
    EXPECT_NE(byPath, nullptr) << GetLastError();
    if (byPath != nullptr)
        FreeLibrary(byPath);
}

TEST(Win32ProgramPathTest, IsTheExecutablesOwnFullPathWhateverArgv0Says) {
    for (const char* argv0 : {static_cast<const char*>(nullptr), "", "C:\\elsewhere\\other.exe"}) {
        const std::string path = ProgramPath(argv0);
        ASSERT_GT(path.size(), 3U);
        EXPECT_EQ(path.substr(1, 2), ":\\") << path;
        EXPECT_NE(path.rfind("\\velometra_win32_tests.exe"), std::string::npos) << path;
    }
}

} // namespace

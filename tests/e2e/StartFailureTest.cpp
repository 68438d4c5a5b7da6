// The real executable started where it cannot open a window: one line on standard error
// saying why, and exit code 1, never an abort.
#include "TestNames.h"
#include "XSession.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <ostream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

using testing_support::PrintTo;
using testing_support::TRowNames;

struct TOutcome {
    bool Exited = false; // ended by itself, not by a signal or our time-out
    int Code = -1;
    std::string Errors;
};

// Runs the executable with the environment changed as given ("NAME=value" sets, "NAME"
// alone unsets) and collects its standard error until it ends.
TOutcome RunProgram(const std::vector<std::string>& environment) {
    int errors[2];
    if (pipe(errors) != 0)
        return {};
    const std::string exe = e2e::ExecutablePath();
    const pid_t pid = fork();
    if (pid == 0) {
        close(errors[0]);
        dup2(errors[1], 2);
        for (const std::string& change : environment) {
            const auto eq = change.find('=');
            if (eq == std::string::npos)
                unsetenv(change.c_str());
            else
                setenv(change.substr(0, eq).c_str(), change.substr(eq + 1).c_str(), 1);
        }
        execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(errors[1]);
    fcntl(errors[0], F_SETFL, O_NONBLOCK);
    TOutcome outcome;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    int status = 0;
    pid_t done = 0;
    char buffer[4096];
    while ((done = waitpid(pid, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < deadline) {
        for (ssize_t n; (n = read(errors[0], buffer, sizeof buffer)) > 0;)
            outcome.Errors.append(buffer, static_cast<std::size_t>(n));
        std::this_thread::sleep_for(10ms);
    }
    if (done == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    } else {
        outcome.Exited = WIFEXITED(status);
        outcome.Code = outcome.Exited ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    for (ssize_t n; (n = read(errors[0], buffer, sizeof buffer)) > 0;)
        outcome.Errors.append(buffer, static_cast<std::size_t>(n));
    close(errors[0]);
    return outcome;
}

struct TStartCase {
    const char* Name;
    std::vector<std::string> Environment;
    std::string Line;  // standard error, which is this one line
    bool Whole = true; // false: the line only starts so (the rest depends on the machine)
};

class StartFailureTest : public ::testing::TestWithParam<TStartCase> {};

TEST_P(StartFailureTest, OneLineOnStandardErrorAndExitCodeOne) {
    const TStartCase& c = GetParam();
    const TOutcome outcome = RunProgram(c.Environment);
    ASSERT_TRUE(outcome.Exited) << "ended by signal or time-out, code " << outcome.Code
                                << "; stderr: " << outcome.Errors;
    EXPECT_EQ(outcome.Code, 1);
    ASSERT_FALSE(outcome.Errors.empty());
    EXPECT_EQ(outcome.Errors.find('\n'), outcome.Errors.size() - 1) << outcome.Errors;
    if (c.Whole) {
        EXPECT_EQ(outcome.Errors, c.Line + "\n");
    } else {
        EXPECT_EQ(outcome.Errors.rfind(c.Line, 0), 0u) << outcome.Errors;
    }
}

// Every case clears what would let the toolkit find a display by another road.
const std::vector<std::string> kClean = {"WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"};

std::vector<std::string> With(std::vector<std::string> changes) {
    std::vector<std::string> all = kClean;
    all.insert(all.end(), changes.begin(), changes.end());
    return all;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartFailureTest,
    ::testing::Values(
        TStartCase{"NoDisplaySet", With({"DISPLAY"}),
                   "Velometra: cannot start: no display could be opened (DISPLAY is not set)"},
        TStartCase{"DisplayWithNoServer", With({"DISPLAY=:4711"}),
                   "Velometra: cannot start: no display could be opened (display \":4711\")"},
        TStartCase{"UnknownPlatformPlugin", With({"DISPLAY", "QT_QPA_PLATFORM=nosuchplatform"}),
                   "Velometra: cannot start: the platform plugin \"nosuchplatform\" was not "
                   "found (available: ",
                   false},
        // Loads, but the frame buffer it is told to use is not there.
        TStartCase{"PlatformWithoutScreen",
                   With({"DISPLAY", "QT_QPA_PLATFORM=linuxfb:fb=/nonexistent/fb0"}),
                   "Velometra: cannot start: the platform \"linuxfb\" has no screen"}),
    TRowNames());

} // namespace

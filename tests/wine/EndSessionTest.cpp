// The Windows program under Wine at the end of a session: asked whether the session may end, it
// agrees; told that it goes on after all, it keeps running; told that it ends, whether by an
// installer's Restart Manager or a logoff, it closes with exit code 0.
#include "XSession.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

using namespace e2e;
using namespace std::chrono_literals;

namespace {

struct TReason {
    const char* Name;
    const char* Argument; // the helper's name for lParam
};

class EndSessionTest : public ::testing::TestWithParam<TReason> {};

// The program runs at this DPI; the helper goes into the same prefix.
constexpr int kDpi = 96;

// Runs the helper in the program's prefix, on the program's display: its exit code.
int SendEndSession(const TXServer& server, bool ends, const TReason& reason) {
    const std::string command = "DISPLAY=" + server.Name() + " '" +
                                std::getenv("VELOMETRA_LAUNCHER") + "' '" +
                                std::getenv("VELOMETRA_END_SESSION") + "' " + std::to_string(kDpi) +
                                " " + (ends ? "1" : "0") + " " + reason.Argument;
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_P(EndSessionTest, GoesOnWhenTheSessionDoesAndClosesWithZeroWhenItEnds) {
    const TReason reason = GetParam();
    ASSERT_NE(std::getenv("VELOMETRA_LAUNCHER"), nullptr);
    ASSERT_NE(std::getenv("VELOMETRA_END_SESSION"), nullptr);
    TXServer server;
    TProgram program(server, ExecutablePath(), kDpi);
    auto window = TWindow::Find(server, "DIDATTICA PER LE SCUOLE", 15s);
    ASSERT_TRUE(window) << program.ErrorOutput();

    // Another program refused, or the user cancelled: the session goes on, and so does this one.
    ASSERT_EQ(SendEndSession(server, false, reason), 0) << program.ErrorOutput();
    EXPECT_FALSE(program.WaitExit(ExitLimit()).has_value())
        << "the program ended though the session goes on";
    EXPECT_TRUE(TWindow::Find(server, "DIDATTICA PER LE SCUOLE", 1s));

    ASSERT_EQ(SendEndSession(server, true, reason), 0) << program.ErrorOutput();
    const auto code = program.WaitExit(ExitLimit());
    ASSERT_TRUE(code.has_value()) << "the program is still running after the session ended";
    EXPECT_EQ(*code, 0) << program.ErrorOutput();
}

INSTANTIATE_TEST_SUITE_P(Reasons, EndSessionTest,
                         ::testing::Values(TReason{"RestartManager", "closeapp"},
                                           TReason{"Logoff", "logoff"}),
                         [](const auto& row) { return std::string(row.param.Name); });

} // namespace

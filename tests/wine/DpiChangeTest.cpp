// The Windows program under Wine, moved to a monitor of another DPI while it runs: it takes
// the layout of the new DPI (edges scaled with MulDiv) at the place the system suggests.
#include "WindowLayout.h"
#include "XSession.h"

#include <gtest/gtest.h>

#include <chrono>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

using namespace e2e;
using namespace std::chrono_literals;

namespace {

struct TChange {
    const char* Name;
    int From;
    int To;
    int Left;
    int Top;
};

class DpiChangeTest : public ::testing::TestWithParam<TChange> {};

// Runs the notifying helper in the program's prefix, on the program's display.
int SendDpiChange(const TXServer& server, const TChange& change, int clientWidth,
                  int clientHeight) {
    const std::string command =
        "DISPLAY=" + server.Name() + " '" + std::getenv("VELOMETRA_LAUNCHER") + "' '" +
        std::getenv("VELOMETRA_DPI_CHANGER") + "' " + std::to_string(change.From) + " " +
        std::to_string(change.To) + " " + std::to_string(change.Left) + " " +
        std::to_string(change.Top) + " " + std::to_string(clientWidth) + " " +
        std::to_string(clientHeight);
    return std::system(command.c_str());
}

TEST_P(DpiChangeTest, TakesTheNewLayoutAtTheSuggestedPlace) {
    const TChange change = GetParam();
    ASSERT_NE(std::getenv("VELOMETRA_LAUNCHER"), nullptr);
    ASSERT_NE(std::getenv("VELOMETRA_DPI_CHANGER"), nullptr);
    TXServer server;
    TProgram program(server, ExecutablePath(), change.From);
    auto window = TWindow::Find(server, "DIDATTICA PER LE SCUOLE", 15s);
    ASSERT_TRUE(window) << program.ErrorOutput();
    ASSERT_EQ(window->Width(), ScaleFrom96(685, change.From));
    std::this_thread::sleep_for(700ms);

    const TScaled s{change.To};
    ASSERT_EQ(SendDpiChange(server, change, s(685), s(356)), 0);
    // The repaint after the change: on a loaded machine it can take a while, so wait until
    // the window has its new size.
    const auto settled = [&] { return window->Width() == s(685) && window->Height() == s(356); };
    for (auto deadline = std::chrono::steady_clock::now() + 10s;
         !settled() && std::chrono::steady_clock::now() < deadline;)
        std::this_thread::sleep_for(100ms);
    std::this_thread::sleep_for(700ms); // and its repaint

    EXPECT_EQ(window->Width(), s(685));
    EXPECT_EQ(window->Height(), s(356));
    // The X window is the client area: it lies inside the suggested window rectangle, below
    // its caption and inside its frame.
    EXPECT_GE(window->RootX(), change.Left);
    EXPECT_LT(window->RootX(), change.Left + 24);
    EXPECT_GE(window->RootY(), change.Top);
    EXPECT_LT(window->RootY(), change.Top + 80);

    const TPicture picture = window->Grab();
    ExpectBevelledPanels(picture, s);
    const std::uint32_t face = picture.At(2, 2);
    // Right of the panels and buttons there is only the window face, to the window's edge.
    EXPECT_EQ(picture.Count(s(669), 0, picture.Width, picture.Height,
                            [&](std::uint32_t c) { return c != face; }),
              0);
    // The dial was drawn again at the new size: its needle lies inside the scaled surface.
    const TSurfaceBox dial = DialSurface(s);
    const int dialRight = dial.Left + dial.Width;
    EXPECT_GT(picture.Count(dial.Left, dial.Top, dialRight, dial.Top + dial.Height, IsRed), 0);
    EXPECT_EQ(picture.Count(dialRight, 0, picture.Width, picture.Height, IsRed), 0);
    if (HasFailure())
        picture.Save(ArtifactPath(std::string("DpiChangeTest.") + change.Name));

    window->RequestClose();
    const auto code = program.WaitExit(ExitLimit());
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0);
}

INSTANTIATE_TEST_SUITE_P(Moves, DpiChangeTest,
                         ::testing::Values(TChange{"From96To144", 96, 144, 300, 200},
                                           TChange{"From144To96", 144, 96, 40, 30}),
                         [](const auto& row) { return std::string(row.param.Name); });

} // namespace

// The floor of the running-cost figures is the peer window with its ticks painting nothing. It
// must show the peer's first picture, so that it is the same window, and then keep its
// instruments as they are while its timers run, so that it costs what the timers cost; the
// peer itself must keep repainting on its ticks.
//   velometra_floor_check [PEER_EXE]
// PEER_EXE defaults to the plain-Qt peer. For the GDI peer under Wine, set VELOMETRA_LAUNCHER
// and VELOMETRA_WINE_PREFIXES as the Wine tests do and give the .exe.
#include "../tests/e2e/WindowLayout.h"
#include "Running.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

using namespace e2e;
using namespace bench;
using namespace std::chrono_literals;

namespace {

std::string gPeerExe = PEER_EXE;

// What one start of a peer showed.
struct TShown {
    TPicture First;    // complete and settled, before any click
    TPicture Animated; // a second after starting both animations
};

TShown Show(bool floor, int dpi) {
    TShown shown;
    TXServer server;
    PointerAway(server);
    TProgram program(server, gPeerExe, dpi, FloorEnvironment(floor));
    TFirstPicture first;
    const auto window =
        WaitForPicture(server, program, dpi, std::chrono::steady_clock::now(), first);
    if (!window || first.Picture.Width == 0)
        return shown;
    // Under Wine a window's first complete picture may still move into place.
    std::this_thread::sleep_for(1s);
    shown.First = window->Grab();
    const TScaled s{dpi};
    window->Click(MiddleX(s, kStartButton), MiddleY(s, kStartButton));
    window->Click(MiddleX(s, kRiempiButton), MiddleY(s, kRiempiButton));
    PointerAway(server);
    std::this_thread::sleep_for(1s);
    shown.Animated = window->Grab();
    window->RequestClose();
    program.WaitExit(std::getenv("VELOMETRA_LAUNCHER") != nullptr ? 5s : 2s);
    return shown;
}

class PeerFloor : public testing::TestWithParam<int> {};

TEST_P(PeerFloor, ShowsThePeersPictureAndKeepsItWhileTheTimersRun) {
    const int dpi = GetParam();
    const TScaled s{dpi};
    const TShown peer = Show(false, dpi);
    const TShown floor = Show(true, dpi);
    ASSERT_GT(peer.First.Width, 0) << "the peer's window never showed both instruments";
    ASSERT_GT(floor.First.Width, 0) << "the floor's window never showed both instruments";
    ASSERT_EQ(floor.First.Width, peer.First.Width);
    ASSERT_EQ(floor.First.Height, peer.First.Height);
    for (const auto& [name, box] :
         {std::pair{"dial", DialSurface(s)}, std::pair{"tank", TankSurface(s)}}) {
        EXPECT_TRUE(SameIn(floor.First, peer.First, box))
            << "the floor's first " << name << " is not the peer's";
        EXPECT_FALSE(SameIn(peer.First, peer.Animated, box))
            << "the peer's " << name << " did not move with its timer running";
        EXPECT_TRUE(SameIn(floor.First, floor.Animated, box))
            << "the floor's " << name << " was repainted on a tick";
    }
    if (HasFailure()) {
        const std::string dpiName = std::to_string(dpi) + "dpi";
        SaveShot(peer.Animated, "peer_floor_peer_" + dpiName);
        SaveShot(floor.Animated, "peer_floor_floor_" + dpiName);
    }
}

INSTANTIATE_TEST_SUITE_P(Dpis, PeerFloor, testing::Values(96, 144),
                         [](const testing::TestParamInfo<int>& dpi) {
                             return std::to_string(dpi.param) + "dpi";
                         });

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (argc > 1)
        gPeerExe = argv[1];
    return RUN_ALL_TESTS();
}

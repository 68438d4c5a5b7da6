// The real program left running with both animations: memory must settle, no error report
// may appear, and the window must still answer at the end.
#include "XSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

using namespace e2e;
using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

// Growth allowed after warm-up. Steady state allocates nothing per tick, so this only
// absorbs allocator noise; a leak of 64 bytes per paint (40 paints a second) would pass it
// within the measured three and a half minutes.
constexpr long kGrowthBoundKiB = 512;

// The warm-up fills the tank (800 ticks, 40 s) and drains it again, so every text the run
// shows has been laid out and drawn twice before memory is measured: the text engine keeps
// a prepared layout for each text drawn more than once, up to a fixed number of them.
constexpr seconds kFill = 42s;

TEST(SoakTest, BothAnimationsForMinutesWithoutGrowthOrErrors) {
    const char* configured = std::getenv("VELOMETRA_SOAK_SECONDS");
    const seconds total =
        std::max<seconds>(seconds(configured != nullptr ? std::atoi(configured) : 300), 3 * kFill);
    const seconds warmUp = 2 * kFill + 5s;

    TXServer server;
    TProgram program(server, ExecutablePath(), 0);
    const auto window = TWindow::Find(server, "DIDATTICA", 15s);
    ASSERT_TRUE(window) << program.ErrorOutput();
    std::this_thread::sleep_for(300ms);
    window->Click(74, 324);  // Start Simulazione
    window->Click(384, 305); // RIEMPI

    const auto started = steady_clock::now();
    std::this_thread::sleep_for(kFill);
    window->Click(609, 305); // SVUOTA
    std::this_thread::sleep_for(kFill);
    window->Click(384, 305); // RIEMPI again: the measured part fills and then holds
    std::this_thread::sleep_for(warmUp - 2 * kFill);
    ASSERT_EQ(TWindow::CountTopLevel(server), 1) << "an error report opened";
    const long baseline = program.ResidentKiB();
    long peak = baseline;
    while (steady_clock::now() - started < total) {
        std::this_thread::sleep_for(5s);
        ASSERT_TRUE(program.Running());
        peak = std::max(peak, program.ResidentKiB());
        ASSERT_EQ(TWindow::CountTopLevel(server), 1) << "an error report opened";
    }
    std::printf("resident memory: %ld KiB after warm-up, peak %ld KiB over %lld s\n", baseline,
                peak, static_cast<long long>(total.count()));
    EXPECT_LE(peak - baseline, kGrowthBoundKiB);
    EXPECT_EQ(program.ErrorOutput().find("Velometra:"), std::string::npos) << program.ErrorOutput();

    // Still answering: CHIUDI stops the tank and it stays still.
    window->Click(495, 305);
    std::this_thread::sleep_for(300ms);
    const TPicture held = window->Grab();
    std::this_thread::sleep_for(700ms);
    const TPicture later = window->Grab();
    EXPECT_EQ(held.Count(252, 16, 633, 269, IsBlue), later.Count(252, 16, 633, 269, IsBlue));
    window->RequestClose();
    EXPECT_EQ(program.WaitExit(2s), 0);
}

} // namespace

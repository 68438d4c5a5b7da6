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

bool IsBlue(std::uint32_t c) {
    return c == 0x0000FF;
}

// Growth allowed after warm-up. Steady state allocates nothing per tick, so this only
// absorbs allocator noise; a leak of 64 bytes per paint (40 paints a second) would pass it
// within the first four minutes.
constexpr long kGrowthBoundKiB = 512;

TEST(SoakTest, BothAnimationsForMinutesWithoutGrowthOrErrors) {
    const char* configured = std::getenv("VELOMETRA_SOAK_SECONDS");
    const seconds total(configured != nullptr ? std::atoi(configured) : 300);
    // The tank is full after 40 s of filling; every text the run will show exists by then.
    const seconds warmUp = std::min<seconds>(60s, total / 4);

    TXServer server;
    TProgram program(server, ExecutablePath(), 0);
    const auto window = TWindow::Find(server, "DIDATTICA", 15s);
    ASSERT_TRUE(window) << program.ErrorOutput();
    std::this_thread::sleep_for(300ms);
    window->Click(74, 324);  // Start Simulazione
    window->Click(384, 305); // RIEMPI

    const auto started = steady_clock::now();
    std::this_thread::sleep_for(warmUp);
    const long baseline = program.ResidentKiB();
    long peak = baseline;
    bool drained = false;
    while (steady_clock::now() - started < total) {
        std::this_thread::sleep_for(5s);
        ASSERT_TRUE(program.Running());
        peak = std::max(peak, program.ResidentKiB());
        // Halfway, empty the tank, so the drain and its texts run too.
        if (!drained && steady_clock::now() - started > warmUp + (total - warmUp) / 2) {
            window->Click(609, 305); // SVUOTA
            drained = true;
        }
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

// What the running program costs: CPU per second of wall time with the tank idle-ticking and
// with both animations running, resident memory, and the time from process start to the
// first complete paint of both surfaces. The same is measured for the plain-Qt peer window
// in the same run, at 96 and 144 DPI. Everything is read from outside the process.
#include "../tests/e2e/XSession.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>

using namespace e2e;
using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

struct TFigures {
    double FirstPaintMs = -1;
    double IdlePercent = -1;
    double AnimatedPercent = -1;
    long ResidentKiB = -1;
};

double CpuPercent(const TProgram& program, seconds span) {
    const double before = program.CpuSeconds();
    std::this_thread::sleep_for(span);
    return (program.CpuSeconds() - before) / static_cast<double>(span.count()) * 100.0;
}

TFigures Measure(const std::string& exe, int dpi, seconds span) {
    TFigures f;
    TXServer server;
    const auto started = steady_clock::now();
    TProgram program(server, exe, dpi);
    const auto window = TWindow::Find(server, "DIDATTICA", 20s);
    if (!window)
        return f;
    // Both surfaces are complete once the needle is red on the dial and the tank's outline
    // and scale are black on the tank.
    const int dialLeft = ScaleFrom96(8, dpi), dialRight = ScaleFrom96(221, dpi);
    const int tankLeft = ScaleFrom96(246, dpi), tankRight = ScaleFrom96(669, dpi);
    const int bottom = ScaleFrom96(281, dpi);
    while (steady_clock::now() - started < 20s) {
        const TPicture p = window->Grab();
        if (p.Width > 0 && p.Count(dialLeft, 0, dialRight, bottom, IsRed) > 10 &&
            p.Count(tankLeft, 0, tankRight, bottom, IsBlack) > ScaleFrom96(400, dpi)) {
            f.FirstPaintMs = duration<double, std::milli>(steady_clock::now() - started).count();
            break;
        }
        std::this_thread::sleep_for(2ms);
    }
    std::this_thread::sleep_for(1s);
    f.IdlePercent = CpuPercent(program, span);
    window->Click(ScaleFrom96(16 + 58, dpi), ScaleFrom96(306 + 18, dpi));  // Start Simulazione
    window->Click(ScaleFrom96(336 + 48, dpi), ScaleFrom96(287 + 18, dpi)); // RIEMPI
    std::this_thread::sleep_for(1s);
    f.AnimatedPercent = CpuPercent(program, span);
    f.ResidentKiB = program.ResidentKiB();
    const TPicture p = window->Grab();
    if (p.Count(tankLeft, 0, tankRight, bottom, IsBlue) == 0)
        std::fprintf(stderr, "warning: the tank did not fill; the clicks may have missed\n");
    window->RequestClose();
    program.WaitExit(2s);
    return f;
}

} // namespace

int main(int argc, char** argv) {
    const seconds span(argc > 1 ? std::stoi(argv[1]) : 10);
    std::printf("\nRunning cost, measured from outside over %lld s per figure (Xvfb, no window "
                "manager):\n",
                static_cast<long long>(span.count()));
    std::printf("  %-10s %4s  %14s  %12s  %14s  %10s\n", "program", "DPI", "first paint ms",
                "idle %core", "animated %core", "RSS MiB");
    for (const int dpi : {96, 144}) {
        const TFigures ours = Measure(ExecutablePath(), dpi, span);
        const TFigures peer = Measure(PEER_EXE, dpi, span);
        for (const auto& [name, f] : {std::pair{"Velometra", ours}, std::pair{"peer", peer}}) {
            std::printf("  %-10s %4d  %14.0f  %12.2f  %14.2f  %10.1f\n", name, dpi, f.FirstPaintMs,
                        f.IdlePercent, f.AnimatedPercent,
                        static_cast<double>(f.ResidentKiB) / 1024.0);
        }
        std::printf("  %-10s %4d  %14.2f  %12.2f  %14.2f  %10.2f\n", "ratio", dpi,
                    ours.FirstPaintMs / peer.FirstPaintMs, ours.IdlePercent / peer.IdlePercent,
                    ours.AnimatedPercent / peer.AnimatedPercent,
                    static_cast<double>(ours.ResidentKiB) / static_cast<double>(peer.ResidentKiB));
    }
    return 0;
}

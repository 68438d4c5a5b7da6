// What the running program costs: CPU per second of wall time with the tank idle-ticking and
// with both animations running, resident memory, and the time from process start to the
// first complete paint of both surfaces. The same is measured for a peer window in the same
// run, at 96 and 144 DPI. Everything is read from outside the process.
//   velometra_runtime_bench [SECONDS]
//       the Linux program beside the plain-Qt peer
//   velometra_runtime_bench --wine EXE PEER_EXE PREFIXES [SECONDS]
//       the Windows program under Wine beside the plain-GDI peer, in the throwaway prefixes
//       PREFIXES/96 and PREFIXES/144 (tests/wine/wine-prefix.sh); CPU is given for the
//       Windows process alone, with the prefix's Wine server, and with the X server too
#include "../tests/e2e/XSession.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace e2e;
using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

// CPU shares of one span, in per cent of a core.
struct TCpu {
    double Program = -1;
    double WithWineServer = -1; // the program and its prefix's Wine server
    double WithXServer = -1;    // and the X server as well
};

struct TFigures {
    TPicture Start; // the window once both surfaces are complete, before any click
    double FirstPaintMs = -1;
    TCpu Idle;
    TCpu Animated;
    long ResidentKiB = -1;
};

std::string ReadFile(const std::string& path) {
    std::ifstream file(path);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The first process for which match(pid, comm) holds.
template <class Match> pid_t FindProcess(Match match) {
    pid_t found = -1;
    if (DIR* proc = opendir("/proc")) {
        while (const dirent* entry = readdir(proc)) {
            const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
            if (pid <= 0)
                continue;
            std::string comm = ReadFile("/proc/" + std::to_string(pid) + "/comm");
            if (!comm.empty() && comm.back() == '\n')
                comm.pop_back();
            if (match(pid, comm)) {
                found = pid;
                break;
            }
        }
        closedir(proc);
    }
    return found;
}

// The Xvfb this process started: TXServer runs it as a child.
pid_t XServerPid() {
    const std::string self = std::to_string(getpid());
    return FindProcess([&](pid_t pid, const std::string& comm) {
        if (comm != "Xvfb")
            return false;
        const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
        std::istringstream fields(stat.substr(stat.rfind(')') + 2));
        std::string state, parent;
        fields >> state >> parent;
        return parent == self;
    });
}

// The Wine server of a prefix: the one whose environment names it.
pid_t WineServerPid(const std::string& prefix) {
    const std::string wanted = "WINEPREFIX=" + prefix;
    return FindProcess([&](pid_t pid, const std::string& comm) {
        if (comm.rfind("wineserver", 0) != 0)
            return false;
        const std::string environment = ReadFile("/proc/" + std::to_string(pid) + "/environ");
        std::size_t start = 0;
        while (start < environment.size()) {
            const std::size_t end = environment.find('\0', start);
            if (environment.compare(start, end - start, wanted) == 0)
                return true;
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        return false;
    });
}

// Puts the pointer in the screen's far corner, off the window. A pointer resting on the window
// costs something of its own: over a button, Wine polls where it is to track the hover, many
// times a second, in every program alike.
void PointerAway(const TXServer& server) {
    Display* display = server.Connection();
    XTestFakeMotionEvent(display, -1, DisplayWidth(display, 0) - 1, DisplayHeight(display, 0) - 1,
                         CurrentTime);
    XSync(display, False);
}

TCpu Cpu(pid_t program, pid_t wineServer, pid_t xServer, seconds span) {
    const double p0 = CpuSecondsOf(program);
    const double w0 = CpuSecondsOf(wineServer);
    const double x0 = CpuSecondsOf(xServer);
    std::this_thread::sleep_for(span);
    const double s = static_cast<double>(span.count()) / 100.0;
    TCpu cpu;
    cpu.Program = (CpuSecondsOf(program) - p0) / s;
    const double wine = wineServer > 0 ? (CpuSecondsOf(wineServer) - w0) / s : 0.0;
    cpu.WithWineServer = cpu.Program + wine;
    cpu.WithXServer = cpu.WithWineServer + (CpuSecondsOf(xServer) - x0) / s;
    return cpu;
}

// wineServerPrefix: the prefix whose Wine server is counted with the program, empty on Linux.
TFigures Measure(const std::string& exe, int dpi, seconds span,
                 const std::string& wineServerPrefix = {}) {
    TFigures f;
    TXServer server;
    const pid_t xServer = XServerPid();
    const auto started = steady_clock::now();
    TProgram program(server, exe, dpi);
    const auto window = TWindow::Find(server, "DIDATTICA", 30s);
    if (!window) {
        std::fprintf(stderr, "warning: no window from %s at %d DPI: %s\n", exe.c_str(), dpi,
                     program.ErrorOutput().c_str());
        return f;
    }
    // Both surfaces are complete once the needle is red on the dial and the tank's outline
    // and scale are black on the tank.
    const int dialLeft = ScaleFrom96(8, dpi), dialRight = ScaleFrom96(221, dpi);
    const int tankLeft = ScaleFrom96(246, dpi), tankRight = ScaleFrom96(669, dpi);
    const int bottom = ScaleFrom96(281, dpi);
    while (steady_clock::now() - started < 30s) {
        const TPicture p = window->Grab();
        if (p.Width > 0 && p.Count(dialLeft, 0, dialRight, bottom, IsRed) > 10 &&
            p.Count(tankLeft, 0, tankRight, bottom, IsBlack) > ScaleFrom96(400, dpi)) {
            f.FirstPaintMs = duration<double, std::milli>(steady_clock::now() - started).count();
            break;
        }
        std::this_thread::sleep_for(2ms);
    }
    f.Start = window->Grab();
    const pid_t wineServer = wineServerPrefix.empty() ? -1 : WineServerPid(wineServerPrefix);
    if (!wineServerPrefix.empty() && wineServer <= 0)
        std::fprintf(stderr, "warning: no Wine server found for %s\n", wineServerPrefix.c_str());
    PointerAway(server);
    std::this_thread::sleep_for(1s);
    f.Idle = Cpu(program.Pid(), wineServer, xServer, span);
    window->Click(ScaleFrom96(16 + 58, dpi), ScaleFrom96(306 + 18, dpi));  // Start Simulazione
    window->Click(ScaleFrom96(336 + 48, dpi), ScaleFrom96(287 + 18, dpi)); // RIEMPI
    PointerAway(server);
    std::this_thread::sleep_for(1s);
    f.Animated = Cpu(program.Pid(), wineServer, xServer, span);
    f.ResidentKiB = program.ResidentKiB();
    const TPicture p = window->Grab();
    if (p.Count(tankLeft, 0, tankRight, bottom, IsBlue) == 0)
        std::fprintf(stderr, "warning: the tank did not fill; the clicks may have missed\n");
    window->RequestClose();
    program.WaitExit(wineServerPrefix.empty() ? 2s : 5s);
    return f;
}

// How many pixels of the two instruments differ between the program's window and the peer's,
// both at start: the dial at 0, the tank empty. The paint boxes' places come from the layout.
int DifferingPixels(const TPicture& ours, const TPicture& peer, int dpi) {
    if (ours.Width != peer.Width || ours.Height != peer.Height || ours.Width == 0)
        return -1;
    const TScaled s{dpi};
    const int top = s(8) + s(8), bottom = s(8) + s(261);
    int differing = 0;
    for (const auto& [left, right] :
         {std::pair{s(8) + s(8), s(8) + s(201)}, std::pair{s(246) + s(6), s(246) + s(387)}}) {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                differing += ours.At(x, y) != peer.At(x, y) ? 1 : 0;
    }
    return differing;
}

void PrintPictureDifference(const TFigures& ours, const TFigures& peer, int dpi) {
    std::printf("  %-10s %4d  the instruments at start differ from the peer's in %d pixels\n",
                "pictures", dpi, DifferingPixels(ours.Start, peer.Start, dpi));
}

double Ratio(double ours, double peer) {
    return peer > 0 ? ours / peer : NAN;
}

double MiB(long kib) {
    return static_cast<double>(kib) / 1024.0;
}

void Linux(seconds span) {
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
                        f.Idle.Program, f.Animated.Program, MiB(f.ResidentKiB));
        }
        std::printf(
            "  %-10s %4d  %14.2f  %12.2f  %14.2f  %10.2f\n", "ratio", dpi,
            Ratio(ours.FirstPaintMs, peer.FirstPaintMs),
            Ratio(ours.Idle.Program, peer.Idle.Program),
            Ratio(ours.Animated.Program, peer.Animated.Program),
            Ratio(static_cast<double>(ours.ResidentKiB), static_cast<double>(peer.ResidentKiB)));
        PrintPictureDifference(ours, peer, dpi);
    }
}

// A prefix's first program takes seconds longer to show its window than any later one: one
// start of each beforehand keeps that out of the first-paint figures.
void WarmUp(const std::string& exe, int dpi) {
    TXServer server;
    TProgram program(server, exe, dpi);
    if (const auto window = TWindow::Find(server, "DIDATTICA", 60s))
        window->RequestClose();
    program.WaitExit(5s);
}

void Wine(const std::string& exe, const std::string& peerExe, const std::string& prefixes,
          seconds span) {
    // The Wine tests' launcher runs an executable in the prefix of the DPI it is given.
    setenv("VELOMETRA_LAUNCHER", WINE_RUN, 1);
    setenv("VELOMETRA_WINE_PREFIXES", prefixes.c_str(), 1);
    std::printf("\nUnder Wine, the Windows program beside the plain-GDI peer, over %lld s per "
                "figure\n(%%core of the .exe alone / with the Wine server / with the X server "
                "too):\n",
                static_cast<long long>(span.count()));
    std::printf("  %-13s %4s  %11s  %-20s  %-20s  %7s\n", "program", "DPI", "first paint",
                "idle %core", "animated %core", "RSS");
    const auto row = [](const char* name, int dpi, const TFigures& f) {
        std::printf("  %-13s %4d  %8.0f ms  %5.2f / %5.2f / %5.2f  %5.2f / %5.2f / %5.2f  %3.1f "
                    "MiB\n",
                    name, dpi, f.FirstPaintMs, f.Idle.Program, f.Idle.WithWineServer,
                    f.Idle.WithXServer, f.Animated.Program, f.Animated.WithWineServer,
                    f.Animated.WithXServer, MiB(f.ResidentKiB));
    };
    for (const int dpi : {96, 144}) {
        const std::string prefix = prefixes + "/" + std::to_string(dpi);
        WarmUp(exe, dpi);
        WarmUp(peerExe, dpi);
        const TFigures ours = Measure(exe, dpi, span, prefix);
        const TFigures peer = Measure(peerExe, dpi, span, prefix);
        row("Velometra.exe", dpi, ours);
        row("peer", dpi, peer);
        std::printf(
            "  %-13s %4d  %11.2f  %5.2f / %5.2f / %5.2f  %5.2f / %5.2f / %5.2f  %7.2f\n", "ratio",
            dpi, Ratio(ours.FirstPaintMs, peer.FirstPaintMs),
            Ratio(ours.Idle.Program, peer.Idle.Program),
            Ratio(ours.Idle.WithWineServer, peer.Idle.WithWineServer),
            Ratio(ours.Idle.WithXServer, peer.Idle.WithXServer),
            Ratio(ours.Animated.Program, peer.Animated.Program),
            Ratio(ours.Animated.WithWineServer, peer.Animated.WithWineServer),
            Ratio(ours.Animated.WithXServer, peer.Animated.WithXServer),
            Ratio(static_cast<double>(ours.ResidentKiB), static_cast<double>(peer.ResidentKiB)));
        PrintPictureDifference(ours, peer, dpi);
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "--wine") {
        if (args.size() < 4) {
            std::fprintf(stderr, "usage: %s --wine EXE PEER_EXE PREFIXES [SECONDS]\n", argv[0]);
            return 2;
        }
        Wine(args[1], args[2], args[3], seconds(args.size() > 4 ? std::stoi(args[4]) : 10));
        return 0;
    }
    Linux(seconds(!args.empty() ? std::stoi(args[0]) : 10));
    return 0;
}

// What the running program costs, measured from outside beside two other programs in the same
// run: the peer (the same window written the plain way) and the floor (the peer with its
// ticks painting nothing, so what its timers alone cost). Each start gets its own Xvfb; ours,
// the peer and the floor take turns, round after round, and the medians are compared.
// - CPU, in % of a core: run time in nanoseconds (schedstat) of every thread of the program
//   and of its X server, and under Wine of the prefix's Wine server too; with the tank's
//   timer idle-ticking (ours, peer, floor) and with both animations running (ours, peer).
// - Resident memory of ours and the peer after each of those spans.
// - On Linux at 96 DPI, the time from process start to the window shown with the needle
//   drawn: ours and the peer started in turn, eight times each.
//   velometra_runtime_bench [SECONDS [ROUNDS]]
//       the Linux program beside the plain-Qt peer, at 96 and 192 DPI
//   velometra_runtime_bench --wine EXE PEER_EXE PREFIXES [SECONDS [ROUNDS]]
//       the Windows program under Wine beside the plain-GDI peer, in the throwaway prefixes
//       PREFIXES/96 and PREFIXES/144 (tests/wine/wine-prefix.sh)
// It reports against the targets; it does not fail on one.
#include "Running.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

using namespace e2e;
using namespace bench;
using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

constexpr int kFirstPaintStarts = 8;

std::string ReadFile(const std::string& path) {
    std::ifstream file(path);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// What each thread of a process has run, in nanoseconds, by thread id: the first field of its
// schedstat. The 10 ms ticks of /proc/PID/stat are too coarse for an idle program, which runs
// a few milliseconds a second.
using TThreadTimes = std::map<pid_t, unsigned long long>;

TThreadTimes ThreadTimes(pid_t pid) {
    TThreadTimes times;
    if (pid <= 0)
        return times;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    if (DIR* dir = opendir(tasks.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const auto tid = static_cast<pid_t>(std::atoi(entry->d_name));
            if (tid <= 0)
                continue;
            std::ifstream schedstat(tasks + "/" + entry->d_name + "/schedstat");
            unsigned long long ns = 0;
            if (schedstat >> ns)
                times[tid] = ns;
        }
        closedir(dir);
    }
    return times;
}

// What the threads ran between two readings. A thread started in between counts from zero; one
// that ended in between is lost with what it ran (the programs measured keep their threads).
unsigned long long RunBetween(const TThreadTimes& before, const TThreadTimes& after) {
    unsigned long long ns = 0;
    for (const auto& [tid, end] : after) {
        const auto it = before.find(tid);
        const unsigned long long start = it != before.end() ? it->second : 0;
        ns += end > start ? end - start : 0;
    }
    return ns;
}

// The processes whose CPU is counted.
enum TPart { kProgram, kWineServer, kXServer, kParts };
using TPids = std::array<pid_t, kParts>;
using TCpu = std::array<double, kParts>; // % of a core each; 0 for a part not there (Linux)

double Total(const TCpu& cpu) {
    double total = 0;
    for (const double part : cpu)
        total += part;
    return total;
}

TCpu MeasureCpu(const TPids& pids, seconds span) {
    std::array<TThreadTimes, kParts> before;
    for (int i = 0; i < kParts; ++i)
        before[i] = ThreadTimes(pids[i]);
    const auto start = steady_clock::now();
    std::this_thread::sleep_for(span);
    std::array<TThreadTimes, kParts> after;
    for (int i = 0; i < kParts; ++i)
        after[i] = ThreadTimes(pids[i]);
    const double wallNs = duration<double, std::nano>(steady_clock::now() - start).count();
    TCpu cpu{};
    for (int i = 0; i < kParts; ++i)
        cpu[i] = 100.0 * static_cast<double>(RunBetween(before[i], after[i])) / wallNs;
    return cpu;
}

// The Wine server of a prefix: the one whose environment names it.
pid_t WineServerPid(const std::string& prefix) {
    const std::string wanted = "WINEPREFIX=" + prefix;
    pid_t found = -1;
    DIR* proc = opendir("/proc");
    if (proc == nullptr)
        return found;
    while (const dirent* entry = readdir(proc)) {
        const auto pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0 ||
            ReadFile("/proc/" + std::to_string(pid) + "/comm").rfind("wineserver", 0) != 0)
            continue;
        const std::string environment = ReadFile("/proc/" + std::to_string(pid) + "/environ");
        for (std::size_t start = 0; start < environment.size();) {
            const std::size_t end = std::min(environment.find('\0', start), environment.size());
            if (environment.compare(start, end - start, wanted) == 0)
                found = pid;
            start = end + 1;
        }
        if (found > 0)
            break;
    }
    closedir(proc);
    return found;
}

enum TWho { kOurs, kPeer, kFloor, kWhos };
constexpr const char* kWhoNames[kWhos] = {"ours", "peer", "floor"};

// Where the programs are and how they run.
struct TSystem {
    std::string Name;                   // "Linux", "Wine"
    std::array<std::string, kWhos> Exe; // the floor is the peer's executable
    std::string WinePrefixes;           // empty on Linux
    std::vector<int> Dpis;
};

// One start of one program.
struct TRun {
    TFirstPicture First;
    TPicture Settled; // a second after the first, before any click
    TCpu Idle{NAN, NAN, NAN};
    TCpu Animated{NAN, NAN, NAN};
    double IdleMiB = NAN;
    double AnimatedMiB = NAN;
};

double MiB(long kib) {
    return kib > 0 ? static_cast<double>(kib) / 1024.0 : NAN;
}

void Close(const TWindow& window, TProgram& program, const TSystem& system) {
    window.RequestClose();
    program.WaitExit(system.WinePrefixes.empty() ? 2s : 5s);
}

// One start: idle for span, then (but for the floor) with both animations for span.
TRun Run(const TSystem& system, TWho who, int dpi, seconds span) {
    TRun run;
    TXServer server;
    PointerAway(server);
    const auto started = steady_clock::now();
    TProgram program(server, system.Exe[who], dpi, FloorEnvironment(who == kFloor));
    const auto window = WaitForPicture(server, program, dpi, started, run.First);
    if (!window || run.First.Picture.Width == 0)
        return run;
    const std::string prefix =
        system.WinePrefixes.empty() ? "" : system.WinePrefixes + "/" + std::to_string(dpi);
    const TPids pids{program.Pid(), prefix.empty() ? -1 : WineServerPid(prefix), server.Pid()};
    if (!prefix.empty() && pids[kWineServer] <= 0)
        std::fprintf(stderr, "warning: no Wine server found for %s\n", prefix.c_str());

    // Under Wine a window's first complete picture may still move into place.
    std::this_thread::sleep_for(1s);
    run.Settled = window->Grab();
    run.Idle = MeasureCpu(pids, span);
    run.IdleMiB = MiB(program.ResidentKiB());
    if (who != kFloor) {
        window->Click(ScaleFrom96(16 + 58, dpi), ScaleFrom96(306 + 18, dpi));  // Start Simulazione
        window->Click(ScaleFrom96(336 + 48, dpi), ScaleFrom96(287 + 18, dpi)); // RIEMPI
        PointerAway(server);
        std::this_thread::sleep_for(1s);
        run.Animated = MeasureCpu(pids, span);
        run.AnimatedMiB = MiB(program.ResidentKiB());
        const int left = ScaleFrom96(246, dpi), right = ScaleFrom96(669, dpi);
        if (window->Grab().Count(left, 0, right, ScaleFrom96(281, dpi), IsBlue) == 0)
            std::fprintf(stderr, "warning: %s's tank did not fill; the clicks may have missed\n",
                         kWhoNames[who]);
    }
    Close(*window, program, system);
    return run;
}

// Process start to the complete window, nothing else.
double FirstPaint(const TSystem& system, TWho who, int dpi) {
    TFirstPicture first;
    TXServer server;
    PointerAway(server);
    const auto started = steady_clock::now();
    TProgram program(server, system.Exe[who], dpi, FloorEnvironment(who == kFloor));
    if (const auto window = WaitForPicture(server, program, dpi, started, first))
        Close(*window, program, system);
    return first.Ms;
}

double Median(std::vector<double> values) {
    std::erase_if(values, [](double v) { return std::isnan(v); });
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double Ratio(double ours, double other) {
    return other > 0 ? ours / other : NAN;
}

// What a case is held to: at most Limit times what Against measured.
struct TTarget {
    TWho Against;
    double Limit;
};
constexpr TTarget kIdleTarget{kFloor, 1.2};
constexpr TTarget kAnimatedTarget{kPeer, 0.4};
constexpr TTarget kMemoryTarget{kPeer, 1.0};
constexpr TTarget kFirstPaintTarget{kPeer, 1.0};

// One line of the table: the medians of each program (NAN where it was not measured).
struct TRow {
    std::string Case;
    std::array<double, kWhos> Median{NAN, NAN, NAN};
    TTarget Target;
};

std::string Figure(double value, const char* format) {
    if (std::isnan(value))
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

void PrintTable(const std::vector<TRow>& rows) {
    std::printf("  %-38s %7s %7s %7s %10s %11s   %s\n", "case", "ours", "peer", "floor",
                "ours/peer", "ours/floor", "target");
    for (const TRow& row : rows) {
        const double toPeer = Ratio(row.Median[kOurs], row.Median[kPeer]);
        const double toFloor = Ratio(row.Median[kOurs], row.Median[kFloor]);
        const double ratio = row.Target.Against == kPeer ? toPeer : toFloor;
        const char* verdict = std::isnan(ratio)           ? "not measured"
                              : ratio <= row.Target.Limit ? "met"
                                                          : "not met";
        std::printf("  %-38s %7s %7s %7s %10s %11s   <= %.1fx %s: %s\n", row.Case.c_str(),
                    Figure(row.Median[kOurs], "%.2f").c_str(),
                    Figure(row.Median[kPeer], "%.2f").c_str(),
                    Figure(row.Median[kFloor], "%.2f").c_str(), Figure(toPeer, "%.2f").c_str(),
                    Figure(toFloor, "%.2f").c_str(), row.Target.Limit,
                    kWhoNames[row.Target.Against], verdict);
    }
}

// How many pixels of the two instruments differ between two windows at start: the dial at 0,
// the tank empty. The paint boxes' places come from the layout.
int DifferingPixels(const TPicture& a, const TPicture& b, int dpi) {
    if (a.Width != b.Width || a.Height != b.Height || a.Width == 0)
        return -1;
    const TScaled s{dpi};
    const int top = s(8) + s(8), bottom = s(8) + s(261);
    int differing = 0;
    for (const auto& [left, right] :
         {std::pair{s(8) + s(8), s(8) + s(201)}, std::pair{s(246) + s(6), s(246) + s(387)}}) {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                differing += a.At(x, y) != b.At(x, y) ? 1 : 0;
    }
    return differing;
}

// Every program's runs at one DPI, round by round.
using TRuns = std::array<std::vector<TRun>, kWhos>;

// One DPI's measurements.
struct TCase {
    std::string Where; // "Linux 96 DPI"
    int Dpi;
    TRuns Runs;
    // Under Wine, before each round: the prefix's Wine server with no program of ours running,
    // serving only Wine's own services; a share every figure of the case contains.
    std::vector<double> WineServerAtRest;
};

template <class Get> std::array<double, kWhos> Medians(const TRuns& runs, Get get) {
    std::array<double, kWhos> medians{NAN, NAN, NAN};
    for (int who = 0; who < kWhos; ++who) {
        std::vector<double> values;
        for (const TRun& run : runs[who])
            values.push_back(get(run));
        medians[who] = Median(values);
    }
    return medians;
}

// Where the CPU of each case goes, part by part, and each round's total: how far apart the
// rounds are says how far to trust the medians.
void PrintBreakdown(const std::string& where, const TRuns& runs, bool wine) {
    for (const bool animated : {false, true}) {
        for (int who = 0; who < kWhos; ++who) {
            if (animated && who == kFloor)
                continue;
            const auto cpu = [&](const TRun& run) { return animated ? run.Animated : run.Idle; };
            std::string parts;
            for (int part = 0; part < kParts; ++part) {
                if (part == kWineServer && !wine)
                    continue;
                std::vector<double> values;
                for (const TRun& run : runs[who])
                    values.push_back(cpu(run)[part]);
                if (!parts.empty())
                    parts += " / ";
                parts += Figure(Median(values), "%.2f");
            }
            std::string rounds;
            for (const TRun& run : runs[who]) {
                rounds += ' ';
                rounds += Figure(Total(cpu(run)), "%.2f");
            }
            std::printf("  %-28s %-5s  %-20s  rounds:%s\n",
                        (where + (animated ? " animated" : " idle")).c_str(), kWhoNames[who],
                        parts.c_str(), rounds.c_str());
        }
    }
}

// Ours, the peer and the floor in turn, round after round, at one DPI.
TCase RunRounds(const TSystem& system, int dpi, seconds span, int rounds) {
    TCase c{system.Name + " " + std::to_string(dpi) + " DPI", dpi, {}, {}};
    const bool wine = !system.WinePrefixes.empty();
    // A Wine prefix's first program takes seconds longer to show its window than any later
    // one: one start of each beforehand keeps that out of the figures.
    if (wine) {
        FirstPaint(system, kOurs, dpi);
        FirstPaint(system, kPeer, dpi);
    }
    const std::string prefix = system.WinePrefixes + "/" + std::to_string(dpi);
    for (int round = 1; round <= rounds; ++round) {
        if (wine) {
            const TCpu rest = MeasureCpu({-1, WineServerPid(prefix), -1}, span);
            c.WineServerAtRest.push_back(rest[kWineServer]);
        }
        for (const TWho who : {kOurs, kPeer, kFloor}) {
            std::fprintf(stderr, "%s, round %d of %d: %s\n", c.Where.c_str(), round, rounds,
                         kWhoNames[who]);
            c.Runs[who].push_back(Run(system, who, dpi, span));
        }
    }
    return c;
}

void AddRows(std::vector<TRow>& rows, const std::string& where, const TRuns& runs) {
    rows.push_back({where + " idle, % of a core",
                    Medians(runs, [](const TRun& r) { return Total(r.Idle); }), kIdleTarget});
    TRow animated{where + " animated, % of a core",
                  Medians(runs, [](const TRun& r) { return Total(r.Animated); }), kAnimatedTarget};
    animated.Median[kFloor] = NAN;
    rows.push_back(animated);
    for (const bool moving : {false, true}) {
        TRow memory{
            where + (moving ? " animated" : " idle") + ", RSS MiB",
            Medians(runs, [&](const TRun& r) { return moving ? r.AnimatedMiB : r.IdleMiB; }),
            kMemoryTarget};
        memory.Median[kFloor] = NAN;
        rows.push_back(memory);
    }
}

// Ours and the peer started in turn, each start's first paint in ms.
std::array<std::vector<double>, kWhos> FirstPaints(const TSystem& system, int dpi) {
    std::array<std::vector<double>, kWhos> starts;
    for (int i = 1; i <= kFirstPaintStarts; ++i) {
        std::fprintf(stderr, "%s %d DPI, first paint %d of %d\n", system.Name.c_str(), dpi, i,
                     kFirstPaintStarts);
        for (const TWho who : {kOurs, kPeer})
            starts[who].push_back(FirstPaint(system, who, dpi));
    }
    return starts;
}

// How far the pictures at start are from the peer's; those that differ are saved.
void PrintPictures(const TSystem& system, const std::vector<TCase>& cases) {
    std::printf("\n  Pictures at start, the instruments' pixels that differ from the peer's "
                "(first round):\n");
    for (const TCase& c : cases) {
        const TRuns& runs = c.Runs;
        std::printf("  %-28s", c.Where.c_str());
        for (const TWho who : {kOurs, kFloor}) {
            if (runs[who].empty() || runs[kPeer].empty())
                continue;
            const TPicture& picture = runs[who].front().Settled;
            const TPicture& peer = runs[kPeer].front().Settled;
            const int differing = DifferingPixels(picture, peer, c.Dpi);
            std::printf(" %s %d", kWhoNames[who], differing);
            if (differing != 0) {
                const std::string name = "runtime_" + system.Name + std::to_string(c.Dpi);
                picture.Save(ArtifactPath(name + "_" + kWhoNames[who]));
                peer.Save(ArtifactPath(name + "_peer"));
            }
        }
        std::printf("\n");
    }
    std::printf("  (pictures that differ are saved in %s)\n",
                std::filesystem::path(ArtifactPath("runtime")).parent_path().c_str());
}

void Measure(const TSystem& system, seconds span, int rounds) {
    const bool wine = !system.WinePrefixes.empty();
    std::vector<TRow> rows;
    std::vector<TCase> cases;
    for (const int dpi : system.Dpis) {
        cases.push_back(RunRounds(system, dpi, span, rounds));
        AddRows(rows, cases.back().Where, cases.back().Runs);
    }
    std::array<std::vector<double>, kWhos> starts;
    if (!wine) {
        starts = FirstPaints(system, 96);
        rows.push_back({system.Name + " 96 DPI first paint, ms",
                        {Median(starts[kOurs]), Median(starts[kPeer]), NAN},
                        kFirstPaintTarget});
    }

    std::printf("\nRunning cost %s, measured from outside: %s; medians of %d round(s) of %lld "
                "s, ours, peer and floor in turn, each in its own Xvfb%s\n",
                wine ? "under Wine" : "on Linux",
                wine ? "the .exe, its prefix's Wine server and the X server"
                     : "the program and its X server",
                rounds, static_cast<long long>(span.count()),
                wine ? "" : "; first paint: median of 8 starts each, in turn");
    PrintTable(rows);
    std::printf("\n  Where the CPU goes, median %% of a core (%s), and each round's total:\n",
                wine ? "the .exe / Wine server / X server" : "the program / X server");
    for (const TCase& c : cases) {
        PrintBreakdown(c.Where, c.Runs, wine);
        if (wine) {
            std::string rest;
            for (const double cpu : c.WineServerAtRest) {
                rest += ' ';
                rest += Figure(cpu, "%.2f");
            }
            std::printf("  %-28s the Wine server at rest (Wine's services only), each round:%s\n",
                        c.Where.c_str(), rest.c_str());
        }
    }
    if (!wine) {
        std::printf("\n  First paint at 96 DPI, each start in ms:\n");
        for (const TWho who : {kOurs, kPeer}) {
            std::printf("  %-5s", kWhoNames[who]);
            for (const double ms : starts[who])
                std::printf(" %.0f", ms);
            std::printf("\n");
        }
    }
    PrintPictures(system, cases);
}

seconds Span(const std::vector<std::string>& args, std::size_t at) {
    const seconds span(args.size() > at ? std::stoi(args[at]) : 20);
    // The tank fills in 40 s; a longer span would end with it full and still.
    if (span > 35s)
        std::fprintf(stderr, "warning: over 35 s the tank fills up before the span ends\n");
    return span;
}

int Rounds(const std::vector<std::string>& args, std::size_t at) {
    return std::max(args.size() > at ? std::stoi(args[at]) : 2, 1);
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "--wine") {
        if (args.size() < 4) {
            std::fprintf(stderr, "usage: %s --wine EXE PEER_EXE PREFIXES [SECONDS [ROUNDS]]\n",
                         argv[0]);
            return 2;
        }
        // The Wine tests' launcher runs an executable in the prefix of the DPI it is given.
        setenv("VELOMETRA_LAUNCHER", WINE_RUN, 1);
        setenv("VELOMETRA_WINE_PREFIXES", args[3].c_str(), 1);
        Measure({"Wine", {args[1], args[2], args[2]}, args[3], {96, 144}}, Span(args, 4),
                Rounds(args, 5));
        return 0;
    }
    Measure({"Linux", {ExecutablePath(), PEER_EXE, PEER_EXE}, "", {96, 192}}, Span(args, 0),
            Rounds(args, 1));
    return 0;
}

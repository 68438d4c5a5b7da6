// A real X server (Xvfb) with the real Velometra executable in it, driven from outside as a
// person would: pointer and keys through XTest, the picture read back from the server.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

struct _XDisplay;
using Display = _XDisplay;

namespace e2e {

// The instruments' pure colours as the X server returns them (0xRRGGBB).
inline bool IsRed(std::uint32_t c) {
    return c == 0xFF0000;
}
inline bool IsBlue(std::uint32_t c) {
    return c == 0x0000FF;
}
inline bool IsBlack(std::uint32_t c) {
    return c == 0x000000;
}
inline bool IsWhite(std::uint32_t c) {
    return c == 0xFFFFFF;
}

// A 96-DPI layout value at dpi, rounded as the window scales its edges (halves up).
inline int ScaleFrom96(int value, int dpi) {
    return static_cast<int>((static_cast<long long>(value) * dpi + 48) / 96);
}

// A window at one DPI: every 96-DPI layout value goes through the same edge scaling.
struct TScaled {
    int Dpi;
    int operator()(int value) const { return ScaleFrom96(value, Dpi); }
};

// The sum of the three channels: a bevel's highlight is brighter than the face, its shadow
// darker, whatever the exact system colours.
inline int Brightness(std::uint32_t rgb) {
    return static_cast<int>(((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF));
}

// An RGB picture read from the X server.
struct TPicture {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint32_t> Pixels; // 0xRRGGBB
    std::uint32_t At(int x, int y) const { return Pixels[static_cast<std::size_t>(y) * Width + x]; }
    bool Save(const std::string& path) const;
    // How many pixels in the half-open box match pred.
    template <class P> int Count(int left, int top, int right, int bottom, P pred) const {
        int n = 0;
        for (int y = top; y < bottom && y < Height; ++y)
            for (int x = left; x < right && x < Width; ++x)
                n += pred(At(x, y)) ? 1 : 0;
        return n;
    }
};

class TXServer {
  public:
    TXServer();
    ~TXServer();
    TXServer(const TXServer&) = delete;
    TXServer& operator=(const TXServer&) = delete;
    const std::string& Name() const { return FName; }
    Display* Connection() const { return FDisplay; }
    pid_t Pid() const { return FPid; } // the Xvfb process

  private:
    pid_t FPid = -1;
    std::string FName;
    Display* FDisplay = nullptr;
};

class TProgram {
  public:
    // Environment variables set on top of the program's, after the server's; an empty value
    // unsets the variable.
    using TEnvironment = std::vector<std::pair<std::string, std::string>>;
    // Starts the executable on server with the given QT_FONT_DPI (0: not set). With
    // VELOMETRA_LAUNCHER set, starts that instead, given the executable and the DPI (Wine).
    TProgram(const TXServer& server, const std::string& exe, int fontDpi,
             const TEnvironment& environment = {});
    ~TProgram();
    TProgram(const TProgram&) = delete;
    TProgram& operator=(const TProgram&) = delete;

    pid_t Pid() const { return FPid; }
    // Waits for the process to end; its exit code, or nothing on time-out or a signal.
    std::optional<int> WaitExit(std::chrono::milliseconds limit);
    // Resident memory in KiB, from /proc.
    long ResidentKiB() const;
    // CPU time (user + system) in seconds, from /proc.
    double CpuSeconds() const;
    bool Running() const { return FPid > 0 && !FExited; }
    const std::string& ErrorOutput();

  private:
    pid_t FPid = -1;
    bool FExited = false;
    int FStderr = -1;
    std::string FErrors;
};

// The program's main window as the X server sees it.
class TWindow {
  public:
    // Waits until a mapped top-level window whose title starts with prefix appears, looking
    // every poll.
    static std::optional<TWindow>
    Find(const TXServer& server, const std::string& prefix, std::chrono::milliseconds limit,
         std::chrono::milliseconds poll = std::chrono::milliseconds(50));
    unsigned long Id() const { return FId; }
    // Client size and position on the root window.
    int Width() const;
    int Height() const;
    int RootX() const;
    int RootY() const;
    TPicture Grab() const;
    void Click(int x, int y) const;                         // left button, in window coordinates
    void Key(const char* keysym, bool shift = false) const; // e.g. "Tab", "space"
    void Focus() const;
    // Takes the keyboard focus away from every window, as switching to another program does.
    void Unfocus() const;
    void RequestClose() const; // WM_DELETE_WINDOW, as a window manager sends it
    // How many mapped top-level windows the server has: an error report would add one.
    static int CountTopLevel(const TXServer& server);

  private:
    Display* FDisplay = nullptr;
    unsigned long FId = 0;
};

// Where a failing test leaves its picture NAME.png (slashes in NAME become underscores): the
// folder VELOMETRA_ARTIFACTS names, else e2e-artifacts, made when missing.
std::string ArtifactPath(std::string name);

// The built executable, from the build.
std::string ExecutablePath();

// How long a closed program may take to end: a second, unless VELOMETRA_EXIT_LIMIT_MS says
// otherwise (Wine without a window manager waits two seconds for each unmapped window).
std::chrono::milliseconds ExitLimit();

// CPU time (user + system) of process pid in seconds, from /proc; -1 without the process.
double CpuSecondsOf(pid_t pid);

} // namespace e2e

/*
 * Starts a private Xvfb, runs the tested executable on it as a child process, and drives its
 * windows through Xlib and XTest as a user would. A TXServer comes first, since its display name
 * goes into the child's environment and its connection is the one TWindow::Find copies into the
 * windows it returns, which must therefore not outlive it. Input is synthesised at the server and
 * pictures are read back from it, so nothing here touches the program's internals. Process state
 * comes from waitpid, /proc and a pipe on standard error.
 */
#include "XSession.h"

#include <QImage>
#include <QString>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

void Sleep(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Prefers the UTF-8 _NET_WM_NAME and falls back on the older WM_NAME when that is missing, empty
// or of another type. A window with neither gives an empty string.
std::string Title(Display* display, Window window) {
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string result;
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count,
                           &after, &data) == Success &&
        data != nullptr) {
        result.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    if (result.empty()) {
        char* name = nullptr;
        if (XFetchName(display, window, &name) != 0 && name != nullptr) {
            result = name;
            XFree(name);
        }
    }
    return result;
}

} // namespace

// Pixels hold only 24 bits of colour, so the alpha byte is filled in as opaque. Qt picks the file
// format from the path's suffix.
bool TPicture::Save(const std::string& path) const {
    QImage image(Width, Height, QImage::Format_RGB32);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            image.setPixel(x, y, 0xFF000000u | At(x, y));
    return image.save(QString::fromStdString(path));
}

namespace {
// A window that went away between a lookup and a request is not a reason to end the test
// process, which is what Xlib's default handler does.
int IgnoreXError(Display*, XErrorEvent*) {
    return 0;
}
} // namespace

TXServer::TXServer() {
    // The handler is one per process, not per connection, and has to be in place before the first
    // request that can fail.
    XSetErrorHandler(IgnoreXError);
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe failed");
    FPid = fork();
    if (FPid == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        // -displayfd lets the server pick a free display number, so parallel tests never clash.
        // The Wine tests' other X servers have this screen size too (tests/wine/CMakeLists.txt).
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1000x24",
               "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    // With the parent's copy of the write end closed, a server that dies early gives end of file,
    // and the loop below stops at once instead of waiting out the 15 seconds.
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    const auto deadline = Clock::now() + std::chrono::seconds(15);
    // The number can arrive in pieces, so reading goes on until its newline: "99\n" becomes
    // display ":99". The short poll lets the deadline be checked even while nothing arrives.
    while (Clock::now() < deadline && number.find('\n') == std::string::npos) {
        if (poll(&p, 1, 100) > 0) {
            char buffer[16];
            const ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            number.append(buffer, static_cast<std::size_t>(n));
        }
    }
    close(fds[0]);
    if (number.empty())
        throw std::runtime_error("Xvfb did not start");
    char name[32];
    std::snprintf(name, sizeof name, ":%d", std::atoi(number.c_str()));
    FName = name;
    FDisplay = XOpenDisplay(FName.c_str());
    if (FDisplay == nullptr)
        throw std::runtime_error("cannot connect to " + FName);
}

TXServer::~TXServer() {
    // Disconnect before ending the server: Xlib by default exits the whole process when a
    // connection breaks, and IgnoreXError handles only protocol errors, not that.
    if (FDisplay != nullptr)
        XCloseDisplay(FDisplay);
    if (FPid > 0) {
        kill(FPid, SIGTERM);
        waitpid(FPid, nullptr, 0);
    }
}

TProgram::TProgram(const TXServer& server, const std::string& exe, int fontDpi,
                   const TEnvironment& environment) {
    int errors[2];
    if (pipe(errors) != 0)
        throw std::runtime_error("pipe failed");
    FPid = fork();
    if (FPid == 0) {
        close(errors[0]);
        dup2(errors[1], 2);
        setenv("DISPLAY", server.Name().c_str(), 1);
        unsetenv("QT_QPA_PLATFORM");
        unsetenv("WAYLAND_DISPLAY");
        if (fontDpi > 0)
            setenv("QT_FONT_DPI", std::to_string(fontDpi).c_str(), 1);
        else
            unsetenv("QT_FONT_DPI");
        // Applied last, so a caller's entry wins over the settings above. An empty value removes
        // the variable: the Wayland test passes DISPLAY as empty to leave the program no way back
        // to X11.
        for (const auto& [name, value] : environment) {
            if (value.empty())
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), value.c_str(), 1);
        }
        // A launcher (Wine for the Windows program) is handed the executable and the DPI.
        if (const char* launcher = std::getenv("VELOMETRA_LAUNCHER"); launcher != nullptr) {
            const std::string dpi = std::to_string(fontDpi > 0 ? fontDpi : 96);
            execl(launcher, launcher, exe.c_str(), dpi.c_str(), static_cast<char*>(nullptr));
        } else {
            execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
        }
        _exit(127);
    }
    close(errors[1]);
    FStderr = errors[0];
    // Non-blocking, so that ErrorOutput can collect what is there while the program still runs; a
    // blocking read would hang until it wrote more or ended.
    fcntl(FStderr, F_SETFL, O_NONBLOCK);
}

TProgram::~TProgram() {
    // Once WaitExit has reaped the child, its process number may belong to some other process, so
    // it must not be signalled again.
    if (FPid > 0 && !FExited) {
        kill(FPid, SIGKILL);
        waitpid(FPid, nullptr, 0);
    }
    if (FStderr >= 0)
        close(FStderr);
}

// Looks at least once, even with a zero limit. An empty result means either that time ran out or
// that a signal ended the program; only a normal exit yields a code. The status can be reaped only
// once, so keep the first answer.
std::optional<int> TProgram::WaitExit(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    do {
        int status = 0;
        const pid_t r = waitpid(FPid, &status, WNOHANG);
        if (r == FPid) {
            FExited = true;
            if (WIFEXITED(status))
                return WEXITSTATUS(status);
            return std::nullopt;
        }
        Sleep(10);
    } while (Clock::now() < deadline);
    return std::nullopt;
}

// Drains the pipe into FErrors and returns everything collected since the start, not just what is
// new. The reference is to the member, so a later call may extend the text it shows.
const std::string& TProgram::ErrorOutput() {
    char buffer[4096];
    ssize_t n;
    while (FStderr >= 0 && (n = read(FStderr, buffer, sizeof buffer)) > 0)
        FErrors.append(buffer, static_cast<std::size_t>(n));
    return FErrors;
}

// Reads the kernel's own figure: a line such as "VmRSS:   5120 kB" gives 5120, the 6 skipping the
// label. The result is -1 when the process is gone or has no such line.
long TProgram::ResidentKiB() const {
    std::ifstream status("/proc/" + std::to_string(FPid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

double TProgram::CpuSeconds() const {
    return CpuSecondsOf(FPid);
}

double CpuSecondsOf(pid_t pid) {
    if (pid <= 0)
        return -1;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string content((std::istreambuf_iterator<char>(stat)),
                              std::istreambuf_iterator<char>());
    // The second field is the program name in parentheses and may itself hold spaces or a ')', so
    // counting starts after the last one. Skipping ") " lands on field 3, which is why the loop
    // starts at 3 to reach user time at 14 and system time at 15. With 100 ticks a second, 150 +
    // 50 ticks make 2.0 seconds.
    const auto close = content.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(content.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::stoull(field);
        if (i == 15)
            stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

namespace {

// The mapped, viewable top-level windows of the server, in stacking order.
std::vector<Window> TopLevelWindows(Display* display) {
    std::vector<Window> result;
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0)
        return result;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        // A window may vanish after the tree was read; the query then returns zero and the window
        // is left out.
        if (XGetWindowAttributes(display, children[i], &attributes) &&
            attributes.map_state == IsViewable && attributes.c_class == InputOutput)
            result.push_back(children[i]);
    }
    if (children != nullptr)
        XFree(children);
    return result;
}

} // namespace

// Matches the start of the title, so "DIDATTICA" also finds "DIDATTICA PER LE SCUOLE". Where
// several windows match, the lowest in the stacking order is returned. Only direct children of the
// root are searched, so a window that a window manager had put inside a frame would be missed.
std::optional<TWindow> TWindow::Find(const TXServer& server, const std::string& prefix,
                                     std::chrono::milliseconds limit,
                                     std::chrono::milliseconds poll) {
    Display* display = server.Connection();
    const auto deadline = Clock::now() + limit;
    do {
        for (const Window candidate : TopLevelWindows(display)) {
            if (Title(display, candidate).rfind(prefix, 0) == 0) {
                TWindow window;
                window.FDisplay = display;
                window.FId = candidate;
                return window;
            }
        }
        std::this_thread::sleep_for(poll);
    } while (Clock::now() < deadline);
    return std::nullopt;
}

int TWindow::CountTopLevel(const TXServer& server) {
    return static_cast<int>(TopLevelWindows(server.Connection()).size());
}

int TWindow::Width() const {
    XWindowAttributes a;
    XGetWindowAttributes(FDisplay, FId, &a);
    return a.width;
}

int TWindow::Height() const {
    XWindowAttributes a;
    XGetWindowAttributes(FDisplay, FId, &a);
    return a.height;
}

// Where the window's own origin lies on the screen; Click needs it because XTest moves the pointer
// in screen coordinates.
int TWindow::RootX() const {
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(FDisplay, FId, DefaultRootWindow(FDisplay), 0, 0, &x, &y, &child);
    return x;
}

int TWindow::RootY() const {
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(FDisplay, FId, DefaultRootWindow(FDisplay), 0, 0, &x, &y, &child);
    return y;
}

TPicture TWindow::Grab() const {
    TPicture picture;
    // Waits for the server to handle requests already sent on this connection, not for the program
    // to repaint, so callers pause before grabbing.
    XSync(FDisplay, False);
    const int width = Width();
    const int height = Height();
    XImage* image = XGetImage(FDisplay, FId, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    // A failed grab gives a picture without pixels, so check its size before calling At.
    if (image == nullptr)
        return picture;
    picture.Width = width;
    picture.Height = height;
    picture.Pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // Stored row by row from the top. The mask drops anything above the 24 colour bits, so that
    // equal colours compare equal.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.Pixels[static_cast<std::size_t>(y) * width + x] =
                static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF;
    XDestroyImage(image);
    return picture;
}

// Takes window coordinates. The press goes to whatever window lies under the pointer, so this one
// must not be covered there. The pauses give the program time to handle the motion before the
// press, and the press before the release.
void TWindow::Click(int x, int y) const {
    XTestFakeMotionEvent(FDisplay, -1, RootX() + x, RootY() + y, CurrentTime);
    XSync(FDisplay, False);
    Sleep(30);
    XTestFakeButtonEvent(FDisplay, 1, True, CurrentTime);
    XSync(FDisplay, False);
    Sleep(30);
    XTestFakeButtonEvent(FDisplay, 1, False, CurrentTime);
    XSync(FDisplay, False);
}

// The key goes to the window that has the keyboard focus, not necessarily this one, so call Focus
// first. Shift is pressed before the key and released after it, so it is held for the whole
// stroke.
void TWindow::Key(const char* keysym, bool shift) const {
    const KeyCode code = XKeysymToKeycode(FDisplay, XStringToKeysym(keysym));
    const KeyCode shiftCode = XKeysymToKeycode(FDisplay, XK_Shift_L);
    if (shift)
        XTestFakeKeyEvent(FDisplay, shiftCode, True, CurrentTime);
    XTestFakeKeyEvent(FDisplay, code, True, CurrentTime);
    XSync(FDisplay, False);
    Sleep(20);
    XTestFakeKeyEvent(FDisplay, code, False, CurrentTime);
    if (shift)
        XTestFakeKeyEvent(FDisplay, shiftCode, False, CurrentTime);
    XSync(FDisplay, False);
}

void TWindow::Focus() const {
    XSetInputFocus(FDisplay, FId, RevertToParent, CurrentTime);
    XSync(FDisplay, False);
}

// With the focus set to None the server discards keyboard input until some window is given the
// focus again.
void TWindow::Unfocus() const {
    XSetInputFocus(FDisplay, None, RevertToNone, CurrentTime);
    XSync(FDisplay, False);
}

// Sends the message a window manager sends when the user closes a window, so the program runs its
// normal shutdown and can be checked with WaitExit.
void TWindow::RequestClose() const {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = FId;
    event.xclient.message_type = XInternAtom(FDisplay, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(FDisplay, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(FDisplay, FId, False, NoEventMask, &event);
    XSync(FDisplay, False);
}

std::chrono::milliseconds ExitLimit() {
    if (const char* limit = std::getenv("VELOMETRA_EXIT_LIMIT_MS"))
        return std::chrono::milliseconds(std::strtol(limit, nullptr, 10));
    return std::chrono::milliseconds(1000);
}

std::string ArtifactPath(std::string name) {
    const char* dir = std::getenv("VELOMETRA_ARTIFACTS");
    const std::filesystem::path folder = dir != nullptr ? dir : "e2e-artifacts";
    std::filesystem::create_directories(folder);
    // Parameterised test names contain slashes, which would otherwise be taken for folders:
    // "Scale/x2" is saved as "Scale_x2.png".
    for (char& c : name)
        if (c == '/')
            c = '_';
    return (folder / (name + ".png")).string();
}

// The environment variable takes precedence over the path built in through the macro of the same
// name, so the same tests can run another executable without being rebuilt.
std::string ExecutablePath() {
    if (const char* path = std::getenv("VELOMETRA_EXE"))
        return path;
    return VELOMETRA_EXE;
}

} // namespace e2e

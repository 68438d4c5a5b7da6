/*
 * Drives a program under test from outside, through its X server alone: the pointer is parked
 * first, then the window is found by title and grabbed repeatedly until red and black pixel counts
 * show both instruments drawn.
 */
#include "Running.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <thread>

using namespace e2e;
using namespace std::chrono;
using namespace std::chrono_literals;

namespace bench {

TProgram::TEnvironment FloorEnvironment(bool floor) {
    return {{kFloorSwitch, floor ? "1" : ""}};
}

void PointerAway(const TXServer& server) {
    Display* display = server.Connection();
    XTestFakeMotionEvent(display, -1, DisplayWidth(display, 0) - 1, DisplayHeight(display, 0) - 1,
                         CurrentTime);
    // Waits until the server has handled the motion; otherwise it could still sit in Xlib's buffer
    // when the caller starts its program.
    XSync(display, False);
}

std::optional<TWindow> WaitForPicture(const TXServer& server, TProgram& program, int dpi,
                                      steady_clock::time_point started, TFirstPicture& first) {
    std::optional<TWindow> window = TWindow::Find(server, "DIDATTICA", 60s, 2ms);
    if (!window) {
        std::fprintf(stderr, "warning: no window at %d DPI: %s\n", dpi,
                     program.ErrorOutput().c_str());
        return window;
    }
    // Panel edges in the 96 DPI layout: 221 is 8 + 213, 669 is 246 + 423.
    const int dialLeft = ScaleFrom96(8, dpi), dialRight = ScaleFrom96(221, dpi);
    const int tankLeft = ScaleFrom96(246, dpi), tankRight = ScaleFrom96(669, dpi);
    const int bottom = ScaleFrom96(281, dpi);
    // Counted from process start, so a window found after 50 s has 10 s left.
    while (steady_clock::now() - started < 60s) {
        TPicture p = window->Grab();
        if (p.Width > 0 && p.Count(dialLeft, 0, dialRight, bottom, IsRed) > 10 &&
            p.Count(tankLeft, 0, tankRight, bottom, IsBlack) > ScaleFrom96(400, dpi)) {
            first.Ms = duration<double, std::milli>(steady_clock::now() - started).count();
            first.Picture = std::move(p);
            return window;
        }
        std::this_thread::sleep_for(2ms);
    }
    std::fprintf(stderr, "warning: the window at %d DPI was never complete\n", dpi);
    // The window is returned even so; callers tell this case by first.Picture still being empty.
    return window;
}

} // namespace bench

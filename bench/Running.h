// What the running-cost bench and the floor check share: a program started in its own X
// server, watched from outside until its window shows both instruments complete.
#pragma once

#include "../tests/e2e/XSession.h"

#include <chrono>
#include <cmath>
#include <optional>

namespace bench {

// The peers read this: with a non-zero number their ticks change their state but paint
// nothing, which makes them the floor of the running-cost figures.
inline constexpr const char* kFloorSwitch = "VELOMETRA_PEER_FLOOR";

// The environment that starts a peer as the floor, or as itself (the switch unset, whatever
// the caller's environment says).
e2e::TProgram::TEnvironment FloorEnvironment(bool floor);

// Puts the pointer in the screen's far corner, off the window. A pointer resting on the window
// costs something of its own: over a button, Wine polls where it is to track the hover, many
// times a second, in every program alike.
void PointerAway(const e2e::TXServer& server);

// A window's first complete picture and how long after the process start it showed.
struct TFirstPicture {
    e2e::TPicture Picture; // empty when it never showed
    double Ms = NAN;
};

// Waits until the program's window shows the needle red on the dial and the tank's outline and
// scale black on the tank; started is when the process was started.
std::optional<e2e::TWindow> WaitForPicture(const e2e::TXServer& server, e2e::TProgram& program,
                                           int dpi, std::chrono::steady_clock::time_point started,
                                           TFirstPicture& first);

} // namespace bench

// Starting the backend for this process.
#pragma once

#include "platform/Backend.h"
#include "platform/Forms.h"
#include "platform/Services.h"
#include "platform/Timers.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vcl {

// The backend's share of the process: its toolkit or window system (handed the program name
// alone, so no toolkit option on a command line has any effect), the bundled fallback font,
// the text engine, the system colours and the screen's DPIs, read once here. While it lives,
// the backend's services are the layer's (Services()), all of them installed at once, and
// Screen is its screen. The application object is not the platform's: whoever runs the
// program makes one.
class TPlatform {
  public:
    explicit TPlatform(const char* programName);
    ~TPlatform();
    TPlatform(const TPlatform&) = delete;
    TPlatform& operator=(const TPlatform&) = delete;

    // The backend's own timers, which Services() holds while no test replaces them.
    ITimerService& SystemTimers();
    // Serves pending events for at most milliseconds; used by tests and benchmarks.
    static void ProcessEvents(int milliseconds = 0);

  private:
    std::unique_ptr<IBackend> FBackend;
    TScreen FScreen;
    std::optional<TServicesOverride> FServices;
};

// Starts the platform and the application object, runs body as the program's start-up and
// returns the process exit code: 0 after a normal end, 1 when start-up failed.
int RunProgram(const char* argv0, const std::function<void()>& body);

} // namespace vcl

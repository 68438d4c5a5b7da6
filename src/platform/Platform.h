// Starting the toolkit for this process.
#pragma once

#include "platform/Forms.h"
#include "platform/Timers.h"

#include <functional>
#include <memory>
#include <string>

namespace vcl {

// The toolkit's share of the process: its application object (handed the program name
// alone, so no toolkit option on a command line has any effect), the bundled fallback font,
// the text engine, the system colours and the screen's DPI, read once here.
class TPlatform {
  public:
    explicit TPlatform(const char* programName);
    ~TPlatform();
    TPlatform(const TPlatform&) = delete;
    TPlatform& operator=(const TPlatform&) = delete;

    ITimerService& SystemTimers();
    IErrorReport& SystemErrorReport();
    // Serves pending events for at most milliseconds; used by tests and benchmarks.
    static void ProcessEvents(int milliseconds = 0);

  private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};

// Called with each announcement the instruments make to screen readers: the paint box and
// its new state. For tests and diagnostics; the announcement goes to Qt's accessibility
// bridge whether or not a listener is set.
using TAccessibleAnnouncement =
    std::function<void(const TPaintBox& box, const TAccessibleState& state)>;
void SetAccessibleAnnouncementListener(TAccessibleAnnouncement listener);

// The running program's path, which names the application: the executable's own path where
// the system can tell it in full, else argv0 as the program was started with (which may be
// null).
std::string ProgramPath(const char* argv0);

// For a backend's TPlatform destructor: takes back the screen, text renderer, system colours
// and posted calls that the platform handed to the component layer.
void ReleasePlatformServices();

// Starts the platform and the application object, runs body as the program's start-up and
// returns the process exit code: 0 after a normal end, 1 when start-up failed.
int RunProgram(const char* argv0, const std::function<void()>& body);

} // namespace vcl

// The program's run, the same on every backend: the platform, then the application object,
// then the program's start-up.
#include "platform/Platform.h"

#include <memory>

namespace vcl {

void ReleasePlatformServices() {
    Screen = nullptr;
    SetTextRenderer(nullptr);
    SetSystemColorLookup(nullptr);
    SetPostToEventLoop(nullptr);
}

int RunProgram(const char* programPath, const std::function<void()>& body) {
    const std::string path = ProgramPath(programPath);
    TPlatform platform(path.c_str());
    SetTimerService(&platform.SystemTimers());
    // The application object goes before the platform: destroying it destroys the window,
    // whose timers still need the timer service. Its destructor clears Application.
    auto application = std::make_unique<TApplication>(path);
    Application = application.get();
    application->SetErrorReport(&platform.SystemErrorReport());
    const int code = application->Execute(body);
    application.reset();
    SetTimerService(nullptr);
    return code;
}

} // namespace vcl

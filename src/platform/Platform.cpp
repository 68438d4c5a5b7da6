// The program's run and the backend's services, the same on every backend: the platform,
// then the application object, then the program's start-up.
#include "platform/Platform.h"

#include "platform/SysUtils.h"

#include <memory>

namespace vcl {

namespace {

TColor BackendSystemColor(TSystemColor color) {
    return RequireBackend().SystemColor(color);
}

} // namespace

IBackend* Backend() {
    return Services().Backend;
}

IBackend& RequireBackend() {
    IBackend* backend = Backend();
    if (backend == nullptr)
        throw Exception(u"No backend is running");
    return *backend;
}

TPlatform::TPlatform(const char* programName) : FBackend(CreateBackend(programName)) {
    FServices.emplace(TServices{.Backend = FBackend.get(),
                                .TextRenderer = &FBackend->TextRenderer(),
                                .SystemColors = BackendSystemColor,
                                .Timers = &FBackend->Timers(),
                                .ErrorReport = &FBackend->ErrorReport()});
    FScreen.SetFontPixelsPerInch(FBackend->FontPixelsPerInch());
    FScreen.NewWindowPixelsPerInch = FBackend->NewWindowPixelsPerInch();
    Screen = &FScreen;
}

TPlatform::~TPlatform() {
    Screen = nullptr;
    FServices.reset();
    FBackend.reset();
}

ITimerService& TPlatform::SystemTimers() {
    return FBackend->Timers();
}

void TPlatform::ProcessEvents(int milliseconds) {
    if (IBackend* backend = Backend())
        backend->ProcessEvents(milliseconds);
}

int RunProgram(const char* argv0, const std::function<void()>& body) {
    PrepareProcess();
    const std::string path = ProgramPath(argv0);
    auto platform = std::make_unique<TPlatform>(path.c_str());
    // The application object goes before the platform: destroying it destroys the window,
    // whose timers still need the timer service. It is Application while it lives.
    auto application = std::make_unique<TApplication>(path);
    const int result = application->Execute(body);
    // Where the event loop runs on after the program's start (a page's), both stay for the
    // rest of the process: the loop's calls reach the window through them.
    if (const IBackend* backend = Backend();
        result == 0 && backend != nullptr && backend->LoopOutlivesRun()) {
        static_cast<void>(application.release());
        static_cast<void>(platform.release());
    }
    return result;
}

} // namespace vcl

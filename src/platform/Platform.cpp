// The program's run and the backend's services, the same on every backend: the platform,
// then the application object, then the program's start-up.
#include "platform/Platform.h"

#include "platform/SysUtils.h"

#include <memory>

namespace vcl {

namespace {

IBackend* gBackend = nullptr;

TColor BackendSystemColor(int index) {
    return gBackend->SystemColor(index);
}

} // namespace

IBackend* Backend() {
    return gBackend;
}

IBackend& RequireBackend() {
    if (gBackend == nullptr)
        throw Exception(u"No backend is running");
    return *gBackend;
}

TPlatform::TPlatform(const char* programName) : FBackend(CreateBackend(programName)) {
    gBackend = FBackend.get();
    SetTextRenderer(&FBackend->TextRenderer());
    SetSystemColorLookup(BackendSystemColor);
    FScreen.SetFontPixelsPerInch(FBackend->FontPixelsPerInch());
    FScreen.NewWindowPixelsPerInch = FBackend->NewWindowPixelsPerInch();
    Screen = &FScreen;
}

TPlatform::~TPlatform() {
    Screen = nullptr;
    SetTextRenderer(nullptr);
    SetSystemColorLookup(nullptr);
    gBackend = nullptr;
    FBackend.reset();
}

ITimerService& TPlatform::SystemTimers() {
    return FBackend->Timers();
}

IErrorReport& TPlatform::SystemErrorReport() {
    return FBackend->ErrorReport();
}

void TPlatform::ProcessEvents(int milliseconds) {
    if (gBackend != nullptr)
        gBackend->ProcessEvents(milliseconds);
}

int RunProgram(const char* programPath, const std::function<void()>& body) {
    PrepareProcess();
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

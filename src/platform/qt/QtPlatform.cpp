#include "platform/Platform.h"

#include "platform/qt/QtServices.h"
#include "platform/qt/QtSupport.h"
#include "platform/qt/QtWidgets.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QResource>
#include <QScreen>

#include <cmath>

// Resources live in a static library, so nothing would pull them in without this call.
static void InitResources() {
    Q_INIT_RESOURCE(velometra);
}

namespace vcl {

struct TPlatform::TImpl {
    // The toolkit keeps references to these for its whole life.
    int Argc = 1;
    char* Argv[2] = {nullptr, nullptr};
    std::unique_ptr<QApplication> App;
    qt::TQtTimerService Timers;
    qt::TQtErrorReport Report;
    qt::TQtTextRenderer Text;
    TScreen Screen;
};

namespace {

// Where "Segoe UI" is not installed, the bundled Noto Sans stands in for it: its widths are
// close, so labels fit as they do with the original face, on every machine alike.
void RegisterFallbackFont() {
    if (QFontDatabase::hasFamily(QStringLiteral("Segoe UI")))
        return;
    // The font is stored uncompressed in the executable and handed over in place: loading
    // it from the resource path would copy half a megabyte onto the heap.
    const QResource resource(QStringLiteral(":/velometra/NotoSans-Regular.ttf"));
    const QByteArray data =
        resource.compressionAlgorithm() == QResource::NoCompression
            ? QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()),
                                      static_cast<qsizetype>(resource.size()))
            : resource.uncompressedData();
    const int id = QFontDatabase::addApplicationFontFromData(data);
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (!families.isEmpty())
        QFont::insertSubstitution(QStringLiteral("Segoe UI"), families.front());
}

} // namespace

TPlatform::TPlatform(const char* programName) : FImpl(std::make_unique<TImpl>()) {
    // The layer scales the layout itself, so canvas coordinates are device pixels.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    FImpl->Argv[0] = const_cast<char*>(programName);
    FImpl->App = std::make_unique<QApplication>(FImpl->Argc, FImpl->Argv);
    InitResources();
    RegisterFallbackFont();
    InstallAccessibility();
    SetTextRenderer(&FImpl->Text);
    SetSystemColorLookup(qt::SystemColor);
    // Queued paints run as one posted call, after whatever handler queued them.
    SetPostToEventLoop([](void (*call)()) {
        // The queued call owns its slot object and deletes it once it has run.
        // NOLINTNEXTLINE(clang-analyzer-cplusplus.NewDeleteLeaks)
        QMetaObject::invokeMethod(qApp, call, Qt::QueuedConnection);
    });
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int dpi =
        screen != nullptr ? static_cast<int>(std::lround(screen->logicalDotsPerInch())) : 96;
    FImpl->Screen.SetPixelsPerInch(dpi);
    FImpl->Screen.MonitorPixelsPerInch = dpi;
    vcl::Screen = &FImpl->Screen;
}

TPlatform::~TPlatform() {
    vcl::Screen = nullptr;
    SetTextRenderer(nullptr);
    SetSystemColorLookup(nullptr);
    SetPostToEventLoop(nullptr);
}

ITimerService& TPlatform::SystemTimers() {
    return FImpl->Timers;
}
IErrorReport& TPlatform::SystemErrorReport() {
    return FImpl->Report;
}

void TPlatform::ProcessEvents(int milliseconds) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, milliseconds);
}

int RunProgram(const char* programPath, const std::function<void()>& body) {
    TPlatform platform(programPath);
    SetTimerService(&platform.SystemTimers());
    // The application object goes before the platform: destroying it destroys the window,
    // whose timers still need the timer service. Its destructor clears Application.
    auto application = std::make_unique<TApplication>(programPath);
    Application = application.get();
    application->SetErrorReport(&platform.SystemErrorReport());
    const int code = application->Execute(body);
    application.reset();
    SetTimerService(nullptr);
    return code;
}

} // namespace vcl

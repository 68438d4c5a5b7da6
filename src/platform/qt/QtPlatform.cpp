#include "platform/Backend.h"
#include "platform/Screen.h"
#include "platform/SysUtils.h"

#include "platform/qt/QtServices.h"
#include "platform/qt/QtSupport.h"
#include "platform/qt/QtWidgets.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QResource>
#include <QScreen>

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Resources live in a static library, so nothing would pull them in without this call.
static void InitResources() {
    Q_INIT_RESOURCE(velometra);
}

namespace vcl {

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

// What the toolkit said while it looked for a platform plugin and a display, kept so that a
// failed start can be told in one line instead of the toolkit's advice to reinstall.
struct TStartDiagnosis {
    std::string Program;
    QtMessageHandler Previous = nullptr; // gets every message that is not about the platform
    bool NoDisplay = false;
    QString Plugin;       // the platform plugin that failed, when the toolkit named it
    bool Missing = false; // not found at all, rather than found but unable to start
    QString Available;
    // Everything else the toolkit said meanwhile: passed on once it has started, dropped
    // when it fails, so a failure stays one line.
    struct TMessage {
        QtMsgType Type;
        const char* File;
        int Line;
        const char* Function;
        const char* Category;
        QString Text;
    };
    std::vector<TMessage> Held;
};
TStartDiagnosis* StartDiagnosis = nullptr;

QString Quoted(const QString& text, const QString& before) {
    const qsizetype open = text.indexOf(before + QLatin1Char('"'));
    if (open < 0)
        return {};
    const qsizetype from = open + before.size() + 1;
    const qsizetype close = text.indexOf(QLatin1Char('"'), from);
    return close < 0 ? QString() : text.mid(from, close - from);
}

std::string DisplayName() {
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty())
        return "DISPLAY is not set";
    return "display \"" + display.toStdString() + "\"";
}

// Says in one line on standard error why the program cannot start, and ends it with exit
// code 1. Nothing of the program exists yet, and the toolkit may be half built: no clean-up.
[[noreturn]] void FailStart(const std::string& program, const std::string& reason) {
    std::fprintf(stderr, "%s: cannot start: %s\n", program.c_str(), reason.c_str());
    std::fflush(stderr);
    std::_Exit(1);
}

// The platform plugin asked for, when one was.
std::string RequestedPlatform() {
    return qgetenv("QT_QPA_PLATFORM").split(':').front().toStdString();
}

std::string Reason(const TStartDiagnosis& d, const QString& fatal) {
    if (d.NoDisplay)
        return "no display could be opened (" + DisplayName() + ")";
    if (!d.Plugin.isEmpty()) {
        std::string reason = "the platform plugin \"" + d.Plugin.toStdString() + "\" " +
                             (d.Missing ? "was not found" : "could not be loaded");
        if (!d.Available.isEmpty())
            reason += " (available: " + d.Available.toStdString() + ")";
        return reason;
    }
    const std::string first = fatal.section(QLatin1Char('\n'), 0, 0).toStdString();
    const std::string platform = RequestedPlatform();
    return platform.empty() ? first : "the platform plugin \"" + platform + "\" failed: " + first;
}

// Installed while the application object is built. The toolkit's own warnings about the
// platform are collected rather than printed; its fatal error, which would abort with a core,
// becomes one line on standard error and exit code 1.
void StartMessageHandler(QtMsgType type, const QMessageLogContext& context,
                         const QString& message) {
    TStartDiagnosis& d = *StartDiagnosis;
    const QLatin1String category(context.category != nullptr ? context.category : "");
    if (type != QtFatalMsg) {
        if (!category.startsWith(QLatin1String("qt.qpa"))) {
            d.Held.push_back(
                {type, context.file, context.line, context.function, context.category, message});
            return;
        }
        if (message.contains(QLatin1String("could not connect to display")))
            d.NoDisplay = true;
        if (const QString name = Quoted(message, QStringLiteral("platform plugin "));
            !name.isEmpty()) {
            d.Plugin = name;
            d.Missing = message.startsWith(QLatin1String("Could not find"));
        }
        return;
    }
    if (const qsizetype at = message.indexOf(QLatin1String("Available platform plugins are: "));
        at >= 0) {
        d.Available = message.mid(at + 32).trimmed();
        if (d.Available.endsWith(QLatin1Char('.')))
            d.Available.chop(1);
    }
    FailStart(d.Program, Reason(d, message));
}

// The handler the toolkit had before the program's, which gets every message the program's
// does not handle itself.
QtMessageHandler gRunningPrevious = nullptr;

// Installed once the toolkit runs. A Wayland compositor that goes away (the session ends,
// the compositor is stopped) takes the program's window with it, and the toolkit would then
// end the program with a failure code: the program ends as a window the compositor closed,
// with 0. Nothing is left to save or show.
void RunningMessageHandler(QtMsgType type, const QMessageLogContext& context,
                           const QString& message) {
    if (message.startsWith(QLatin1String("The Wayland connection broke")))
        std::_Exit(0);
    if (gRunningPrevious != nullptr)
        gRunningPrevious(type, context, message);
}

} // namespace

namespace {

class TQtBackend final : public IBackend {
  public:
    explicit TQtBackend(const char* programName);

    std::unique_ptr<INativeWindow> CreateFormWindow(TForm& form) override {
        return std::make_unique<qt::TFormWidget>(form);
    }
    std::unique_ptr<INativeWindow> CreatePanelWindow(TPanel& panel,
                                                     INativeWindow& parent) override {
        return std::make_unique<qt::TPanelWidget>(panel, parent);
    }
    std::unique_ptr<INativeWindow> CreateButtonWindow(TButton& button,
                                                      INativeWindow& parent) override {
        return std::make_unique<qt::TButtonWidget>(button, parent);
    }

    ITimerService& Timers() override { return FTimers; }
    IErrorReport& ErrorReport() override { return FReport; }
    ITextRenderer& TextRenderer() override { return FText; }
    TColor SystemColor(TSystemColor color) override { return qt::SystemColor(color); }
    std::int32_t FontPixelsPerInch() override { return FScreenPixelsPerInch; }
    std::int32_t NewWindowPixelsPerInch() override { return FScreenPixelsPerInch; }

    void PostToEventLoop(void (*call)()) override {
        // The queued call owns its slot object and deletes it once it has run.
        // NOLINTNEXTLINE(clang-analyzer-cplusplus.NewDeleteLeaks)
        QMetaObject::invokeMethod(qApp, call, Qt::QueuedConnection);
    }
    void EndPaintRound() override { qt::EndPaintRound(); }
    TShowState RequestedStartState() override { return qt::RequestedStartState(); }
    void RunEventLoop() override { QApplication::exec(); }
    void QuitEventLoop() override { QCoreApplication::quit(); }
    void ProcessEvents(int milliseconds) override {
        QCoreApplication::processEvents(QEventLoop::AllEvents, milliseconds);
    }

  private:
    // The desktop entry's name (velometra.desktop), the lowercase command's.
    static constexpr const char* DesktopName = "velometra";
    // The toolkit keeps references to these for its whole life.
    int FArgc = 1;
    char* FArgv[2] = {nullptr, nullptr};
    std::unique_ptr<QApplication> FApp;
    qt::TQtTimerService FTimers;
    qt::TQtErrorReport FReport;
    qt::TQtTextRenderer FText;
    std::int32_t FScreenPixelsPerInch = DesignPixelsPerInch;
};

TQtBackend::TQtBackend(const char* programName) {
    // The layer scales the layout itself, so canvas coordinates are device pixels.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    // A tick puts up a few rows. Through shared memory each such put costs a round trip and
    // a completion event that wakes the program twice more; a plain put costs neither.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
    // The toolkit names the X11 window's instance after argv[0] and its class after the
    // application: both are the desktop entry's name, which is also the Wayland app id, so a
    // dock or a task switcher finds the entry, its icon and its launch feedback by name.
    FArgv[0] = const_cast<char*>(DesktopName);
    TStartDiagnosis diagnosis;
    diagnosis.Program = FileNameOf(programName != nullptr ? programName : "Velometra");
    StartDiagnosis = &diagnosis;
    diagnosis.Previous = qInstallMessageHandler(StartMessageHandler);
    FApp = std::make_unique<QApplication>(FArgc, FArgv);
    QCoreApplication::setApplicationName(QString::fromLatin1(DesktopName));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(DesktopName));
    qInstallMessageHandler(diagnosis.Previous);
    StartDiagnosis = nullptr;
    // A platform without a screen (a frame buffer that is not there) has nowhere to show
    // the window.
    if (QGuiApplication::primaryScreen() == nullptr) {
        const std::string platform = QGuiApplication::platformName().toStdString();
        FailStart(diagnosis.Program, "the platform \"" + platform + "\" has no screen");
    }
    for (const auto& held : diagnosis.Held) {
        const QMessageLogContext context(held.File, held.Line, held.Function, held.Category);
        diagnosis.Previous(held.Type, context, held.Text);
    }
    if (const QtMessageHandler previous = qInstallMessageHandler(RunningMessageHandler);
        previous != RunningMessageHandler)
        gRunningPrevious = previous;
    InitResources();
    RegisterFallbackFont();
    qt::InstallAccessibility();
    // New windows open on the primary screen, whose DPI is also the font DPI. A screen of
    // whole scale R (Wayland's output scale) has R device pixels to each of its logical
    // ones, and the layer draws in device pixels: its DPI is R times the logical one.
    const QScreen* screen = QGuiApplication::primaryScreen();
    FScreenPixelsPerInch =
        screen != nullptr ? static_cast<std::int32_t>(std::lround(screen->logicalDotsPerInch())) *
                                qt::ScreenRatio(screen)
                          : DesignPixelsPerInch;
}

} // namespace

// Nothing to set: the dynamic loader follows the system's paths.
void PrepareProcess() {}

std::unique_ptr<IBackend> CreateBackend(const char* programName) {
    return std::make_unique<TQtBackend>(programName);
}

// The executable the program runs from, links followed: started as `velometra` (the link the
// package installs), it is still Velometra, and its error report keeps that title.
// Read with readlink itself: the standard library's path code would be paged in for this
// one call and stay resident for the program's life. A path longer than PATH_MAX (possible,
// though no real installation has one) falls back to argv0.
std::string ProgramPath(const char* argv0) {
    std::string running(PATH_MAX, '\0');
    const ssize_t length = readlink("/proc/self/exe", running.data(), running.size());
    if (length > 0 && static_cast<std::size_t>(length) < running.size()) {
        running.resize(static_cast<std::size_t>(length));
        return running;
    }
    return argv0 != nullptr && *argv0 != '\0' ? argv0 : "Velometra";
}

std::optional<TCodeModule> CodeModuleAt(const void* address) {
    Dl_info info{};
    if (dladdr(address, &info) == 0 || info.dli_fbase == nullptr)
        return std::nullopt;
    TCodeModule module;
    module.Base = reinterpret_cast<std::uintptr_t>(info.dli_fbase);
    if (info.dli_fname != nullptr)
        module.Path = info.dli_fname;
    return module;
}

} // namespace vcl

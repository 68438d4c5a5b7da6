// The native windows of the Qt backend: the form, its bevelled panels with the paint boxes
// they paint, the push buttons, focus, DPI changes and putting changed pixels up.
#include "platform/Forms.h"
#include "platform/qt/QtSupport.h"
#include "platform/qt/QtWidgets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegion>
#include <QResizeEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#if defined(_WIN32)
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace vcl::qt {

namespace {

// Changed rows held back until the round of paints is over.
std::vector<std::pair<QPointer<QWidget>, QRegion>> gPutUps;
// Panels being painted: a repaint from inside one would recurse.
int gPanelPaints = 0;

struct TPanelPaint {
    TPanelPaint() { ++gPanelPaints; }
    ~TPanelPaint() { --gPanelPaints; }
    TPanelPaint(const TPanelPaint&) = delete;
    TPanelPaint& operator=(const TPanelPaint&) = delete;
};

QRect ToQRect(const TRect& rect) {
    return {rect.Left, rect.Top, rect.Width(), rect.Height()};
}

// A panel's paint event, as TPanel::Expose draws into it.
class TExposedArea final : public IExposedArea {
  public:
    TExposedArea(QWidget& widget, const QRegion& region)
        : FWidget(widget), FPainter(&widget), FExposed(region.intersected(widget.rect())),
          FRegion(region) {}

    bool FillAround(const std::vector<TRect>& holes, TColor color) override {
        QRegion background = FRegion;
        for (const TRect& hole : holes)
            background -= ToQRect(hole);
        if (background.isEmpty())
            return false;
        FPainter.setClipRegion(background);
        FPainter.fillRect(FWidget.rect(), ToQColor(color));
        FPainter.setClipping(false);
        return true;
    }
    void FillRect(const TRect& rect, TColor color) override {
        FPainter.fillRect(ToQRect(rect), ToQColor(color));
    }
    bool Exposes(const TRect& rect) const override { return FExposed.intersects(ToQRect(rect)); }
    void Copy(const raster::TPixelBuffer& pixels, TPoint origin) override {
        const QRect place(origin.X, origin.Y, pixels.Width, pixels.Height);
        // Only what the paint event asks for is copied: after a paint that changed little
        // that is a few rows, not the whole surface.
        const QImage image(reinterpret_cast<const uchar*>(pixels.Pixels), pixels.Width,
                           pixels.Height, pixels.Stride * 4, QImage::Format_RGB32);
        for (const QRect& r : FExposed.intersected(place))
            FPainter.drawImage(r.topLeft(), image, r.translated(-place.topLeft()));
    }
    void PutUpLater(const TRect& rect) override {
        const QRegion rest = QRegion(ToQRect(rect)).subtracted(FExposed);
        if (!rest.isEmpty())
            FWidget.update(rest);
    }

  private:
    QWidget& FWidget;
    QPainter FPainter;
    QRegion FExposed;
    QRegion FRegion;
};

} // namespace

TPanelWidget::TPanelWidget(TPanel& panel, INativeWindow& parent)
    : TQtWindow<QWidget>(Widget(&parent)), FPanel(&panel) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    SetBounds(panel.BoundsRect());
}

TPanelWidget::~TPanelWidget() {
    ReleaseAccessibleChildren();
}

void TPanelWidget::paintEvent(QPaintEvent* event) {
    const TPanelPaint painting;
    TExposedArea area(*this, event->region());
    FPanel->Expose(area);
}

TButtonWidget::TButtonWidget(TButton& button, INativeWindow& parent)
    : TQtWindow<QPushButton>(Widget(&parent)) {
    setFocusPolicy(Qt::StrongFocus);
    // Enter clicks the focused button, as Space does.
    setAutoDefault(true);
    QObject::connect(this, &QPushButton::clicked, this, [&button] { button.Click(); });
    SetBounds(button.BoundsRect());
}

void TButtonWidget::SetText(const String& text) {
    setText(ToQString(text));
}

namespace {

bool SizedBySystem(const QWidget* window) {
    return (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) != 0;
}

} // namespace

TFormWidget::TFormWidget(TForm& form) : TQtWindow<QWidget>(nullptr), FForm(&form) {
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, ToQColor(form.Color()));
    setPalette(colours);
    resize(form.ClientWidth(), form.ClientHeight());
    setWindowIcon(QIcon(QStringLiteral(":/velometra/icon.png")));
}

// A maximised or full-screen window has the size the system gives it; the form's size
// follows that through the window's resize events instead.
void TFormWidget::SetBounds(const TRect& bounds) {
    if (!SizedBySystem(this))
        resize(bounds.Width(), bounds.Height());
}

void TFormWidget::SetText(const String& text) {
    setWindowTitle(ToQString(text));
}

void TFormWidget::Show(TShowState state) {
    switch (state) {
    case TShowState::Maximized:
        showMaximized();
        break;
    case TShowState::MinimizedWithoutActivation:
        setAttribute(Qt::WA_ShowWithoutActivating);
        showMinimized();
        break;
    case TShowState::Normal:
        show();
        raise();
        activateWindow();
        break;
    }
    // The window exists now: its exposes repaint the paint boxes (installing again is a no-op).
    if (QWindow* window = windowHandle())
        window->installEventFilter(this);
}

void TFormWidget::Close() {
    close();
}

void TFormWidget::SetTabOrder(const std::vector<INativeWindow*>& order) {
    QWidget* previous = nullptr;
    for (INativeWindow* control : order) {
        if (previous != nullptr)
            QWidget::setTabOrder(previous, Widget(control));
        previous = Widget(control);
    }
    if (!order.empty())
        Widget(order.front())->setFocus();
}

void TFormWidget::FollowMonitor() {
    winId();
    QWindow* window = windowHandle();
    if (window == nullptr)
        return;
    // Queued: the toolkit reports a new screen from inside the move that caused it, and
    // would give the window its old size again once that move finishes.
    // By the time it runs the screen may be gone, so the window's current one is used.
    QObject::connect(
        window, &QWindow::screenChanged, this,
        [this] {
            Watch(CurrentScreen());
            Rescale(CurrentScreen());
        },
        Qt::QueuedConnection);
    Watch(window->screen());
    // The layout was scaled for the screen new windows open on; a window that the system
    // put on another one takes that screen's DPI before it is first shown.
    if (window->screen() != QGuiApplication::primaryScreen())
        Rescale(window->screen());
}

// The user or the system sized the window: the form's client size follows, so that a later
// rescale starts from the size the window has, not from the layout's.
void TFormWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QSize size = event->size();
    if (size.width() != FForm->ClientWidth() || size.height() != FForm->ClientHeight())
        FForm->SetClientSize(size.width(), size.height());
}

void TFormWidget::closeEvent(QCloseEvent* event) {
    event->accept();
    FForm->CloseRequested();
}

bool TFormWidget::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::ApplicationPaletteChange:
    case QEvent::ThemeChange:
    case QEvent::StyleChange:
        ColorsChanged();
        break;
    default:
        break;
    }
    return handled;
}

// The toolkit keeps the window's pixels and only shows them again when the window system
// exposes it; the paint boxes paint afresh instead, since what they show may have changed
// without a request.
bool TFormWidget::eventFilter(QObject* watched, QEvent* event) {
    // The toolkit no longer tells which part was exposed: the whole window is painted.
    if (event->type() == QEvent::Expose && watched == windowHandle() && windowHandle()->isExposed())
        RepaintAll();
    return QWidget::eventFilter(watched, event);
}

void TFormWidget::ColorsChanged() {
    // Setting the window's own colour below sends another palette change.
    if (FRecolouring)
        return;
    FRecolouring = true;
    SystemColorsChanged();
    // The form's face is a system colour, resolved when it is set.
    const QColor face = ToQColor(FForm->Color());
    if (palette().color(QPalette::Window) != face) {
        QPalette colours = palette();
        colours.setColor(QPalette::Window, face);
        setPalette(colours);
    }
    FRecolouring = false;
    RepaintAll();
}

// The panels are opaque: a repaint of the window alone leaves them as they are.
void TFormWidget::RepaintAll() {
    update();
    for (TPanelWidget* panel : findChildren<TPanelWidget*>())
        panel->update();
}

void TFormWidget::Watch(QScreen* screen) {
    QObject::disconnect(FDpiConnection);
    if (screen != nullptr) {
        FDpiConnection = QObject::connect(
            screen, &QScreen::logicalDotsPerInchChanged, this, [this] { Rescale(CurrentScreen()); },
            Qt::QueuedConnection);
    }
}

QScreen* TFormWidget::CurrentScreen() const {
    return windowHandle() != nullptr ? windowHandle()->screen() : nullptr;
}

void TFormWidget::Rescale(QScreen* screen) {
    if (screen == nullptr)
        return;
    const auto monitorPpi = static_cast<std::int32_t>(std::lround(screen->logicalDotsPerInch()));
    if (!FForm->RescaleNeeded(monitorPpi))
        return;
    const QSize given = size();
    setUpdatesEnabled(false);
    FForm->ScaleForPPI(monitorPpi);
    // A maximised or full-screen window keeps the size the system gave it on this screen.
    if (SizedBySystem(this))
        FForm->SetClientSize(given.width(), given.height());
    setUpdatesEnabled(true);
    // Everything again, at the new scale.
    update();
}

void QueuePutUp(QWidget* widget, const std::vector<TRect>& rects) {
    QRegion region;
    for (const TRect& r : rects)
        region += ToQRect(r);
    gPutUps.emplace_back(widget, region);
}

void FlushPutUps() {
    std::vector<std::pair<QPointer<QWidget>, QRegion>> pending;
    pending.swap(gPutUps);
    std::vector<QPointer<QWidget>> windows;
    for (const auto& [widget, region] : pending) {
        if (widget.isNull())
            continue;
        widget->update(region);
        if (std::find(windows.begin(), windows.end(), widget->window()) == windows.end())
            windows.emplace_back(widget->window());
    }
    // Painted and flushed now, as part of the round, and in one paint per window for both
    // instruments; left to the event loop it would cost one more pass through it.
    if (gPanelPaints > 0)
        return;
    for (const QPointer<QWidget>& window : windows) {
        if (!window.isNull())
            QCoreApplication::sendPostedEvents(window, QEvent::UpdateRequest);
    }
}

// A shortcut set to open maximised, or a start minimised in the background: only Windows
// passes such a request to a program.
TShowState RequestedStartState() {
#if defined(_WIN32)
    STARTUPINFOW info{};
    info.cb = sizeof info;
    GetStartupInfoW(&info);
    if ((info.dwFlags & STARTF_USESHOWWINDOW) != 0) {
        if (info.wShowWindow == SW_SHOWMAXIMIZED)
            return TShowState::Maximized;
        if (info.wShowWindow == SW_SHOWMINNOACTIVE)
            return TShowState::MinimizedWithoutActivation;
    }
#endif
    return TShowState::Normal;
}

} // namespace vcl::qt

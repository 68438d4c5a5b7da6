// The form's top-level window: its size and caption, showing it, the tab order, following the
// DPI and scale of its screen, its colours and its icon; and how the first window is shown.
#include "platform/Forms.h"
#include "platform/qt/QtIconPixels.h"
#include "platform/qt/QtSupport.h"
#include "platform/qt/QtWidgets.h"

#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QResizeEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <cmath>
#include <cstdint>
#include <vector>

namespace vcl::qt {

namespace {

// The icon from pixels built into the program: decoding its PNGs would load the toolkit's
// image-format plugins, half a megabyte and several libraries for a few small pictures. Every
// size goes along, so the window manager picks the one it shows rather than scaling one.
QIcon WindowIcon() {
    QIcon icon;
    for (const TIconImage& image : kIconImages) {
        const QImage pixels(reinterpret_cast<const uchar*>(image.Pixels), image.Size, image.Size,
                            static_cast<qsizetype>(image.Size) * 4, QImage::Format_ARGB32);
        icon.addPixmap(QPixmap::fromImage(pixels));
    }
    return icon;
}

bool SizedBySystem(const QWidget* window) {
    return (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) != 0;
}

} // namespace

TFormWidget::TFormWidget(TForm& form)
    : TQtWindow<QWidget>(nullptr), FForm(&form),
      // New windows open on the primary screen, whose scale the layout was made for.
      FRatio(ScreenRatio(QGuiApplication::primaryScreen())) {
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, ToQColor(form.Color()));
    setPalette(colours);
    resize(LogicalSize(form.ClientWidth(), form.ClientHeight(), FRatio));
    setWindowIcon(WindowIcon());
}

// A maximised or full-screen window has the size the system gives it; the form's size
// follows that through the window's resize events instead.
void TFormWidget::SetBounds(const TRect& bounds) {
    if (!SizedBySystem(this))
        resize(LogicalSize(bounds.Width(), bounds.Height(), FRatio));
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
    if (window->screen() != QGuiApplication::primaryScreen() ||
        ScreenRatio(window->screen()) != FRatio)
        Rescale(window->screen());
}

// The user or the system sized the window: the form's client size follows, so that a later
// rescale starts from the size the window has, not from the layout's.
void TFormWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QSize size = event->size() * FRatio;
    // A device size that is not a whole number of logical pixels rounds up in the window.
    if (LogicalSize(FForm->ClientWidth(), FForm->ClientHeight(), FRatio) != event->size())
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
    // Qt's expose event carries no region here: the whole window is painted.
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
    // A window on a screen of ratio R works at R times the screen's logical DPI, in device
    // pixels.
    const int ratio = ScreenRatio(screen);
    const auto monitorPpi =
        static_cast<std::int32_t>(std::lround(screen->logicalDotsPerInch())) * ratio;
    if (!FForm->RescaleNeeded(monitorPpi)) {
        if (ratio != FRatio)
            Reratio(ratio);
        return;
    }
    const QSize given = size();
    setUpdatesEnabled(false);
    // The bounds that follow are device pixels of the new ratio.
    FRatio = ratio;
    FForm->ScaleForPPI(monitorPpi);
    // A maximised or full-screen window keeps the size the system gave it on this screen.
    if (SizedBySystem(this))
        FForm->SetClientSize(given.width() * ratio, given.height() * ratio);
    setUpdatesEnabled(true);
    // Everything again, at the new scale.
    update();
}

// The same DPI at another ratio (from a screen of 192 DPI to one of scale 2): the layout
// stays as it is in device pixels, and every window takes its logical bounds and font anew.
void TFormWidget::Reratio(int ratio) {
    setUpdatesEnabled(false);
    FRatio = ratio;
    if (!SizedBySystem(this))
        resize(LogicalSize(FForm->ClientWidth(), FForm->ClientHeight(), ratio));
    for (const auto& component : FForm->Components()) {
        const auto* control = dynamic_cast<const TWinControl*>(component.get());
        if (control != nullptr && control->Handle() != nullptr) {
            control->Handle()->SetBounds(control->BoundsRect());
            control->Handle()->SetFont(control->Font());
        }
    }
    setUpdatesEnabled(true);
    update();
}

// A shortcut set to open maximised, or a start minimised in the background: only Windows
// passes such a request to a program, and this backend runs elsewhere.
TShowState RequestedStartState() {
    return TShowState::Normal;
}

} // namespace vcl::qt

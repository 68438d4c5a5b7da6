// The native windows of the Qt backend: the form, its bevelled panels with the paint boxes
// they paint, the push buttons, focus, DPI changes and putting changed pixels up.
#include "platform/Forms.h"
#include "platform/qt/QtIconPixels.h"
#include "platform/qt/QtSupport.h"
#include "platform/qt/QtWidgets.h"

#include <QApplication>
#include <QBackingStore>
#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRegion>
#include <QResizeEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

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

bool gUseWindowPictures = true;

// An image's serial number: the same image for its whole life, however often it is drawn on.
qint64 Serial(const QImage& image) {
    return image.cacheKey() >> 32;
}

// A paint event, as TPanel::Expose draws into it. The layer's coordinates are device
// pixels; the painter's are logical ones, so a device rectangle goes to the painter divided
// by the ratio, which the toolkit multiplies back onto whole device pixels.
class TExposedArea final : public IExposedArea {
  public:
    // target: where the paint goes, at offset from the widget; toWindow: whether that is the
    // window system's picture of the window; lost: whether that picture was made anew.
    TExposedArea(QWidget& widget, const QRegion& region, int ratio, const QPaintDevice* target,
                 QPoint offset, bool toWindow, bool lost)
        : FWidget(widget), FRatio(ratio),
          FRegion(ToDevice(region.intersected(widget.rect()), ratio)),
          FTarget(target != nullptr && target->devType() == QInternal::Image
                      ? static_cast<const QImage*>(target)
                      : nullptr),
          FOffset(offset), FToWindow(toWindow), FLost(lost) {}

    bool FillAround(const std::vector<TRect>& holes, TColor color) override {
        QRegion background = FRegion;
        for (const TRect& hole : holes)
            background -= ToQRect(hole);
        if (background.isEmpty())
            return false;
        for (const QRect& r : background)
            Painter().fillRect(Logical(r), ToQColor(color));
        return true;
    }
    void FillRect(const TRect& rect, TColor color) override {
        Painter().fillRect(Logical(ToQRect(rect)), ToQColor(color));
    }
    bool Exposes(const TRect& rect) const override { return FRegion.intersects(ToQRect(rect)); }
    TRect ExposedPart(const TRect& rect) const override {
        const QRect part = FRegion.intersected(ToQRect(rect)).boundingRect();
        return part.isEmpty()
                   ? TRect{}
                   : TRect{part.x(), part.y(), part.x() + part.width(), part.y() + part.height()};
    }
    void Copy(const raster::TPixelBuffer& pixels, TPoint origin) override {
        // A paint box that drew straight into the target is there already.
        if (Within(pixels, origin))
            return;
        const QRect place(origin.X, origin.Y, pixels.Width, pixels.Height);
        // Only what the paint event asks for is copied: after a paint that changed little
        // that is a few rows, not the whole surface. The picture is handed over at the
        // window's ratio, so each of its pixels lands on one device pixel.
        QImage image(reinterpret_cast<const uchar*>(pixels.Pixels), pixels.Width, pixels.Height,
                     static_cast<qsizetype>(pixels.Stride) * 4, QImage::Format_RGB32);
        image.setDevicePixelRatio(FRatio);
        for (const QRect& r : FRegion.intersected(place)) {
            Painter().drawImage(Logical(r).topLeft(), image,
                                QRectF(r.translated(-place.topLeft())));
        }
    }
    void PutUpLater(const TRect& rect) override {
        // A paint into anything else (a grab of the window) puts nothing on screen.
        const QRegion rest =
            FToWindow ? QRegion(ToQRect(rect)).subtracted(FRegion) : QRegion(ToQRect(rect));
        if (!rest.isEmpty())
            FWidget.update(ToLogical(rest, FRatio));
    }
    bool ShownLost() const override { return FLost; }

  private:
    QWidget& FWidget;
    // Opened on the first fill or copy: a paint box that drew straight into the window's
    // picture needs neither, and a painter costs more than the rest of such a paint.
    std::optional<QPainter> FPainter;
    int FRatio;
    QRegion FRegion; // what is exposed, in device pixels
    const QImage* FTarget;
    QPoint FOffset;
    bool FToWindow;
    bool FLost;

    // Whether pixels are the target's own, placed at origin.
    bool Within(const raster::TPixelBuffer& pixels, TPoint origin) const {
        if (FTarget == nullptr || FRatio != 1 || FTarget->depth() != 32)
            return false;
        const QPoint at = FOffset + QPoint(origin.X, origin.Y);
        if (!FTarget->rect().contains(at))
            return false;
        return reinterpret_cast<const uchar*>(pixels.Pixels) ==
               FTarget->constScanLine(at.y()) + static_cast<std::ptrdiff_t>(at.x()) * 4;
    }

    QPainter& Painter() {
        if (!FPainter)
            FPainter.emplace(&FWidget);
        return *FPainter;
    }

    QRectF Logical(const QRect& device) const {
        return {device.x() / qreal(FRatio), device.y() / qreal(FRatio),
                device.width() / qreal(FRatio), device.height() / qreal(FRatio)};
    }
};

} // namespace

int WholeRatio(qreal devicePixelRatio) {
    const long whole = std::lround(devicePixelRatio);
    return whole > 1 && std::abs(devicePixelRatio - static_cast<qreal>(whole)) < 1e-6
               ? static_cast<int>(whole)
               : 1;
}

int ScreenRatio(const QScreen* screen) {
    return screen != nullptr ? WholeRatio(screen->devicePixelRatio()) : 1;
}

int DeviceRatio(const QWidget* widget) {
    const QWidget* window = widget != nullptr ? widget->window() : nullptr;
    if (window == nullptr)
        return 1;
    if (const auto* form = dynamic_cast<const TFormWidget*>(window))
        return form->Ratio();
    return WholeRatio(window->devicePixelRatio());
}

QRect ToLogical(const TRect& rect, int ratio) {
    if (ratio == 1)
        return ToQRect(rect);
    // Outward: floor the top-left, ceil the bottom-right.
    const auto down = [ratio](int v) { return v >= 0 ? v / ratio : -((-v + ratio - 1) / ratio); };
    const auto up = [&down](int v) { return -down(-v); };
    const int left = down(rect.Left);
    const int top = down(rect.Top);
    return {left, top, up(rect.Right) - left, up(rect.Bottom) - top};
}

QSize LogicalSize(int width, int height, int ratio) {
    return ToLogical(TRect{0, 0, width, height}, ratio).size();
}

QRegion ToLogical(const QRegion& deviceRegion, int ratio) {
    if (ratio == 1)
        return deviceRegion;
    QRegion logical;
    for (const QRect& r : deviceRegion)
        logical +=
            ToLogical(TRect{r.left(), r.top(), r.x() + r.width(), r.y() + r.height()}, ratio);
    return logical;
}

QRegion ToDevice(const QRegion& logicalRegion, int ratio) {
    if (ratio == 1)
        return logicalRegion;
    QRegion device;
    for (const QRect& r : logicalRegion)
        device += QRect(r.x() * ratio, r.y() * ratio, r.width() * ratio, r.height() * ratio);
    return device;
}

QFont ToQFont(const TFont& font, int ratio, int logicalDpi) {
    QFont result = ToQFont(font);
    // Point sizes are fractional where pixel sizes are not: the device height over the ratio
    // need not be a whole logical pixel.
    if (ratio > 1 && logicalDpi > 0)
        result.setPointSizeF(result.pixelSize() * 72.0 / (ratio * logicalDpi));
    return result;
}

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
    // The toolkit paints a window into its backing store, or a grab into another device.
    QPoint offset;
    const QPaintDevice* target = redirected(&offset);
    const QBackingStore* store = backingStore();
    const bool toWindow = target == nullptr || store == nullptr ||
                          target == const_cast<QBackingStore*>(store)->paintDevice();
    bool lost = false;
    if (toWindow && FPictureSerial != 0) {
        const QImage* picture = WindowPicture(this);
        lost = picture == nullptr || Serial(*picture) != FPictureSerial;
        FPictureSerial = 0;
    }
    TExposedArea area(*this, event->region(), DeviceRatio(this), target, -offset, toWindow, lost);
    FPanel->Expose(area);
}

raster::TPixelBuffer TPanelWidget::ShownPixels(const TRect& rect) {
    QImage* picture = WindowPicture(this);
    if (picture == nullptr)
        return {};
    const QPoint at = mapTo(window(), QPoint(rect.Left, rect.Top));
    if (rect.Width() <= 0 || rect.Height() <= 0 ||
        !picture->rect().contains(QRect(at, QSize(rect.Width(), rect.Height()))))
        return {};
    FPictureSerial = Serial(*picture);
    // Written through the image's own storage: bits() would copy an image that is shared.
    auto* first =
        reinterpret_cast<raster::TPixel*>(const_cast<uchar*>(picture->constScanLine(at.y())));
    return {first + at.x(), rect.Width(), rect.Height(),
            static_cast<int>(picture->bytesPerLine() / 4)};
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

QImage* WindowPicture(const QWidget* widget) {
    static const bool kept = QGuiApplication::platformName() == QLatin1String("xcb") ||
                             QGuiApplication::platformName() == QLatin1String("offscreen");
    if (!kept || !gUseWindowPictures || widget == nullptr || DeviceRatio(widget) != 1)
        return nullptr;
    const QWidget* window = widget->window();
    // A translucent window's picture is cleared before each paint.
    if (window->testAttribute(Qt::WA_TranslucentBackground))
        return nullptr;
    QBackingStore* store = window->backingStore();
    QPaintDevice* device = store != nullptr ? store->paintDevice() : nullptr;
    if (device == nullptr || device->devType() != QInternal::Image)
        return nullptr;
    auto* picture = static_cast<QImage*>(device);
    // The layer's pixels are opaque 0xffRRGGBB: the same in either format.
    const QImage::Format format = picture->format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied)
        return nullptr;
    // A window resized since its last paint has a picture of the old size until the next.
    if (picture->devicePixelRatio() != 1.0 || picture->size() != window->size())
        return nullptr;
    return picture;
}

void UseWindowPictures(bool use) {
    gUseWindowPictures = use;
}

void QueuePutUp(QWidget* widget, const std::vector<TRect>& rects) {
    const int ratio = DeviceRatio(widget);
    QRegion region;
    for (const TRect& r : rects)
        region += ToLogical(r, ratio);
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
// passes such a request to a program, and this backend runs elsewhere.
TShowState RequestedStartState() {
    return TShowState::Normal;
}

} // namespace vcl::qt

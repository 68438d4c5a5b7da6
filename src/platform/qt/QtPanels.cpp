// The panels' widgets and their paints: what the toolkit asks to be drawn, drawn through
// TPanel::Expose; the window system's picture that paint boxes draw into; and the put-ups of a
// round of paints, repainted and flushed together.
#include "platform/Controls.h"
#include "platform/qt/QtSupport.h"
#include "platform/qt/QtWidgets.h"

#include <QBackingStore>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <algorithm>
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

bool gUseWindowPictures = true;

// An image's serial number: the same image for its whole life, however often it is drawn on.
std::uint64_t Serial(const QImage& image) {
    return static_cast<std::uint64_t>(image.cacheKey()) >> 32;
}

// A paint event, as TPanel::Expose draws into it. The layer's coordinates are device
// pixels; the painter's are logical ones, so a device rectangle goes to the painter divided
// by the ratio, which the toolkit multiplies back onto whole device pixels.
class TExposedArea final : public IExposedArea {
  public:
    // toWindow: whether the paint goes into the window system's picture of the window.
    TExposedArea(QWidget& widget, const QRegion& region, int ratio, bool toWindow)
        : FWidget(widget), FRatio(ratio),
          FRegion(ToDevice(region.intersected(widget.rect()), ratio)), FToWindow(toWindow) {}

    std::vector<TRect> Rects() const override {
        std::vector<TRect> rects;
        for (const QRect& r : FRegion)
            rects.push_back({r.x(), r.y(), r.x() + r.width(), r.y() + r.height()});
        return rects;
    }
    void FillRect(const TRect& rect, TColor color) override {
        Painter().fillRect(Logical(ToQRect(rect)), ToQColor(color));
    }
    void Copy(const raster::TPixelBuffer& pixels, TPoint origin) override {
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
    bool IntoPicture() const override { return FToWindow; }

  private:
    QWidget& FWidget;
    // Opened on the first fill or copy: a paint box that drew straight into the window's
    // picture needs neither, and a painter costs more than the rest of such a paint.
    std::optional<QPainter> FPainter;
    int FRatio;
    QRegion FRegion; // what is exposed, in device pixels
    bool FToWindow;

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
    const QPaintDevice* target = redirected(nullptr);
    const QBackingStore* store = backingStore();
    const bool toWindow = target == nullptr || store == nullptr ||
                          target == const_cast<QBackingStore*>(store)->paintDevice();
    TExposedArea area(*this, event->region(), DeviceRatio(this), toWindow);
    FPanel->Expose(area);
}

// Where the toolkit keeps a picture of the window that paints may draw into, paint boxes draw
// straight into it; elsewhere (Wayland, a fractional or whole ratio above 1) only the panel's
// paint takes pixels.
TPutUpOffer TPanelWidget::PutUpOffer() const {
    return WindowPicture(this) != nullptr ? TPutUpOffer::Picture : TPutUpOffer::SystemPaint;
}

TWindowPicture TPanelWidget::Picture(const TRect& rect) {
    QImage* picture = WindowPicture(this);
    if (picture == nullptr)
        return {};
    const QPoint at = mapTo(window(), QPoint(rect.Left, rect.Top));
    if (rect.Width() <= 0 || rect.Height() <= 0 ||
        !picture->rect().contains(QRect(at, QSize(rect.Width(), rect.Height()))))
        return {};
    // Written through the image's own storage: bits() would copy an image that is shared.
    auto* first =
        reinterpret_cast<raster::TPixel*>(const_cast<uchar*>(picture->constScanLine(at.y())));
    return {{first + at.x(), rect.Width(), rect.Height(),
             static_cast<int>(picture->bytesPerLine() / 4)},
            Serial(*picture)};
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

void EndPaintRound() {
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

} // namespace vcl::qt

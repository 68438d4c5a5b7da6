// What every window of the Qt backend does alike: the device pixel ratio it works at, and the
// conversions between the layer's device pixels and the toolkit's logical ones.
#include "platform/qt/QtSupport.h"
#include "platform/qt/QtWidgets.h"

#include <QFont>
#include <QRect>
#include <QRegion>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace vcl::qt {

QRect ToQRect(const TRect& rect) {
    return {rect.Left, rect.Top, rect.Width(), rect.Height()};
}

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

} // namespace vcl::qt

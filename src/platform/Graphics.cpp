#include "platform/Graphics.h"

#include "platform/SysUtils.h"
#include "platform/TextCache.h"

#include <algorithm>

namespace vcl {

namespace {

// The classic desktop defaults, used until a backend installs its own palette.
TColor DefaultSystemColor(int index) {
    switch (index) {
    case scWindowText:
        return clBlack;
    case scBtnFace:
        return 0xF0F0F0;
    case scBtnShadow:
        return 0xA0A0A0;
    case scBtnHighlight:
        return clWhite;
    default:
        return clBlack;
    }
}

// Text cells near the ends of the coordinate range are cut off rather than wrapped around.
std::int32_t SaturatingAdd(std::int32_t a, std::int32_t b) {
    const std::int64_t sum = static_cast<std::int64_t>(a) + b;
    return sum > INT32_MAX   ? INT32_MAX
           : sum < INT32_MIN ? INT32_MIN
                             : static_cast<std::int32_t>(sum);
}

TSystemColorLookup gSystemColorLookup = DefaultSystemColor;
ITextRenderer* gTextRenderer = nullptr;
// Labels are drawn again on every paint: their pixels are kept rather than drawn anew.
TTextCache gTextCache;

} // namespace

int TFont::ScreenPixelsPerInch = 96;

void SetSystemColorLookup(TSystemColorLookup lookup) {
    gSystemColorLookup = lookup != nullptr ? lookup : DefaultSystemColor;
}

void SystemColorsChanged() {
    gTextCache.Clear();
}

TColor ColorToRGB(TColor color) {
    if ((color & clSystemColor) == clSystemColor)
        return gSystemColorLookup(color & 0xFF) & 0xFFFFFF;
    return color & 0xFFFFFF;
}

raster::TPixel ColorToPixel(TColor color) {
    const auto rgb = static_cast<std::uint32_t>(ColorToRGB(color));
    const std::uint32_t r = rgb & 0xFF;
    const std::uint32_t g = (rgb >> 8) & 0xFF;
    const std::uint32_t b = (rgb >> 16) & 0xFF;
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

void SetTextRenderer(ITextRenderer* renderer) {
    gTextRenderer = renderer;
    gTextCache.Clear();
}
ITextRenderer* TextRenderer() {
    return gTextRenderer;
}

std::int32_t TFont::Size() const {
    return -MulDiv(FHeight, 72, ScreenPixelsPerInch);
}

void TFont::SetSize(std::int32_t points) {
    FHeight = -MulDiv(points, ScreenPixelsPerInch, 72);
}

void TCanvas::Bind(const raster::TPixelBuffer& target, raster::TPixel background) {
    FTarget = target;
    FBackground = background;
    FBackgroundPending = Bound();
}

void TCanvas::Unbind() {
    if (Bound()) {
        Prepare();
        if (gTextRenderer != nullptr)
            gTextRenderer->Release(FTarget);
    }
    FTarget = {};
}

void TCanvas::Prepare() {
    if (!FBackgroundPending)
        return;
    FBackgroundPending = false;
    raster::FillRect(FTarget, 0, 0, FTarget.Width, FTarget.Height, FBackground);
}

const raster::TPixel* TCanvas::BrushFill(raster::TPixel& storage) const {
    if (Brush.Style() == bsClear)
        return nullptr;
    storage = ColorToPixel(Brush.Color());
    return &storage;
}

void TCanvas::FillRect(const TRect& rect) {
    if (!Bound())
        return;
    if (rect.Left <= 0 && rect.Top <= 0 && rect.Right >= FTarget.Width &&
        rect.Bottom >= FTarget.Height)
        FBackgroundPending = false; // every pixel is about to be written anyway
    Prepare();
    raster::FillRect(FTarget, rect.Left, rect.Top, rect.Right, rect.Bottom,
                     ColorToPixel(Brush.Color()));
}

void TCanvas::Rectangle(const TRect& rect) {
    Rectangle(rect.Left, rect.Top, rect.Right, rect.Bottom);
}

void TCanvas::Rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    if (!Bound())
        return;
    Prepare();
    raster::TPixel fill;
    if (BrushFill(fill) != nullptr) {
        // The inside lies within the outline; normalising first keeps swapped boxes alike.
        const std::int32_t left = x1 < x2 ? x1 : x2;
        const std::int32_t right = x1 < x2 ? x2 : x1;
        const std::int32_t top = y1 < y2 ? y1 : y2;
        const std::int32_t bottom = y1 < y2 ? y2 : y1;
        raster::FillRect(FTarget, left, top, right, bottom, fill);
    }
    raster::FrameRect(FTarget, x1, y1, x2, y2, ColorToPixel(Pen.Color()));
}

void TCanvas::Ellipse(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    if (!Bound())
        return;
    Prepare();
    raster::TPixel fill;
    raster::Ellipse(FTarget, x1, y1, x2, y2, ColorToPixel(Pen.Color()), BrushFill(fill));
}

void TCanvas::Polygon(std::initializer_list<TPoint> points) {
    Polygon(std::vector<TPoint>(points));
}

void TCanvas::Polygon(const std::vector<TPoint>& points) {
    if (!Bound())
        return;
    Prepare();
    FVertices.resize(points.size());
    std::transform(points.begin(), points.end(), FVertices.begin(), [](const TPoint& p) {
        return raster::TVertex{p.X, p.Y};
    });
    raster::TPixel fill;
    raster::Polygon(FTarget, FVertices.data(), FVertices.size(), ColorToPixel(Pen.Color()),
                    BrushFill(fill));
}

void TCanvas::MoveTo(std::int32_t x, std::int32_t y) {
    FPenPos = {x, y};
}

void TCanvas::LineTo(std::int32_t x, std::int32_t y) {
    if (Bound()) {
        Prepare();
        raster::Line(FTarget, FPenPos.X, FPenPos.Y, x, y, ColorToPixel(Pen.Color()));
    }
    FPenPos = {x, y};
}

TPoint TCanvas::Extent(const String& text) {
    if (gTextRenderer == nullptr)
        throw Exception(u"No text renderer is installed");
    return gTextRenderer->Extent(Font, text);
}

std::int32_t TCanvas::TextWidth(const String& text) {
    return Extent(text).X;
}
std::int32_t TCanvas::TextHeight(const String& text) {
    return Extent(text).Y;
}

void TCanvas::TextOut(std::int32_t x, std::int32_t y, const String& text) {
    const TPoint extent = Extent(text);
    const std::int32_t right = SaturatingAdd(x, extent.X);
    if (Bound()) {
        Prepare();
        if (Brush.Style() == bsSolid) {
            raster::FillRect(FTarget, x, y, right, SaturatingAdd(y, extent.Y),
                             ColorToPixel(Brush.Color()));
        }
        gTextCache.Draw(*gTextRenderer, FTarget, x, y, Font, text, extent);
    }
    FPenPos = {right, y};
}

} // namespace vcl

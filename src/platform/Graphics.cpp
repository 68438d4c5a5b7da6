/*
 * Records canvas drawing as operations instead of setting pixels. Each drawing method takes the
 * current pen, brush or font, resolves its colours to pixel values at once, and appends the result
 * to the record bound by BindRecord, so later changes to the tools leave recorded operations
 * alone. Text is measured by the installed renderer unless the previous paint's record holds the
 * same text at the same step. A system colour goes through the services' lookup, or a small
 * built-in table when there is none.
 */
#include "platform/Graphics.h"

#include "platform/PaintRecord.h"
#include "platform/SysUtils.h"

#include <algorithm>

namespace vcl {

namespace {

// The classic desktop defaults, used until a backend installs its own palette.
TColor DefaultSystemColor(TSystemColor color) {
    switch (color) {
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
    // The sum is formed in 64 bits, where two 32-bit values cannot overflow: 2147483640 + 20 gives
    // 2147483660, which is then cut to 2147483647.
    const std::int64_t sum = static_cast<std::int64_t>(a) + b;
    return sum > INT32_MAX   ? INT32_MAX
           : sum < INT32_MIN ? INT32_MIN
                             : static_cast<std::int32_t>(sum);
}

} // namespace

// Only the conversions in Size and SetSize use this. A font stores pixels, so changing the value
// later does not rescale heights already set.
int TFont::ScreenPixelsPerInch = 96;

void SystemColorsChanged() {
    DistrustKeptPaints();
}

void TextRendererChanged() {
    DistrustKeptPaints();
}

TColor ColorToRGB(TColor color) {
    // Every bit of the marker must be present, not just some of them; the low byte then selects
    // the system colour.
    if ((color & clSystemColor) == clSystemColor) {
        const TSystemColorLookup lookup = Services().SystemColors;
        const auto index = static_cast<TSystemColor>(color & 0xFF);
        return (lookup != nullptr ? lookup(index) : DefaultSystemColor(index)) & 0xFFFFFF;
    }
    return color & 0xFFFFFF;
}

raster::TPixel ColorToPixel(TColor color) {
    // A TColor keeps red in its low byte while a pixel keeps blue there, so the outer channels
    // swap: 0x804020 becomes 0xFF204080. The top byte is always set to 0xFF.
    const auto rgb = static_cast<std::uint32_t>(ColorToRGB(color));
    const std::uint32_t r = rgb & 0xFF;
    const std::uint32_t g = (rgb >> 8) & 0xFF;
    const std::uint32_t b = (rgb >> 16) & 0xFF;
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

ITextRenderer* TextRenderer() {
    return Services().TextRenderer;
}

std::int32_t TFont::Size() const {
    // The sign turns the usual negative height into positive points: at 96 pixels per inch, a
    // height of -12 gives 12 * 72 / 96 = 9 points.
    return -MulDiv(FHeight, 72, ScreenPixelsPerInch);
}

void TFont::SetSize(std::int32_t points) {
    FHeight = -MulDiv(points, ScreenPixelsPerInch, 72);
}

void TCanvas::BindRecord(TPaintRecord& record, std::int32_t width, std::int32_t height,
                         raster::TPixel background, const TPaintRecord* measured) {
    FRecord = &record;
    // Start empties the record, so a record cannot also serve as its own source of measures. Both
    // pointers are only borrowed: the records must outlive the binding, until Unbind drops them.
    FMeasured = measured != &record ? measured : nullptr;
    FRecord->Start(width, height, background);
}

void TCanvas::Unbind() {
    FRecord = nullptr;
    FMeasured = nullptr;
}

TPaintOp TCanvas::Shape(TPaintOpKind kind, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                        std::int32_t y2) const {
    TPaintOp op;
    op.Kind = kind;
    op.Color = ColorToPixel(Pen.Color());
    op.Filled = Brush.Style() == bsSolid;
    // An unfilled operation carries 0 here, so the unused brush colour leaves no trace in the
    // record.
    op.Fill = op.Filled ? ColorToPixel(Brush.Color()) : 0;
    op.X1 = x1;
    op.Y1 = y1;
    op.X2 = x2;
    op.Y2 = y2;
    return op;
}

void TCanvas::FillRect(const TRect& rect) {
    if (!Bound())
        return;
    TPaintOp op;
    op.Kind = TPaintOpKind::FillRect;
    op.Color = ColorToPixel(Brush.Color()); // the brush's colour, whatever its style
    op.X1 = rect.Left;
    op.Y1 = rect.Top;
    op.X2 = rect.Right;
    op.Y2 = rect.Bottom;
    FRecord->Add(op);
}

void TCanvas::Rectangle(const TRect& rect) {
    Rectangle(rect.Left, rect.Top, rect.Right, rect.Bottom);
}

void TCanvas::Rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    if (!Bound())
        return;
    // The fill goes in before the outline, which is then drawn over its edge. A solid brush
    // therefore gives two operations and a clear one gives one; switching between them changes the
    // length of the list, and PaintDamage then reports the whole surface.
    if (Brush.Style() == bsSolid) {
        // The inside lies within the outline; normalising first keeps swapped boxes alike.
        TPaintOp inside;
        inside.Kind = TPaintOpKind::FillRect;
        inside.Color = ColorToPixel(Brush.Color());
        inside.X1 = std::min(x1, x2);
        inside.Y1 = std::min(y1, y2);
        inside.X2 = std::max(x1, x2);
        inside.Y2 = std::max(y1, y2);
        FRecord->Add(inside);
    }
    TPaintOp outline = Shape(TPaintOpKind::FrameRect, x1, y1, x2, y2);
    // Shape copied the brush's fill, but the inside is already an operation of its own. Left in, a
    // new brush colour would make an unchanged outline compare as different.
    outline.Filled = false;
    outline.Fill = 0;
    FRecord->Add(outline);
}

void TCanvas::Ellipse(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    if (Bound())
        FRecord->Add(Shape(TPaintOpKind::Ellipse, x1, y1, x2, y2));
}

void TCanvas::Polygon(std::initializer_list<TPoint> points) {
    Polygon(std::vector<TPoint>(points));
}

void TCanvas::Polygon(const std::vector<TPoint>& points) {
    // The box stays zero because the geometry lives in the record's vertex list; AddPolygon sets
    // First and Count.
    if (Bound())
        FRecord->AddPolygon(Shape(TPaintOpKind::Polygon, 0, 0, 0, 0), points);
}

void TCanvas::MoveTo(std::int32_t x, std::int32_t y) {
    FPenPos = {x, y};
}

void TCanvas::LineTo(std::int32_t x, std::int32_t y) {
    if (Bound()) {
        TPaintOp op = Shape(TPaintOpKind::Line, FPenPos.X, FPenPos.Y, x, y);
        op.Filled = false;
        op.Fill = 0;
        FRecord->Add(op);
    }
    // The position moves even while unbound, and a following LineTo starts at the point this line
    // left out.
    FPenPos = {x, y};
}

TPoint TCanvas::Extent(const String& text) {
    ITextRenderer* renderer = TextRenderer();
    if (renderer == nullptr)
        throw Exception(u"No text renderer is installed");
    return renderer->Extent(Font, text);
}

std::int32_t TCanvas::TextWidth(const String& text) {
    return Extent(text).X;
}
std::int32_t TCanvas::TextHeight(const String& text) {
    return Extent(text).Y;
}

const TPaintText* TCanvas::MeasuredBefore(const String& text) const {
    // Without a renderer there is nothing to reuse: Extent reports it missing.
    if (FMeasured == nullptr || FRecord == nullptr || TextRenderer() == nullptr)
        return nullptr;
    // The number of operations recorded so far is the index the next one will get. An extra
    // operation earlier in this paint shifts the later texts, which are then measured afresh
    // unless the shifted step happens to match.
    const std::size_t index = FRecord->Ops().size();
    const std::vector<TPaintOp>& ops = FMeasured->Ops();
    if (index >= ops.size() || ops[index].Kind != TPaintOpKind::Text)
        return nullptr;
    const TPaintText& item = FMeasured->Text(ops[index]);
    // Colour is left out of the comparison since it does not affect the measures. The pointer
    // refers into FMeasured.
    return item.Font.SameFace(Font) && SameChars(item.Text, text) ? &item : nullptr;
}

void TCanvas::TextOut(std::int32_t x, std::int32_t y, const String& text) {
    // A paint draws the last one's labels again, at the same step of its operations: their
    // measures are taken from there, which spares the renderer's look-ups on every tick.
    const TPaintText* before = MeasuredBefore(text);
    // The text is measured even while unbound, because the pen position needs its right edge;
    // without a renderer this throws.
    const TPoint extent = before != nullptr ? before->Extent : Extent(text);
    const std::int32_t right = SaturatingAdd(x, extent.X);
    if (Bound()) {
        TPaintOp op;
        op.Kind = TPaintOpKind::Text;
        op.Filled = Brush.Style() == bsSolid;
        op.Fill = op.Filled ? ColorToPixel(Brush.Color()) : 0;
        op.Color = ColorToPixel(Font.Color());
        op.X1 = x;
        op.Y1 = y;
        op.X2 = right;
        op.Y2 = SaturatingAdd(y, extent.Y);
        // AddText runs the lambda before it returns, so capturing locals by reference holds.
        // Adding an item may move the texts of FRecord, but before points into another record,
        // which BindRecord ensures.
        FRecord->AddText(op, [&](TPaintText& item) {
            item.Font = Font;
            item.Color = op.Color;
            item.Text = text;
            item.Extent = extent;
            item.Ink =
                before != nullptr ? before->Ink : TextRenderer()->InkBounds(Font, text, extent);
        });
    }
    FPenPos = {right, y};
}

TRect ITextRenderer::InkBounds(const TFont& /*font*/, const String& /*text*/, TPoint extent) {
    // An extent of 40 x 16 gives the box (-16, -16)-(56, 32); the minimum of 1 keeps a margin
    // around text of no height.
    const std::int32_t margin = std::max(extent.Y, 1);
    return {-margin, -margin, SaturatingAdd(extent.X, margin), SaturatingAdd(extent.Y, margin)};
}

} // namespace vcl

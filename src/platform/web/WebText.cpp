// Text through the browser's own text drawing: measured with measureText and drawn with
// fillText onto the pixels it is drawn over, so its edges blend with them as on the desktop.
#include "platform/web/WebBackend.h"

#include <algorithm>
#include <array>

namespace vcl::web {

// Measures and draws text by handing it to the browser, so that layout and painting agree on the
// glyphs. Measure keeps what the page answered in a cache, and Extent and InkBounds each read one
// part of an entry. Draw uses the ink box to cut the smallest piece out of the target, turns it
// into canvas bytes, lets the page draw over them and takes them back. FKey and FBytes are scratch
// kept between calls, and a reference from Measure lasts only until a later call clears the cache.
const TWebTextRenderer::TMeasure& TWebTextRenderer::Measure(const TFont& font, const String& text) {
    FKey.assign(font.Name());
    FKey.push_back(u'\0');
    // The height goes in as two 16-bit halves, so a negative one keeps its own key: -13 gives
    // 0xFFF3, then 0xFFFF.
    FKey.push_back(static_cast<char16_t>(font.Height() & 0xFFFF));
    FKey.push_back(static_cast<char16_t>((font.Height() >> 16) & 0xFFFF));
    FKey += text;
    if (const auto it = FMeasures.find(FKey); it != FMeasures.end())
        return it->second;
    // Texts that keep changing would grow the cache without end; it is emptied only on a miss,
    // before the new entry goes in.
    if (FMeasures.size() >= 1024)
        FMeasures.clear();
    std::array<std::int32_t, 6> out{};
    velometra_js_measure_text(font.Name().data(), font.Name().size(), font.Height(), text.data(),
                              text.size(), out.data());
    TMeasure measure;
    measure.Extent = {out[0], out[1]};
    measure.Ink =
        out[2] < out[4] && out[3] < out[5] ? TRect{out[2], out[3], out[4], out[5]} : TRect{};
    return FMeasures.emplace(FKey, measure).first->second;
}

TPoint TWebTextRenderer::Extent(const TFont& font, const String& text) {
    return Measure(font, text).Extent;
}

TRect TWebTextRenderer::InkBounds(const TFont& font, const String& text, TPoint /*extent*/) {
    return Measure(font, text).Ink;
}

void TWebTextRenderer::Draw(const raster::TPixelBuffer& target, std::int32_t x, std::int32_t y,
                            const TFont& font, const String& text) {
    if (target.Pixels == nullptr || text.empty())
        return;
    const TMeasure& measure = Measure(font, text);
    if (measure.Ink.Empty())
        return;
    // Only the pixels the glyphs can reach, inside the clip and the buffer, go to the page.
    const auto left = std::max<std::int64_t>(
        {std::int64_t{x} + measure.Ink.Left, target.Clip.Left, target.OriginX});
    const auto top = std::max<std::int64_t>(
        {std::int64_t{y} + measure.Ink.Top, target.Clip.Top, target.OriginY});
    const auto right = std::min<std::int64_t>(
        {std::int64_t{x} + measure.Ink.Right, target.Clip.Right, target.Right()});
    const auto bottom = std::min<std::int64_t>(
        {std::int64_t{y} + measure.Ink.Bottom, target.Clip.Bottom, target.Bottom()});
    if (left >= right || top >= bottom)
        return;
    // A view into the target, not a copy: with a stride of 100, two rows down and four pixels in
    // start at pixel 204.
    const raster::TPixelBuffer box{target.Pixels + (top - target.OriginY) * target.Stride +
                                       (left - target.OriginX),
                                   static_cast<std::int32_t>(right - left),
                                   static_cast<std::int32_t>(bottom - top), target.Stride};
    ToCanvasBytes(box, FBytes);
    // The text's origin is given relative to the box, and is negative where the box starts right
    // of or below it.
    velometra_js_draw_text(font.Name().data(), font.Name().size(), font.Height(),
                           ColorToRGB(font.Color()), text.data(), text.size(), FBytes.data(),
                           box.Width, box.Height, static_cast<std::int32_t>(x - left),
                           static_cast<std::int32_t>(y - top));
    // The box shares the target's pixels, so this puts the blended text in place.
    FromCanvasBytes(FBytes, box);
}

} // namespace vcl::web

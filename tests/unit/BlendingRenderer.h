// A text engine in miniature for the pure suites: glyphs that blend into what lies below and
// overhang their cell, as real ones do, drawn only inside the target's clip.
#pragma once

#include "platform/Graphics.h"
#include "platform/raster/Raster.h"

#include <algorithm>
#include <cstdint>

namespace testing_support {

// Every character is a (3 + Overhang) x (5 + Overhang) block whose pixels blend the font
// colour into whatever lies below, with a different weight per pixel, and the first one
// starts Overhang pixels left of the cell; the blocks reach below the cell too. InkBounds
// says exactly how far.
class TBlendingRenderer final : public vcl::ITextRenderer {
  public:
    explicit TBlendingRenderer(int overhang = 1) : FOverhang(overhang) {}

    int TargetDraws = 0;  // draws onto the surface under test
    int ScratchDraws = 0; // draws anywhere else
    const raster::TPixel* Surface = nullptr;

    vcl::TPoint Extent(const vcl::TFont& font, const vcl::String& text) override {
        return {static_cast<std::int32_t>(text.size()) * 4, -font.Height()};
    }
    vcl::TRect InkBounds(const vcl::TFont& /*font*/, const vcl::String& text,
                         vcl::TPoint extent) override {
        const auto count = static_cast<std::int32_t>(text.size());
        return {-FOverhang, 0, std::max(extent.X, 4 * count - 1 + FOverhang),
                std::max(extent.Y, 5 + FOverhang)};
    }

    void Draw(const raster::TPixelBuffer& target, std::int32_t x, std::int32_t y,
              const vcl::TFont& font, const vcl::String& text) override {
        ++(target.Pixels == Surface ? TargetDraws : ScratchDraws);
        const auto ink = vcl::ColorToPixel(font.Color()) & 0xFFFFFFu;
        const std::int64_t left = std::max<std::int64_t>(target.OriginX, target.Clip.Left);
        const std::int64_t top = std::max<std::int64_t>(target.OriginY, target.Clip.Top);
        const std::int64_t right = std::min<std::int64_t>(target.Right(), target.Clip.Right);
        const std::int64_t bottom = std::min<std::int64_t>(target.Bottom(), target.Clip.Bottom);
        for (std::size_t i = 0; i < text.size(); ++i) {
            const std::int64_t first = static_cast<std::int64_t>(x) +
                                       static_cast<std::int64_t>(i) * 4 - (i == 0 ? FOverhang : 0);
            for (int row = 0; row < 5 + FOverhang; ++row) {
                for (int column = 0; column < 3 + FOverhang; ++column) {
                    const std::int64_t px = first + column;
                    const std::int64_t py = static_cast<std::int64_t>(y) + row;
                    if (px < left || py < top || px >= right || py >= bottom)
                        continue;
                    const unsigned weight =
                        (static_cast<unsigned>(text[i]) * 7u + static_cast<unsigned>(row) * 3u +
                         static_cast<unsigned>(column)) %
                        5u; // 0..4
                    raster::TPixel& p = *target.Address(px, py);
                    p = Blend(p, ink, weight);
                }
            }
        }
    }

  private:
    int FOverhang;

    static raster::TPixel Blend(raster::TPixel below, std::uint32_t ink, unsigned weight) {
        raster::TPixel out = 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) {
            const unsigned b = (below >> shift) & 0xFF, i = (ink >> shift) & 0xFF;
            out |= ((b * (4 - weight) + i * weight) / 4) << shift;
        }
        return out;
    }
};

} // namespace testing_support

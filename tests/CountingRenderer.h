// A text renderer that counts what it is asked to measure and hands everything, drawing
// included, to the renderer it stands in for: a test sees which texts a paint measured.
#pragma once

#include "platform/Graphics.h"
#include "platform/raster/Raster.h"

#include <cstdint>

namespace testing_support {

class TCountingRenderer final : public vcl::ITextRenderer {
  public:
    explicit TCountingRenderer(vcl::ITextRenderer& inner) : FInner(inner) {}
    int Measures = 0; // extents and ink bounds asked for

    vcl::TPoint Extent(const vcl::TFont& font, const vcl::String& text) override {
        ++Measures;
        return FInner.Extent(font, text);
    }
    void Draw(const raster::TPixelBuffer& target, std::int32_t x, std::int32_t y,
              const vcl::TFont& font, const vcl::String& text) override {
        FInner.Draw(target, x, y, font, text);
    }
    void Release(const raster::TPixelBuffer& target) override { FInner.Release(target); }
    vcl::TRect InkBounds(const vcl::TFont& font, const vcl::String& text,
                         vcl::TPoint extent) override {
        ++Measures;
        return FInner.InkBounds(font, text, extent);
    }

  private:
    vcl::ITextRenderer& FInner;
};

} // namespace testing_support

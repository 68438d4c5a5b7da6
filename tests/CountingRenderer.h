// Text renderers that stand in for another and hand it every call, drawing included: one
// counts what it is asked to measure, so a test sees which texts a paint measured; a test can
// derive its own to fail or watch a call.
#pragma once

#include "platform/Graphics.h"
#include "platform/raster/Raster.h"

#include <cstdint>

namespace testing_support {

class TForwardingRenderer : public vcl::ITextRenderer {
  public:
    explicit TForwardingRenderer(vcl::ITextRenderer& inner) : FInner(inner) {}

    vcl::TPoint Extent(const vcl::TFont& font, const vcl::String& text) override {
        return FInner.Extent(font, text);
    }
    void Draw(const raster::TPixelBuffer& target, std::int32_t x, std::int32_t y,
              const vcl::TFont& font, const vcl::String& text) override {
        FInner.Draw(target, x, y, font, text);
    }
    void Release(const raster::TPixelBuffer& target) override { FInner.Release(target); }
    vcl::TRect InkBounds(const vcl::TFont& font, const vcl::String& text,
                         vcl::TPoint extent) override {
        return FInner.InkBounds(font, text, extent);
    }

  private:
    vcl::ITextRenderer& FInner;
};

class TCountingRenderer final : public TForwardingRenderer {
  public:
    using TForwardingRenderer::TForwardingRenderer;
    int Measures = 0; // extents and ink bounds asked for

    vcl::TPoint Extent(const vcl::TFont& font, const vcl::String& text) override {
        ++Measures;
        return TForwardingRenderer::Extent(font, text);
    }
    vcl::TRect InkBounds(const vcl::TFont& font, const vcl::String& text,
                         vcl::TPoint extent) override {
        ++Measures;
        return TForwardingRenderer::InkBounds(font, text, extent);
    }
};

} // namespace testing_support

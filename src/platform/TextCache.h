// Keeps the pixels of texts drawn again and again on a plain background, so that a label
// repainted 20 times a second goes through the text engine once.
#pragma once

#include "platform/Graphics.h"
#include "platform/raster/Raster.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace vcl {

// A text drawn on a background of one colour comes out as the same pixels wherever it is
// drawn: the glyphs blend with that colour alone. So the first time a text is drawn again on
// the same plain colour, it is drawn once more into a scratch picture of that colour and the
// pixels it changed are kept; later draws copy them. Whether the background is plain is
// checked on every draw over the text cell and a margin as wide as the cell is high, which
// holds every pixel the text engine may touch; on anything else the text is drawn as usual.
class TTextCache {
  public:
    explicit TTextCache(std::size_t capacity = 64) : FCapacity(capacity) {}

    // Draws text with the top-left corner of its cell (extent wide and high) at (x, y), as
    // renderer.Draw would.
    void Draw(ITextRenderer& renderer, const raster::TPixelBuffer& target, std::int32_t x,
              std::int32_t y, const TFont& font, const String& text, TPoint extent);

    void Clear();
    std::size_t Size() const { return FEntries.size(); }

  private:
    struct TEntry {
        bool Ready = false; // seen once; kept from its second draw on
        std::uint64_t LastUse = 0;
        // The changed pixels, relative to the cell's top-left corner.
        std::int32_t Left = 0;
        std::int32_t Top = 0;
        std::int32_t Width = 0;
        std::int32_t Height = 0;
        std::vector<raster::TPixel> Pixels;
    };

    std::size_t FCapacity;
    std::uint64_t FUses = 0;
    std::unordered_map<std::u16string, TEntry> FEntries;
    std::u16string FKey;
    std::vector<raster::TPixel> FScratch;

    void Keep(ITextRenderer& renderer, TEntry& entry, const TFont& font, const String& text,
              TPoint extent, std::int32_t margin, raster::TPixel background);
    void Evict();
};

} // namespace vcl

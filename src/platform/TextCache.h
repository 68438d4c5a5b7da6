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
// drawn: the glyphs blend with that colour alone. The second time a text is drawn, the
// engine draws it once onto a colour as far from the text's as can be, which shows every
// pixel its glyphs reach (the text's reach); then once onto the background colour found
// under the text, and those pixels are kept. Later draws copy them while the reach is of
// that one colour on the target; on anything else the text goes to the engine as usual.
// On a clipped target only the part of the reach inside the clip counts, read and written:
// each pixel blends with its own background alone, so the rest does not matter.
class TTextCache {
  public:
    // Room for the scale labels and every reading of a sweeping dial, which come round
    // again every few seconds.
    explicit TTextCache(std::size_t capacity = 128) : FCapacity(capacity) {}

    // Draws text with the top-left corner of its cell (extent wide and high) at (x, y), as
    // renderer.Draw would.
    void Draw(ITextRenderer& renderer, const raster::TPixelBuffer& target, std::int32_t x,
              std::int32_t y, const TFont& font, const String& text, TPoint extent);

    void Clear();
    std::size_t Size() const { return FEntries.size(); }

  private:
    // The reach's pixels as the engine leaves them on one background colour.
    struct TPicture {
        raster::TPixel Background = 0;
        std::vector<raster::TPixel> Pixels;
    };
    struct TEntry {
        std::uint64_t LastUse = 0;
        bool Measured = false;
        bool Kept = true; // false: the text reaches too far to be worth keeping
        // The text's reach from the top-left corner of its cell: every pixel the engine may
        // change lies inside.
        TRect Reach;
        std::vector<TPicture> Pictures; // one per background colour met, newest last
    };

    std::size_t FCapacity;
    std::uint64_t FUses = 0;
    std::unordered_map<std::u16string, TEntry> FEntries;
    std::u16string FKey;
    std::vector<raster::TPixel> FScratch;

    // Draws text onto a scratch picture of colour background with a margin of one cell
    // height all round; the text's cell starts at (margin, margin).
    raster::TPixelBuffer DrawOnScratch(ITextRenderer& renderer, const TFont& font,
                                       const String& text, TPoint extent,
                                       raster::TPixel background);
    void ReleaseScratch();
    void Measure(ITextRenderer& renderer, TEntry& entry, const TFont& font, const String& text,
                 TPoint extent);
    const TPicture& Keep(ITextRenderer& renderer, TEntry& entry, const TFont& font,
                         const String& text, TPoint extent, raster::TPixel background);
    void Evict();
};

// The program's one text cache: labels are drawn again on every paint, and their pixels are
// kept rather than drawn anew.
TTextCache& TextCache();

} // namespace vcl

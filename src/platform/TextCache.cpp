#include "platform/TextCache.h"

#include <algorithm>

namespace vcl {

namespace {

// Texts whose scratch picture would be larger than this are not worth keeping.
constexpr std::int64_t kMaxScratchPixels = std::int64_t{256} * 1024;
// Background colours kept per text: a label sits on one, rarely on a few.
constexpr std::size_t kMaxPictures = 4;

// The part of box the target lets a draw write: inside the buffer and its clip. Pixels
// outside the clip may be stale, so nothing outside it is read either.
TWideRect Clip(const TWideRect& box, const raster::TPixelBuffer& target) {
    return {std::max<std::int64_t>({box.Left, target.OriginX, target.Clip.Left}),
            std::max<std::int64_t>({box.Top, target.OriginY, target.Clip.Top}),
            std::min<std::int64_t>({box.Right, target.Right(), target.Clip.Right}),
            std::min<std::int64_t>({box.Bottom, target.Bottom(), target.Clip.Bottom})};
}

// Whether every pixel of box (inside target) has one colour; that colour goes to colour.
bool Plain(const raster::TPixelBuffer& target, const TWideRect& box, raster::TPixel& colour) {
    colour = *target.Address(box.Left, box.Top);
    for (std::int64_t row = box.Top; row < box.Bottom; ++row) {
        const raster::TPixel* p = target.Address(box.Left, row);
        if (std::any_of(p, p + (box.Right - box.Left),
                        [colour](raster::TPixel v) { return v != colour; }))
            return false;
    }
    return true;
}

std::int32_t Margin(TPoint extent) {
    return std::max(extent.Y, 1);
}

} // namespace

void TTextCache::Clear() {
    FEntries.clear();
    FScratch = {};
}

void TTextCache::Draw(ITextRenderer& renderer, const raster::TPixelBuffer& target, std::int32_t x,
                      std::int32_t y, const TFont& font, const String& text, TPoint extent) {
    const std::int64_t margin = Margin(extent);
    if (target.Pixels == nullptr || text.empty() || extent.X <= 0 || extent.Y <= 0 ||
        (extent.X + 2 * margin) * (extent.Y + 2 * margin) > kMaxScratchPixels) {
        renderer.Draw(target, x, y, font, text);
        return;
    }

    FKey.assign(font.Name());
    FKey.push_back(u'\0');
    // The colour as drawn: a system colour's value follows the palette.
    for (const auto word : {static_cast<std::uint32_t>(font.Height()),
                            static_cast<std::uint32_t>(ColorToPixel(font.Color()))}) {
        FKey.push_back(static_cast<char16_t>(word & 0xFFFF));
        FKey.push_back(static_cast<char16_t>(word >> 16));
    }
    FKey += text;
    auto it = FEntries.find(FKey);
    if (it == FEntries.end()) {
        // A text seen once (a reading that changes every tick) is not worth the extra draws.
        Evict();
        FEntries.emplace(FKey, TEntry{}).first->second.LastUse = ++FUses;
        renderer.Draw(target, x, y, font, text);
        return;
    }
    TEntry& entry = it->second;
    entry.LastUse = ++FUses;
    if (!entry.Measured)
        Measure(renderer, entry, font, text, extent);
    if (!entry.Kept) {
        renderer.Draw(target, x, y, font, text);
        return;
    }
    const TWideRect reach = TWideRect::Moved(entry.Reach, x, y);
    const TWideRect visible = Clip(reach, target);
    if (visible.Empty())
        return; // nothing the engine would change is on the target
    raster::TPixel background = 0;
    if (!Plain(target, visible, background)) {
        renderer.Draw(target, x, y, font, text);
        return;
    }
    auto picture =
        std::find_if(entry.Pictures.begin(), entry.Pictures.end(),
                     [background](const TPicture& p) { return p.Background == background; });
    const TPicture& kept = picture != entry.Pictures.end()
                               ? *picture
                               : Keep(renderer, entry, font, text, extent, background);
    const std::int64_t width = reach.Right - reach.Left;
    for (std::int64_t row = visible.Top; row < visible.Bottom; ++row) {
        const raster::TPixel* from =
            kept.Pixels.data() + (row - reach.Top) * width + (visible.Left - reach.Left);
        std::copy(from, from + (visible.Right - visible.Left), target.Address(visible.Left, row));
    }
}

// Texts are measured and kept while the program warms up, and seldom after: the scratch
// goes back rather than stay as large as the largest text.
void TTextCache::ReleaseScratch() {
    std::vector<raster::TPixel>().swap(FScratch);
}

raster::TPixelBuffer TTextCache::DrawOnScratch(ITextRenderer& renderer, const TFont& font,
                                               const String& text, TPoint extent,
                                               raster::TPixel background) {
    const std::int32_t margin = Margin(extent);
    const int width = extent.X + 2 * margin;
    const int height = extent.Y + 2 * margin;
    FScratch.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), background);
    const raster::TPixelBuffer scratch{FScratch.data(), width, height, width};
    renderer.Draw(scratch, margin, margin, font, text);
    renderer.Release(scratch);
    return scratch;
}

void TTextCache::Measure(ITextRenderer& renderer, TEntry& entry, const TFont& font,
                         const String& text, TPoint extent) {
    entry.Measured = true;
    // On the colour furthest from the text's, even the faintest edge of a glyph shows.
    const raster::TPixel contrast = ColorToPixel(font.Color()) ^ 0x00FFFFFFu;
    const raster::TPixelBuffer scratch = DrawOnScratch(renderer, font, text, extent, contrast);
    int left = scratch.Width;
    int top = scratch.Height;
    int right = 0;
    int bottom = 0;
    for (int row = 0; row < scratch.Height; ++row) {
        const raster::TPixel* p = scratch.Pixels + static_cast<std::ptrdiff_t>(row) * scratch.Width;
        for (int column = 0; column < scratch.Width; ++column) {
            if (p[column] != contrast) {
                left = std::min(left, column);
                right = std::max(right, column + 1);
                top = std::min(top, row);
                bottom = row + 1;
            }
        }
    }
    ReleaseScratch();
    if (left >= right) {
        entry.Reach = {}; // nothing visible, e.g. only spaces
        return;
    }
    // Glyphs reaching the scratch's edge may reach further still: not kept.
    if (left == 0 || top == 0 || right == scratch.Width || bottom == scratch.Height) {
        entry.Kept = false;
        return;
    }
    // One pixel more all round, for glyph edges fainter than even that colour shows.
    const std::int32_t margin = Margin(extent);
    entry.Reach = {left - 1 - margin, top - 1 - margin, right + 1 - margin, bottom + 1 - margin};
}

const TTextCache::TPicture& TTextCache::Keep(ITextRenderer& renderer, TEntry& entry,
                                             const TFont& font, const String& text, TPoint extent,
                                             raster::TPixel background) {
    const raster::TPixelBuffer scratch = DrawOnScratch(renderer, font, text, extent, background);
    const std::int32_t margin = Margin(extent);
    const TRect& r = entry.Reach;
    const int width = r.Right - r.Left;
    TPicture picture{background, {}};
    picture.Pixels.reserve(static_cast<std::size_t>(width) *
                           static_cast<std::size_t>(r.Bottom - r.Top));
    for (int row = r.Top; row < r.Bottom; ++row) {
        const raster::TPixel* from = scratch.Pixels +
                                     static_cast<std::ptrdiff_t>(row + margin) * scratch.Width +
                                     (r.Left + margin);
        picture.Pixels.insert(picture.Pixels.end(), from, from + width);
    }
    ReleaseScratch();
    if (entry.Pictures.size() >= kMaxPictures)
        entry.Pictures.erase(entry.Pictures.begin());
    entry.Pictures.push_back(std::move(picture));
    return entry.Pictures.back();
}

void TTextCache::Evict() {
    if (FEntries.size() < FCapacity)
        return;
    // The least recently drawn quarter goes at once: a reading new on every tick must not
    // cost a scan of the whole cache on every tick. Texts drawn only once go first: a stream
    // of readings must not push out the labels, which paints that touch only what changed
    // draw now and then rather than on every tick.
    std::vector<std::uint64_t> uses;
    uses.reserve(FEntries.size());
    for (const auto& [key, entry] : FEntries) {
        if (!entry.Measured)
            uses.push_back(entry.LastUse);
    }
    const bool onceOnly = !uses.empty();
    if (!onceOnly) {
        for (const auto& [key, entry] : FEntries)
            uses.push_back(entry.LastUse);
    }
    const std::size_t count = std::max<std::size_t>(uses.size() / 4, 1);
    const auto last = uses.begin() + static_cast<std::ptrdiff_t>(count - 1);
    std::nth_element(uses.begin(), last, uses.end());
    const std::uint64_t newestGone = *last;
    std::erase_if(FEntries, [onceOnly, newestGone](const auto& e) {
        return (!onceOnly || !e.second.Measured) && e.second.LastUse <= newestGone;
    });
}

TTextCache& TextCache() {
    static TTextCache cache;
    return cache;
}

} // namespace vcl

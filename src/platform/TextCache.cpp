#include "platform/TextCache.h"

#include <algorithm>

namespace vcl {

namespace {

// Texts whose scratch picture would be larger than this are not worth keeping.
constexpr std::int64_t kMaxScratchPixels = 256 * 1024;

struct TBox {
    std::int64_t Left, Top, Right, Bottom;
    bool Empty() const { return Left >= Right || Top >= Bottom; }
};

TBox Clip(TBox box, const raster::TPixelBuffer& target) {
    return {std::max<std::int64_t>(box.Left, 0), std::max<std::int64_t>(box.Top, 0),
            std::min<std::int64_t>(box.Right, target.Width),
            std::min<std::int64_t>(box.Bottom, target.Height)};
}

// Whether every pixel of box (inside target) has one colour; that colour goes to colour.
bool Plain(const raster::TPixelBuffer& target, const TBox& box, raster::TPixel& colour) {
    colour = target.At(static_cast<int>(box.Left), static_cast<int>(box.Top));
    for (std::int64_t row = box.Top; row < box.Bottom; ++row) {
        const raster::TPixel* p = target.Pixels + row * target.Stride;
        if (std::any_of(p + box.Left, p + box.Right,
                        [colour](raster::TPixel v) { return v != colour; }))
            return false;
    }
    return true;
}

} // namespace

void TTextCache::Clear() {
    FEntries.clear();
    FScratch = {};
}

void TTextCache::Draw(ITextRenderer& renderer, const raster::TPixelBuffer& target, std::int32_t x,
                      std::int32_t y, const TFont& font, const String& text, TPoint extent) {
    const std::int32_t margin = std::max(extent.Y, 1);
    const std::int64_t scratchWidth = static_cast<std::int64_t>(extent.X) + 2 * margin;
    const std::int64_t scratchHeight = static_cast<std::int64_t>(extent.Y) + 2 * margin;
    const TBox guard =
        Clip({static_cast<std::int64_t>(x) - margin, static_cast<std::int64_t>(y) - margin,
              x + scratchWidth - margin, y + scratchHeight - margin},
             target);
    raster::TPixel background = 0;
    if (target.Pixels == nullptr || text.empty() || extent.X <= 0 || extent.Y <= 0 ||
        guard.Empty() || scratchWidth * scratchHeight > kMaxScratchPixels ||
        !Plain(target, guard, background)) {
        renderer.Draw(target, x, y, font, text);
        return;
    }

    FKey.assign(font.Name());
    FKey.push_back(u'\0');
    for (const std::uint32_t word : {static_cast<std::uint32_t>(font.Height()),
                                     static_cast<std::uint32_t>(font.Color()), background}) {
        FKey.push_back(static_cast<char16_t>(word & 0xFFFF));
        FKey.push_back(static_cast<char16_t>(word >> 16));
    }
    FKey += text;
    auto it = FEntries.find(FKey);
    if (it == FEntries.end()) {
        // A text seen once (a reading that changes every tick) is not worth a scratch draw.
        Evict();
        FEntries.emplace(FKey, TEntry{}).first->second.LastUse = ++FUses;
        renderer.Draw(target, x, y, font, text);
        return;
    }
    TEntry& entry = it->second;
    entry.LastUse = ++FUses;
    if (!entry.Ready)
        Keep(renderer, entry, font, text, extent, margin, background);

    const TBox ink =
        Clip({static_cast<std::int64_t>(x) + entry.Left, static_cast<std::int64_t>(y) + entry.Top,
              static_cast<std::int64_t>(x) + entry.Left + entry.Width,
              static_cast<std::int64_t>(y) + entry.Top + entry.Height},
             target);
    if (ink.Empty())
        return;
    const std::int64_t fromLeft = ink.Left - (static_cast<std::int64_t>(x) + entry.Left);
    const std::int64_t fromTop = ink.Top - (static_cast<std::int64_t>(y) + entry.Top);
    for (std::int64_t row = ink.Top; row < ink.Bottom; ++row) {
        const raster::TPixel* from =
            entry.Pixels.data() + (fromTop + row - ink.Top) * entry.Width + fromLeft;
        std::copy(from, from + (ink.Right - ink.Left),
                  target.Pixels + row * target.Stride + ink.Left);
    }
}

void TTextCache::Keep(ITextRenderer& renderer, TEntry& entry, const TFont& font, const String& text,
                      TPoint extent, std::int32_t margin, raster::TPixel background) {
    const int width = extent.X + 2 * margin;
    const int height = extent.Y + 2 * margin;
    FScratch.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), background);
    const raster::TPixelBuffer scratch{FScratch.data(), width, height, width};
    renderer.Draw(scratch, margin, margin, font, text);
    renderer.Release(scratch);

    int left = width, top = height, right = 0, bottom = 0;
    for (int row = 0; row < height; ++row) {
        const raster::TPixel* p = FScratch.data() + static_cast<std::ptrdiff_t>(row) * width;
        for (int column = 0; column < width; ++column) {
            if (p[column] != background) {
                left = std::min(left, column);
                right = std::max(right, column + 1);
                top = std::min(top, row);
                bottom = row + 1;
            }
        }
    }
    entry.Ready = true;
    if (left >= right) {
        entry.Width = entry.Height = 0; // nothing visible, e.g. only spaces
        return;
    }
    entry.Left = left - margin;
    entry.Top = top - margin;
    entry.Width = right - left;
    entry.Height = bottom - top;
    entry.Pixels.resize(static_cast<std::size_t>(entry.Width) *
                        static_cast<std::size_t>(entry.Height));
    for (int row = 0; row < entry.Height; ++row) {
        const raster::TPixel* from =
            FScratch.data() + static_cast<std::ptrdiff_t>(top + row) * width + left;
        std::copy(from, from + entry.Width,
                  entry.Pixels.data() + static_cast<std::ptrdiff_t>(row) * entry.Width);
    }
}

void TTextCache::Evict() {
    if (FEntries.size() < FCapacity)
        return;
    // The least recently drawn goes; texts come and go slowly, so a scan is cheap enough.
    auto oldest =
        std::min_element(FEntries.begin(), FEntries.end(), [](const auto& a, const auto& b) {
            return a.second.LastUse < b.second.LastUse;
        });
    FEntries.erase(oldest);
}

} // namespace vcl

#include "platform/SurfaceDiff.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace vcl {

namespace {

// Bands whose merge puts up fewer extra pixels than this are merged anyway: one rectangle
// more costs the window system more than a few hundred pixels do.
constexpr std::int64_t kFreePixels = 256;

std::int64_t Area(const TRect& r) {
    return static_cast<std::int64_t>(r.Right - r.Left) * (r.Bottom - r.Top);
}

TRect Union(const TRect& a, const TRect& b) {
    return Rect(std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
                std::max(a.Bottom, b.Bottom));
}

bool Usable(const raster::TPixelBuffer& b) {
    return b.Pixels != nullptr && b.Width > 0 && b.Height > 0 && b.Stride >= b.Width;
}

const raster::TPixel* Row(const raster::TPixelBuffer& b, int y) {
    return b.Pixels + static_cast<std::ptrdiff_t>(y) * b.Stride;
}

// Extra pixels that merging bands i and i + 1 would put up. Bands are sorted top to
// bottom and do not overlap, so the union's area less both areas is the waste.
std::int64_t MergeCost(const std::vector<TRect>& bands, std::size_t i) {
    return Area(Union(bands[i], bands[i + 1])) - Area(bands[i]) - Area(bands[i + 1]);
}

} // namespace

std::vector<TRect> ChangedRects(const raster::TPixelBuffer& shown, const raster::TPixelBuffer& next,
                                std::size_t maxRects) {
    std::vector<TRect> bands;
    if (!Usable(next))
        return bands;
    if (!Usable(shown) || shown.Width != next.Width || shown.Height != next.Height) {
        bands.push_back(Rect(0, 0, next.Width, next.Height));
        return bands;
    }
    const auto rowBytes = static_cast<std::size_t>(next.Width) * sizeof(raster::TPixel);
    for (int y = 0; y < next.Height; ++y) {
        const raster::TPixel* a = Row(shown, y);
        const raster::TPixel* b = Row(next, y);
        if (std::memcmp(a, b, rowBytes) == 0)
            continue;
        int left = 0;
        while (a[left] == b[left])
            ++left;
        int right = next.Width;
        while (a[right - 1] == b[right - 1])
            --right;
        if (!bands.empty() && bands.back().Bottom == y) {
            TRect& band = bands.back();
            band.Left = std::min(band.Left, left);
            band.Right = std::max(band.Right, right);
            band.Bottom = y + 1;
        } else {
            bands.push_back(Rect(left, y, right, y + 1));
        }
    }

    // Merges the cheapest neighbouring pair while it is nearly free or there are too many.
    const std::size_t limit = std::max<std::size_t>(maxRects, 1);
    while (bands.size() > 1) {
        std::size_t best = 0;
        std::int64_t bestCost = std::numeric_limits<std::int64_t>::max();
        for (std::size_t i = 0; i + 1 < bands.size(); ++i) {
            const std::int64_t cost = MergeCost(bands, i);
            if (cost < bestCost) {
                bestCost = cost;
                best = i;
            }
        }
        if (bands.size() <= limit && bestCost > kFreePixels)
            break;
        bands[best] = Union(bands[best], bands[best + 1]);
        bands.erase(bands.begin() + static_cast<std::ptrdiff_t>(best) + 1);
    }
    return bands;
}

void CopyRects(const raster::TPixelBuffer& source, const raster::TPixelBuffer& target,
               const std::vector<TRect>& rects) {
    if (!Usable(source) || !Usable(target))
        return;
    const int width = std::min(source.Width, target.Width);
    const int height = std::min(source.Height, target.Height);
    for (const TRect& r : rects) {
        const int left = std::clamp(r.Left, 0, width);
        const int right = std::clamp(r.Right, left, width);
        const int top = std::clamp(r.Top, 0, height);
        const int bottom = std::clamp(r.Bottom, top, height);
        const auto bytes = static_cast<std::size_t>(right - left) * sizeof(raster::TPixel);
        for (int y = top; y < bottom; ++y)
            std::memcpy(target.Pixels + static_cast<std::ptrdiff_t>(y) * target.Stride + left,
                        Row(source, y) + left, bytes);
    }
}

} // namespace vcl

// Polygons: an even-odd scanline fill sampled at pixel centres, then the outline.
//
// Row y is sampled along y + 0.5. Vertices have integer coordinates, so the sample line never
// passes through a vertex, every edge it meets is crossed cleanly, and the number of
// crossings is even. A pixel whose centre lies exactly on a crossing belongs to the span
// that starts there and not to the one that ends there, so two polygons sharing an edge do
// not both fill the pixels on it.
#include "platform/raster/Raster.h"

#include "platform/raster/RasterDetail.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace raster {
namespace {

// Polygons with up to this many vertices keep their crossings on the stack.
constexpr std::size_t kInlineCrossings = 64;

void FillEvenOdd(const TPixelBuffer& target, const TVertex* points, std::size_t count,
                 const detail::TClip& visible, TPixel color) {
    std::array<std::int64_t, kInlineCrossings> inlineCrossings{};
    std::vector<std::int64_t> heapCrossings;
    std::int64_t* crossings = inlineCrossings.data();
    if (count > kInlineCrossings) {
        heapCrossings.resize(count);
        crossings = heapCrossings.data();
    }

    for (int y = visible.Top; y < visible.Bottom; ++y) {
        std::size_t found = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const TVertex& a = points[i];
            const TVertex& b = points[i + 1 == count ? 0 : i + 1];
            if (a.Y == b.Y) {
                continue;
            }
            const TVertex& upper = a.Y < b.Y ? a : b;
            const TVertex& lower = a.Y < b.Y ? b : a;
            if (y < upper.Y || y >= lower.Y) {
                continue;
            }
            // The edge crosses y + 0.5 at xc = upper.X + (2 * (y - upper.Y) + 1) * dx / (2 * dy);
            // the first pixel whose centre is at or right of it is ceil(xc - 0.5).
            const std::int64_t dx = std::int64_t{lower.X} - upper.X;
            const std::int64_t dy = std::int64_t{lower.Y} - upper.Y;
            const std::int64_t rise = 2 * (std::int64_t{y} - upper.Y) + 1;
            crossings[found++] = upper.X - detail::FloorMulDiv(-rise, dx, dy, 2 * dy).Quotient;
        }
        std::sort(crossings, crossings + found);
        for (std::size_t k = 0; k + 1 < found; k += 2) {
            if (crossings[k] < crossings[k + 1]) {
                detail::FillSpan(target, y, crossings[k], crossings[k + 1], color);
            }
        }
    }
}

} // namespace

// A polygon whose points all coincide, including one of a single point, has no edge of any
// length; it is drawn as that one vertex pixel, so every vertex pixel of any polygon is set.
void Polygon(const TPixelBuffer& target, const TVertex* points, std::size_t count, TPixel outline,
             const TPixel* fill) {
    if (points == nullptr || count == 0) {
        return;
    }
    std::int64_t left = points[0].X;
    std::int64_t right = points[0].X;
    std::int64_t top = points[0].Y;
    std::int64_t bottom = points[0].Y;
    for (std::size_t i = 1; i < count; ++i) {
        left = std::min<std::int64_t>(left, points[i].X);
        right = std::max<std::int64_t>(right, points[i].X);
        top = std::min<std::int64_t>(top, points[i].Y);
        bottom = std::max<std::int64_t>(bottom, points[i].Y);
    }
    // Fill and outline both stay within the box of the vertices, right and bottom included.
    detail::TClip visible;
    if (!detail::ClipToBuffer(target, left, top, right + 1, bottom + 1, visible)) {
        return;
    }

    if (fill != nullptr && count >= 3) {
        FillEvenOdd(target, points, count, visible, *fill);
    }
    bool drewEdge = false;
    for (std::size_t i = 0; i < count; ++i) {
        const TVertex& from = points[i];
        const TVertex& to = points[i + 1 == count ? 0 : i + 1];
        if (from.X != to.X || from.Y != to.Y) {
            Line(target, from.X, from.Y, to.X, to.Y, outline);
            drewEdge = true;
        }
    }
    if (!drewEdge) {
        detail::FillSpan(target, points[0].Y, points[0].X, std::int64_t{points[0].X} + 1, outline);
    }
}

} // namespace raster

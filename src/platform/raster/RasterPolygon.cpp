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

// Polygons with up to this many vertices keep their edges and crossings on the stack.
constexpr std::size_t kInlineEdges = 32;

// A non-horizontal edge, walked down the rows it crosses. On row y it crosses the centre line
// y + 0.5 at xc = TopX + (2 * (y - Top) + 1) * dx / (2 * dy), and the first pixel whose centre
// is at or right of xc is TopX - floor(((-(2 * (y - Top) + 1)) * dx + dy) / (2 * dy)). That
// division is done exactly once, on the first visible row; each further row only subtracts
// 2 * dx from the dividend, carried as a quotient and remainder.
struct TEdge {
    std::int64_t Top = 0;    // first row whose centre line the edge crosses
    std::int64_t Bottom = 0; // first row below the edge
    std::int64_t TopX = 0;
    std::int64_t Dx = 0;
    std::int64_t Dy = 0;
    detail::TDivision Step;     // 2 * dx divided by 2 * dy
    detail::TDivision Position; // the dividend on the current row divided by 2 * dy
    bool Started = false;

    std::int64_t CrossingAt(std::int64_t y) {
        const std::int64_t divisor = 2 * Dy;
        if (!Started) {
            Position = detail::FloorMulDiv(-(2 * (y - Top) + 1), Dx, Dy, divisor);
            Started = true;
        } else {
            Position.Quotient -= Step.Quotient;
            Position.Remainder -= Step.Remainder;
            if (Position.Remainder < 0) {
                Position.Remainder += divisor;
                --Position.Quotient;
            }
        }
        return TopX - Position.Quotient;
    }
};

void FillEvenOdd(const TPixelBuffer& target, const TVertex* points, std::size_t count,
                 const detail::TClip& visible, TPixel color) {
    std::array<TEdge, kInlineEdges> inlineEdges;
    std::array<std::int64_t, kInlineEdges> inlineCrossings{};
    std::vector<TEdge> heapEdges;
    std::vector<std::int64_t> heapCrossings;
    TEdge* edges = inlineEdges.data();
    std::int64_t* crossings = inlineCrossings.data();
    if (count > kInlineEdges) {
        heapEdges.resize(count);
        heapCrossings.resize(count);
        edges = heapEdges.data();
        crossings = heapCrossings.data();
    }

    // Horizontal edges never cross a centre line, and edges wholly above or below the
    // visible rows never matter.
    std::size_t edgeCount = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const TVertex& a = points[i];
        const TVertex& b = points[i + 1 == count ? 0 : i + 1];
        const TVertex& upper = a.Y < b.Y ? a : b;
        const TVertex& lower = a.Y < b.Y ? b : a;
        if (a.Y == b.Y || lower.Y <= visible.Top || upper.Y >= visible.Bottom) {
            continue;
        }
        TEdge& edge = edges[edgeCount++];
        edge.Top = upper.Y;
        edge.Bottom = lower.Y;
        edge.TopX = upper.X;
        edge.Dx = std::int64_t{lower.X} - upper.X;
        edge.Dy = std::int64_t{lower.Y} - upper.Y;
        edge.Step = detail::FloorDiv(2 * edge.Dx, 2 * edge.Dy);
        edge.Started = false;
    }

    for (int y = visible.Top; y < visible.Bottom; ++y) {
        std::size_t found = 0;
        for (std::size_t i = 0; i < edgeCount; ++i) {
            TEdge& edge = edges[i];
            if (y >= edge.Top && y < edge.Bottom) {
                crossings[found++] = edge.CrossingAt(y);
            }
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

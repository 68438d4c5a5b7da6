// Polygons: an even-odd scanline fill sampled at the pixels' own coordinates, then the outline.
//
// The vertices are pixel coordinates and the outline runs through the vertex pixels, so the
// fill samples pixel (x, y) at the point (x, y) itself; sampling at x + 0.5, y + 0.5 would
// shift the fill half a pixel away from its outline, leaving gaps along one side and fill
// poking out on the other.
//
// A sample can lie exactly on an edge or level with a vertex, so ties follow one rule: a
// sample counts as lying a hair right of its point and a far smaller hair below it. Hence an
// edge covers rows Top .. Bottom - 1 (a row through a vertex meets an even number of edges,
// horizontal edges none), and a sample exactly on a crossing belongs to the span that starts
// there and not to the one that ends there, so two polygons sharing an edge do not both fill
// the pixels on it.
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

// A non-horizontal edge, walked down the rows it covers. On row y it crosses at
// xc = TopX + (y - Top) * dx / dy, and the first pixel at or right of xc is
// TopX - floor(-(y - Top) * dx / dy). That division is done exactly once, on the first visible
// row; each further row only subtracts dx from the dividend, carried as a quotient and
// remainder.
struct TEdge {
    std::int64_t Top = 0;    // first row the edge covers: the upper vertex's row
    std::int64_t Bottom = 0; // first row below the edge: the lower vertex's row
    std::int64_t TopX = 0;
    std::int64_t Dx = 0;
    std::int64_t Dy = 0;
    detail::TDivision Step;     // dx divided by dy
    detail::TDivision Position; // the dividend on the current row divided by dy
    bool Started = false;

    std::int64_t CrossingAt(std::int64_t y) {
        if (!Started) {
            Position = detail::FloorMulDiv(-(y - Top), Dx, 0, Dy);
            Started = true;
        } else {
            Position.Quotient -= Step.Quotient;
            Position.Remainder -= Step.Remainder;
            if (Position.Remainder < 0) {
                Position.Remainder += Dy;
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

    // Horizontal edges cover no row (the edges that meet them decide their pixels), and edges
    // wholly above or below the visible rows never matter.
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
        edge.Step = detail::FloorDiv(edge.Dx, edge.Dy);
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

// Pixel-exact drawing primitives on a 32-bit pixel buffer.
//
// The raster core knows nothing of windows, fonts or toolkits: it only fills memory with
// pixels. Every primitive clips to the buffer and to the buffer's clip rectangle, so callers
// may pass any coordinates, including ones far outside it or boxes with swapped corners.
// Clipping never changes a shape: inside the clip a clipped draw sets exactly the pixels the
// unclipped draw sets, so a picture can be redrawn piece by piece.
//
// Edge conventions, decided once for every primitive:
//  * Rectangles are half-open: columns Left .. Right - 1, rows Top .. Bottom - 1.
//  * FillRect of an empty or inverted rectangle fills nothing.
//  * FrameRect and Ellipse normalise a box with swapped corners before drawing, so
//    (10, 10, 0, 0) draws what (0, 0, 10, 10) draws.
//  * A line sets its start pixel and never its end pixel. It has one pixel per step along its
//    longer axis (x when |dx| == |dy|), on the row or column nearest the ideal line; exactly
//    halfway between two, the smaller coordinate wins. That rule does not depend on the
//    direction, so A -> B and B -> A differ only in which end pixel is left out.
//  * Polygons are filled by the even-odd rule, sampled at the pixel's own coordinates, so the
//    fill lines up with the outline through the vertices, and then outlined through every
//    vertex. A sample exactly on an edge counts as lying just right of it, and one level with
//    a vertex or on a horizontal edge as lying just below it (edges cover their top row, not
//    their bottom one), so of two polygons sharing an edge only one fills the pixels on it.
//  * A buffer without pixels, with no area or with Stride < Width is drawn on as if empty.
//
// A buffer may hold just a part of a larger picture (a band of it, say): its first pixel then
// lies at (OriginX, OriginY), and everything is drawn in the larger picture's coordinates, so
// the part gets exactly the pixels the whole picture gets there.
#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>

namespace raster {

// A pixel is 0xAARRGGBB; the core writes the colour it is given as it is.
using TPixel = std::uint32_t;

// Where a draw may write, half-open, in picture coordinates; by default everywhere. An empty or
// inverted rectangle lets nothing through.
struct TClipRect {
    int Left = INT_MIN;
    int Top = INT_MIN;
    int Right = INT_MAX;
    int Bottom = INT_MAX;
};

// The constructors keep `{pixels, width, height, stride}` initialising a buffer that may draw
// everywhere without leaving out a field: as an aggregate, the clip left out of such a list
// would be reported as a missing initialiser.
struct TPixelBuffer {
    TPixel* Pixels = nullptr;
    int Width = 0;
    int Height = 0;
    int Stride = 0;  // pixels from one row to the next, >= Width
    TClipRect Clip;  // no draw writes a pixel outside Clip (nor outside the buffer)
    int OriginX = 0; // where Pixels[0] lies in the picture
    int OriginY = 0;

    TPixelBuffer() = default;
    TPixelBuffer(TPixel* pixels, int width, int height, int stride, TClipRect clip = {})
        : Pixels(pixels), Width(width), Height(height), Stride(stride), Clip(clip) {}

    // The pixel at (x, y) in picture coordinates; only for pixels inside the buffer.
    TPixel* Address(std::int64_t x, std::int64_t y) const {
        return Pixels + static_cast<std::ptrdiff_t>((y - OriginY) * Stride + (x - OriginX));
    }
    TPixel At(int x, int y) const { return *Address(x, y); }
    // The columns and rows the buffer holds, in picture coordinates, half-open.
    std::int64_t Right() const { return std::int64_t{OriginX} + Width; }
    std::int64_t Bottom() const { return std::int64_t{OriginY} + Height; }

    // This buffer with its first pixel placed at (x, y) of the picture.
    TPixelBuffer PlacedAt(int x, int y) const {
        TPixelBuffer placed = *this;
        placed.OriginX = x;
        placed.OriginY = y;
        return placed;
    }

    // This buffer with its clip narrowed to the intersection with clip.
    TPixelBuffer ClippedTo(const TClipRect& clip) const {
        TPixelBuffer narrowed = *this;
        narrowed.Clip = {std::max(Clip.Left, clip.Left), std::max(Clip.Top, clip.Top),
                         std::min(Clip.Right, clip.Right), std::min(Clip.Bottom, clip.Bottom)};
        return narrowed;
    }
};

struct TVertex {
    int X = 0;
    int Y = 0;
};

// Fills columns left .. right - 1 and rows top .. bottom - 1.
void FillRect(const TPixelBuffer& target, int left, int top, int right, int bottom, TPixel color);

// A 1-pixel outline on columns left and right - 1 and rows top and bottom - 1.
void FrameRect(const TPixelBuffer& target, int left, int top, int right, int bottom, TPixel color);

// The ellipse inscribed in columns x1 .. x2 - 1 and rows y1 .. y2 - 1: its 1-pixel outline
// touches each of those four edges, is symmetric about both axes of the box and has no gaps
// (8-connected). When fill is not null the inside is filled with *fill first; no fill pixel
// lies outside the outline. A box 1 or 2 pixels wide or high comes out as a solid bar.
void Ellipse(const TPixelBuffer& target, int x1, int y1, int x2, int y2, TPixel outline,
             const TPixel* fill);

// A 1-pixel line from (x1, y1) up to, but not including, (x2, y2).
void Line(const TPixelBuffer& target, int x1, int y1, int x2, int y2, TPixel color);

// The closed polygon through points[0 .. count - 1]: filled with *fill by the even-odd rule
// when fill is not null, then outlined with the closing edge back to points[0]. Every vertex
// pixel is drawn, so one point, or points that all coincide, draw that single pixel; no
// points draw nothing.
void Polygon(const TPixelBuffer& target, const TVertex* points, std::size_t count, TPixel outline,
             const TPixel* fill);

} // namespace raster

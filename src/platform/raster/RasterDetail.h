// Helpers shared by the raster primitives; not part of the public drawing interface.
//
// Coordinates are widened to 64 bits before any arithmetic, because the public calls accept
// any 32-bit value and the width of a box from INT_MIN to INT_MAX does not fit in an int.
#pragma once

#include "platform/raster/Raster.h"

#include <cstdint>

namespace raster::detail {

// The part of a shape's box that lies inside the buffer and its clip, as half-open int
// ranges that are safe to use as indices.
struct TClip {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};

// A box given by two corners in any order, put in order: shapes drawn in a box treat
// (10, 10, 0, 0) as (0, 0, 10, 10).
struct TBox {
    std::int64_t Left = 0;
    std::int64_t Top = 0;
    std::int64_t Right = 0;
    std::int64_t Bottom = 0;
};

inline TBox Normalised(int x1, int y1, int x2, int y2) {
    return {x1 < x2 ? x1 : x2, y1 < y2 ? y1 : y2, x1 < x2 ? x2 : x1, y1 < y2 ? y2 : y1};
}

// The one clip every primitive starts with: intersects the half-open box with the buffer
// and with the buffer's clip rectangle. Returns false when nothing of the box is visible, or
// when the buffer cannot be drawn on (no pixels, no area, or a stride shorter than a row), so
// callers can return at once. Every pixel a primitive writes lies in a box that went through
// here; a shape's own geometry is worked out from its unclipped coordinates, so clipping only
// leaves pixels out and never moves one.
bool ClipToBuffer(const TPixelBuffer& target, std::int64_t left, std::int64_t top,
                  std::int64_t right, std::int64_t bottom, TClip& visible);

// Fills columns left .. right - 1 of row y, clipped to the buffer and its clip.
void FillSpan(const TPixelBuffer& target, std::int64_t y, std::int64_t left, std::int64_t right,
              TPixel color);

// The index of pixel (x, y), in picture coordinates, from the start of the buffer; only for
// pixels inside it.
inline std::ptrdiff_t IndexOf(const TPixelBuffer& target, std::int64_t x, std::int64_t y) {
    return static_cast<std::ptrdiff_t>((y - target.OriginY) * target.Stride + (x - target.OriginX));
}

struct TDivision {
    std::int64_t Quotient = 0;
    std::int64_t Remainder = 0; // always in 0 .. divisor - 1
};

// Division rounding towards minus infinity; divisor must be positive.
TDivision FloorDiv(std::int64_t dividend, std::int64_t divisor);

// floor((a * b + c) / d) and its remainder without overflowing, although a * b may need up to
// 68 bits. Requires d > 0, |a| and |b| below 2^35, |c| below 2^40, and a quotient that fits
// comfortably in 64 bits (every caller has |a| <= d or |b| <= d, so it does).
TDivision FloorMulDiv(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d);

} // namespace raster::detail

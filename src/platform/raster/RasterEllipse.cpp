// Ellipses inscribed in a half-open box.
//
// The shape is decided row by row. Measured in half pixels from the centre of the box, a
// pixel centre sits at (X, Y) where X has the parity of width - 1 and Y that of height - 1,
// and the inscribed ellipse has semi-axes width and height. A row covers the pixels whose
// centres lie inside that ellipse, X^2 * height^2 + Y^2 * width^2 <= width^2 * height^2, which
// for circles puts every outline pixel centre within half a pixel of the circle of radius
// (size - 1) / 2 through the centres of the outermost pixels, as a midpoint circle does.
//
// Two adjustments make sure the outline touches all four sides of its box even when the
// box is very thin: the middle row (or the two middle rows) always spans the full width, and
// every row keeps at least its middle pixel (or two). Both keep the rows narrowing from the
// middle outwards.
//
// A row depends only on |Y|, and its span is centred, so the picture is mirror-exact about
// both axes of the box by construction. The outline is the set of covered pixels that have
// an uncovered 4-neighbour; it is therefore 8-connected, and the covered pixels that are not
// on it, which are the fill, are enclosed by it.
#include "platform/raster/Raster.h"

#include "platform/raster/RasterDetail.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace raster {
namespace {

class TEllipseRows {
  public:
    TEllipseRows(std::int64_t width, std::int64_t height)
        : Width(width), Height(height), Parity((width - 1) & 1),
          Exact(width <= kExactLimit && height <= kExactLimit) {}

    // How many columns the row at `distance` half pixels from the centre leaves uncovered on
    // each side; rows beyond the top and bottom of the box cover nothing. Walking down the
    // box, each row asks for its own distance and the next one out, so consecutive rows share
    // one of the two; keeping the last two answers, and replacing the one farther from a new
    // request, computes each row once.
    std::int64_t InsetAt(std::int64_t distance) {
        const auto* const hit =
            std::find_if(Cache.begin(), Cache.end(),
                         [distance](const TCached& cached) { return cached.Distance == distance; });
        if (hit != Cache.end()) {
            return hit->Inset;
        }
        const std::int64_t inset = ComputeInset(distance);
        const bool replaceFirst =
            std::abs(Cache[0].Distance - distance) >= std::abs(Cache[1].Distance - distance);
        Cache[replaceFirst ? 0 : 1] = {distance, inset};
        return inset;
    }

  private:
    struct TCached {
        std::int64_t Distance = -1;
        std::int64_t Inset = 0;
    };

    std::int64_t ComputeInset(std::int64_t distance) const {
        if (distance > Height - 1) {
            return (Width + 1) / 2;
        }
        if (distance <= 1) {
            return 0;
        }
        // Floating point finds the widest pixel centre; its operations are monotone, so rows
        // still narrow outwards. Boxes that fit any screen are then settled exactly in integers.
        const double limit = static_cast<double>(Width) *
                             std::sqrt(static_cast<double>(Height - distance) *
                                       static_cast<double>(Height + distance)) /
                             static_cast<double>(Height);
        std::int64_t x = std::min(static_cast<std::int64_t>(limit), Width - 1);
        if (((x - Parity) & 1) != 0) {
            --x;
        }
        if (Exact) {
            while (x + 2 <= Width - 1 && Covers(x + 2, distance)) {
                x += 2;
            }
            while (x > Parity && !Covers(x, distance)) {
                x -= 2;
            }
        }
        x = std::max(x, Parity);
        return (Width - 1 - x) / 2;
    }

    // Sizes up to this keep every term of the integer test below 2^61.
    static constexpr std::int64_t kExactLimit = std::int64_t{1} << 15;

    bool Covers(std::int64_t x, std::int64_t y) const {
        return x * x * Height * Height + y * y * Width * Width <= Width * Width * Height * Height;
    }

    std::int64_t Width;
    std::int64_t Height;
    std::int64_t Parity;
    bool Exact;
    std::array<TCached, 2> Cache{};
};

} // namespace

void Ellipse(const TPixelBuffer& target, int x1, int y1, int x2, int y2, TPixel outline,
             const TPixel* fill) {
    const auto [left, top, right, bottom] = detail::Normalised(x1, y1, x2, y2);
    detail::TClip visible;
    if (!detail::ClipToBuffer(target, left, top, right, bottom, visible)) {
        return;
    }

    const std::int64_t width = right - left;
    const std::int64_t height = bottom - top;
    TEllipseRows rows(width, height);
    for (int y = visible.Top; y < visible.Bottom; ++y) {
        const std::int64_t distance = std::abs(2 * (y - top) - (height - 1));
        const std::int64_t inset = rows.InsetAt(distance);
        // The neighbouring row farther from the centre is never wider; the pixels of this row
        // that it does not cover are on the outline, the others are inside.
        const std::int64_t outerInset = rows.InsetAt(distance + 2);
        const std::int64_t outlineEnd = std::max(inset, outerInset - 1) + 1;
        const std::int64_t mirroredStart = width - outlineEnd;
        if (outlineEnd >= mirroredStart) {
            detail::FillSpan(target, y, left + inset, right - inset, outline);
            continue;
        }
        // The fill and the outline do not overlap, so their order does not matter here.
        detail::FillSpan(target, y, left + inset, left + outlineEnd, outline);
        if (fill != nullptr) {
            detail::FillSpan(target, y, left + outlineEnd, left + mirroredStart, *fill);
        }
        detail::FillSpan(target, y, left + mirroredStart, right - inset, outline);
    }
}

} // namespace raster

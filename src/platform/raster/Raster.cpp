// Clipping, exact integer helpers, rectangles and lines.
#include "platform/raster/Raster.h"

#include "platform/raster/RasterDetail.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace raster {
namespace detail {

bool ClipToBuffer(const TPixelBuffer& target, std::int64_t left, std::int64_t top,
                  std::int64_t right, std::int64_t bottom, TClip& visible) {
    // A malformed buffer is treated as one without pixels rather than written past its end.
    if (target.Pixels == nullptr || target.Width <= 0 || target.Height <= 0 ||
        target.Stride < target.Width) {
        return false;
    }
    left = std::max<std::int64_t>({left, target.OriginX, target.Clip.Left});
    top = std::max<std::int64_t>({top, target.OriginY, target.Clip.Top});
    right = std::min<std::int64_t>({right, target.Right(), target.Clip.Right});
    bottom = std::min<std::int64_t>({bottom, target.Bottom(), target.Clip.Bottom});
    if (left >= right || top >= bottom) {
        return false;
    }
    visible = {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right),
               static_cast<int>(bottom)};
    return true;
}

namespace {

// Both instruments start every paint by filling their whole surface, so wide fills are the
// raster core's largest cost: the first row is filled by doubling copies and every further
// row is copied from it, which lets the C library's block copy do the work. Narrow spans (a
// polygon's rows, a frame's sides) gain nothing from that and are stored pixel by pixel.
void FillClip(const TPixelBuffer& target, const TClip& visible, TPixel color) {
    constexpr std::size_t kCopyFrom = 32;
    const auto width = static_cast<std::size_t>(visible.Right - visible.Left);
    TPixel* first = target.Pixels + IndexOf(target, visible.Left, visible.Top);
    if (width < kCopyFrom) {
        for (int y = visible.Top; y < visible.Bottom; ++y) {
            std::fill_n(target.Pixels + IndexOf(target, visible.Left, y), width, color);
        }
        return;
    }
    std::fill_n(first, kCopyFrom, color);
    for (std::size_t done = kCopyFrom; done < width;) {
        const std::size_t chunk = std::min(done, width - done);
        std::memcpy(first + done, first, chunk * sizeof(TPixel));
        done += chunk;
    }
    for (int y = visible.Top + 1; y < visible.Bottom; ++y) {
        std::memcpy(target.Pixels + IndexOf(target, visible.Left, y), first,
                    width * sizeof(TPixel));
    }
}

void FillBox(const TPixelBuffer& target, std::int64_t left, std::int64_t top, std::int64_t right,
             std::int64_t bottom, TPixel color) {
    TClip visible;
    if (ClipToBuffer(target, left, top, right, bottom, visible)) {
        FillClip(target, visible, color);
    }
}

} // namespace

void FillSpan(const TPixelBuffer& target, std::int64_t y, std::int64_t left, std::int64_t right,
              TPixel color) {
    FillBox(target, left, y, right, y + 1, color);
}

TDivision FloorDiv(std::int64_t dividend, std::int64_t divisor) {
    TDivision result{dividend / divisor, dividend % divisor};
    if (result.Remainder < 0) {
        --result.Quotient;
        result.Remainder += divisor;
    }
    return result;
}

TDivision FloorMulDiv(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d) {
    constexpr std::int64_t kDirectLimit = std::int64_t{1} << 31;
    if (a > -kDirectLimit && a < kDirectLimit && b > -kDirectLimit && b < kDirectLimit) {
        return FloorDiv(a * b + c, d);
    }
    // Split a into high * 2^16 + low so that every partial product stays below 2^54:
    // a * b + c = (q1 * d + r1) * 2^16 + low * b + c, where q1, r1 divide high * b by d.
    constexpr std::int64_t kShift = 16;
    constexpr std::int64_t kScale = std::int64_t{1} << kShift;
    const std::int64_t high = a >> kShift; // arithmetic shift, so low is never negative
    const std::int64_t low = a - high * kScale;
    const TDivision first = FloorDiv(high * b, d);
    const TDivision second = FloorDiv(first.Remainder * kScale + low * b + c, d);
    return {first.Quotient * kScale + second.Quotient, second.Remainder};
}

} // namespace detail

namespace {

std::int64_t Abs(std::int64_t value) {
    return value < 0 ? -value : value;
}

// The smallest value in lo .. hi - 1 for which the monotone predicate (false, then true)
// holds, or hi when it holds nowhere. Checking both ends first keeps the common case, a line
// that is wholly visible, down to two evaluations.
template <typename TPredicate>
std::int64_t FirstWhere(std::int64_t lo, std::int64_t hi, TPredicate predicate) {
    if (lo >= hi || predicate(lo)) {
        return lo;
    }
    if (!predicate(hi - 1)) {
        return hi;
    }
    std::int64_t no = lo;
    std::int64_t yes = hi - 1;
    while (yes - no > 1) {
        const std::int64_t middle = no + (yes - no) / 2;
        if (predicate(middle)) {
            yes = middle;
        } else {
            no = middle;
        }
    }
    return yes;
}

} // namespace

void FillRect(const TPixelBuffer& target, int left, int top, int right, int bottom, TPixel color) {
    detail::TClip visible;
    if (!detail::ClipToBuffer(target, left, top, right, bottom, visible)) {
        return;
    }
    detail::FillClip(target, visible, color);
}

void FrameRect(const TPixelBuffer& target, int left, int top, int right, int bottom, TPixel color) {
    const auto [l, t, r, b] = detail::Normalised(left, top, right, bottom);
    detail::TClip visible;
    if (!detail::ClipToBuffer(target, l, t, r, b, visible)) {
        return;
    }
    // The sides are drawn as disjoint boxes so that a box one pixel wide or high comes out as
    // a single line instead of being drawn twice.
    detail::FillBox(target, l, t, r, t + 1, color);
    if (b - t > 1) {
        detail::FillBox(target, l, b - 1, r, b, color);
    }
    if (b - t > 2) {
        detail::FillBox(target, l, t + 1, l + 1, b - 1, color);
        if (r - l > 1) {
            detail::FillBox(target, r - 1, t + 1, r, b - 1, color);
        }
    }
}

// The line is stepped along its major axis u (x when |dx| >= |dy|, so exact diagonals are
// x-major) one pixel per column or row. The pixel in step u sits on minor coordinate
//     v(u) = v1 + round((u - u1) * dv / du),
// rounding an exact half towards the smaller coordinate. Because v(u) is a property of the
// infinite line and not of the direction it is walked, A -> B and B -> A set the same pixels
// except that each leaves out its own end pixel.
//
// Writing den = |du| and num = dv * sign(du), the rounding is
//     v(u) = v1 + floor((2 * (u - u1) * num + den - 1) / (2 * den)),
// and the remainder of that division is the Bresenham error term.
void Line(const TPixelBuffer& target, int x1, int y1, int x2, int y2, TPixel color) {
    // Every pixel of the line lies in the box spanned by its end points.
    detail::TClip visible;
    if ((x1 == x2 && y1 == y2) ||
        !detail::ClipToBuffer(target, std::min(x1, x2), std::min(y1, y2),
                              std::int64_t{std::max(x1, x2)} + 1,
                              std::int64_t{std::max(y1, y2)} + 1, visible)) {
        return;
    }

    const std::int64_t dx = std::int64_t{x2} - x1;
    const std::int64_t dy = std::int64_t{y2} - y1;
    const bool xMajor = Abs(dx) >= Abs(dy);
    const std::int64_t u1 = xMajor ? x1 : y1;
    const std::int64_t v1 = xMajor ? y1 : x1;
    const std::int64_t du = xMajor ? dx : dy;
    const std::int64_t den = Abs(du);
    const std::int64_t num = du > 0 ? (xMajor ? dy : dx) : -(xMajor ? dy : dx);
    const std::int64_t twoDen = 2 * den;

    // Steps run upwards in u whichever way the line points; only which end is left out differs.
    std::int64_t uBegin = du > 0 ? u1 : u1 + du + 1;
    std::int64_t uEnd = du > 0 ? u1 + du : u1 + 1;
    uBegin = std::max<std::int64_t>(uBegin, xMajor ? visible.Left : visible.Top);
    uEnd = std::min<std::int64_t>(uEnd, xMajor ? visible.Right : visible.Bottom);
    const std::int64_t vLow = xMajor ? visible.Top : visible.Left;
    const std::int64_t vHigh = xMajor ? visible.Bottom : visible.Right;

    // v(u) is monotone, so the steps with a visible v form one range, found by bisection in
    // a handful of exact evaluations however far off the buffer the line starts.
    const auto minorAt = [&](std::int64_t u) {
        return v1 + detail::FloorMulDiv(2 * (u - u1), num, den - 1, twoDen).Quotient;
    };
    if (num >= 0) {
        uBegin = FirstWhere(uBegin, uEnd, [&](std::int64_t u) { return minorAt(u) >= vLow; });
        uEnd = FirstWhere(uBegin, uEnd, [&](std::int64_t u) { return minorAt(u) >= vHigh; });
    } else {
        uBegin = FirstWhere(uBegin, uEnd, [&](std::int64_t u) { return minorAt(u) < vHigh; });
        uEnd = FirstWhere(uBegin, uEnd, [&](std::int64_t u) { return minorAt(u) < vLow; });
    }
    if (uBegin >= uEnd) {
        return;
    }

    const detail::TDivision start = detail::FloorMulDiv(2 * (uBegin - u1), num, den - 1, twoDen);
    const std::int64_t v = v1 + start.Quotient;
    if (num == 0 && xMajor) {
        detail::FillSpan(target, v, uBegin, uEnd, color);
        return;
    }

    // For a falling v the error is mirrored (twoDen - 1 - remainder) so that one loop serves
    // both directions: the minor coordinate moves whenever the error reaches twoDen.
    std::int64_t error = num >= 0 ? start.Remainder : twoDen - 1 - start.Remainder;
    const std::int64_t errorStep = 2 * Abs(num);
    const std::ptrdiff_t stride = target.Stride;
    const std::ptrdiff_t majorStep = xMajor ? 1 : stride;
    const std::ptrdiff_t minorStep = (xMajor ? stride : 1) * (num >= 0 ? 1 : -1);
    std::ptrdiff_t index =
        xMajor ? detail::IndexOf(target, uBegin, v) : detail::IndexOf(target, v, uBegin);
    for (std::int64_t remaining = uEnd - uBegin; remaining > 0; --remaining) {
        target.Pixels[index] = color;
        index += majorStep;
        error += errorStep;
        if (error >= twoDen) {
            error -= twoDen;
            index += minorStep;
        }
    }
}

} // namespace raster

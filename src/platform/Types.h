// Plain value types shared by every layer: points, rectangles and colours.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace vcl {

// Text is UTF-16, as the window system hands it to controls.
using String = std::u16string;

// Whether two strings hold the same characters. Compared as bytes: the standard comparison of
// UTF-16 strings goes a character at a time, and every paint compares each of its texts.
inline bool SameChars(const String& a, const String& b) {
    return a.size() == b.size() &&
           std::memcmp(a.data(), b.data(), a.size() * sizeof(String::value_type)) == 0;
}

struct TPoint {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TRect {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;

    // Plain differences, wrapping modulo 2^32 like the processor's: they never trap.
    std::int32_t Width() const {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(Right) -
                                         static_cast<std::uint32_t>(Left));
    }
    std::int32_t Height() const {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(Bottom) -
                                         static_cast<std::uint32_t>(Top));
    }
    // The same rectangle moved by (dx, dy), wrapping as Width does.
    TRect Translated(std::int32_t dx, std::int32_t dy) const {
        return {Wrapped(Left, dx), Wrapped(Top, dy), Wrapped(Right, dx), Wrapped(Bottom, dy)};
    }
    TPoint TopLeft() const { return {Left, Top}; }
    std::int32_t SmallerSide() const { return std::min(Width(), Height()); }
    bool Empty() const { return Right <= Left || Bottom <= Top; }
    // The pixels it covers; 0 for an empty rectangle.
    std::int64_t Area() const {
        return Empty() ? 0 : static_cast<std::int64_t>(Width()) * Height();
    }
    // Whether inner lies wholly within this rectangle's edges.
    bool Contains(const TRect& inner) const {
        return inner.Left >= Left && inner.Top >= Top && inner.Right <= Right &&
               inner.Bottom <= Bottom;
    }
    // What both cover; {} where they do not meet.
    TRect Intersected(const TRect& other) const {
        const TRect both{std::max(Left, other.Left), std::max(Top, other.Top),
                         std::min(Right, other.Right), std::min(Bottom, other.Bottom)};
        return both.Empty() ? TRect{} : both;
    }
    // The smallest rectangle that holds both; an empty one adds nothing.
    TRect United(const TRect& other) const {
        if (other.Empty())
            return *this;
        if (Empty())
            return other;
        return {std::min(Left, other.Left), std::min(Top, other.Top), std::max(Right, other.Right),
                std::max(Bottom, other.Bottom)};
    }
    friend bool operator==(const TRect&, const TRect&) = default;

  private:
    static std::int32_t Wrapped(std::int32_t a, std::int32_t b) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) +
                                         static_cast<std::uint32_t>(b));
    }
};

// Appends the parts of a outside b to out: at most four bands, which do not overlap (the
// rows above and below b, then the columns beside it).
inline void AddDifference(const TRect& a, const TRect& b, std::vector<TRect>& out) {
    const TRect common = a.Intersected(b);
    if (common.Empty()) {
        if (!a.Empty())
            out.push_back(a);
        return;
    }
    const TRect pieces[] = {{a.Left, a.Top, a.Right, common.Top},
                            {a.Left, common.Bottom, a.Right, a.Bottom},
                            {a.Left, common.Top, common.Left, common.Bottom},
                            {common.Right, common.Top, a.Right, common.Bottom}};
    std::copy_if(std::begin(pieces), std::end(pieces), std::back_inserter(out),
                 [](const TRect& piece) { return !piece.Empty(); });
}

// A rectangle in 64 bits: a 32-bit one moved by a 32-bit offset, or spanning the whole 32-bit
// range, before it is cut back to a surface.
struct TWideRect {
    std::int64_t Left = 0;
    std::int64_t Top = 0;
    std::int64_t Right = 0;
    std::int64_t Bottom = 0;

    // r moved by (dx, dy), without wrapping.
    static TWideRect Moved(const TRect& r, std::int32_t dx, std::int32_t dy) {
        return {std::int64_t{r.Left} + dx, std::int64_t{r.Top} + dy, std::int64_t{r.Right} + dx,
                std::int64_t{r.Bottom} + dy};
    }
    bool Empty() const { return Right <= Left || Bottom <= Top; }
};

inline TPoint Point(std::int32_t x, std::int32_t y) {
    return {x, y};
}
inline TRect Rect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    return {left, top, right, bottom};
}
// The rectangle of a width x height box whose top-left corner is (left, top).
inline TRect Bounds(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) {
    return TRect{0, 0, width, height}.Translated(left, top);
}

// $00BBGGRR for plain colours. A set top byte marks a system colour whose value is looked
// up when it is drawn, so a theme change shows at the next paint.
using TColor = std::int32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clBlue = 0xFF0000;

// The system colours the layer draws with, numbered as the window system numbers them.
enum TSystemColor : std::uint8_t {
    scWindowText = 8,
    scBtnFace = 15,
    scBtnShadow = 16,
    scBtnHighlight = 20,
};

inline constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000u);
inline constexpr TColor clBtnFace = clSystemColor | scBtnFace;
inline constexpr TColor clWindowText = clSystemColor | scWindowText;
inline constexpr TColor clBtnHighlight = clSystemColor | scBtnHighlight;
inline constexpr TColor clBtnShadow = clSystemColor | scBtnShadow;

class TObject {
  public:
    virtual ~TObject() = default;
};

// An event handler: one argument, the component that raised the event.
using TNotifyEvent = std::function<void(TObject* Sender)>;

} // namespace vcl

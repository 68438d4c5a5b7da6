// Plain value types shared by every layer: points, rectangles and colours.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace vcl {

// Text is UTF-16, as the window system hands it to controls.
using String = std::u16string;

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
    bool Empty() const { return Right <= Left || Bottom <= Top; }
    friend bool operator==(const TRect&, const TRect&) = default;

  private:
    static std::int32_t Wrapped(std::int32_t a, std::int32_t b) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) +
                                         static_cast<std::uint32_t>(b));
    }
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

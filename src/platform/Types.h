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

    // Plain differences computed in 64 bits and wrapped: they never trap.
    std::int32_t Width() const {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(Right) -
                                         static_cast<std::uint32_t>(Left));
    }
    std::int32_t Height() const {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(Bottom) -
                                         static_cast<std::uint32_t>(Top));
    }
    friend bool operator==(const TRect&, const TRect&) = default;
};

inline TPoint Point(std::int32_t x, std::int32_t y) {
    return {x, y};
}
inline TRect Rect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    return {left, top, right, bottom};
}

// $00BBGGRR for plain colours. A set top byte marks a system colour whose value is looked
// up when it is drawn, so a theme change shows at the next paint.
using TColor = std::int32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clBlue = 0xFF0000;

inline constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000u);
inline constexpr TColor clBtnFace = clSystemColor | 15;
inline constexpr TColor clWindowText = clSystemColor | 8;
inline constexpr TColor clBtnHighlight = clSystemColor | 20;
inline constexpr TColor clBtnShadow = clSystemColor | 16;

class TObject {
  public:
    virtual ~TObject() = default;
};

// An event handler: one argument, the component that raised the event.
using TNotifyEvent = std::function<void(TObject* Sender)>;

} // namespace vcl

// Where the window's panels and buttons lie (96-DPI layout values), and what a picture of the
// window shows of them, for the end-to-end suites of both programs.
#pragma once

#include "XSession.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace e2e {

struct TLayoutBox {
    int Left, Top, Width, Height;
};

inline constexpr TLayoutBox kPanels[] = {{8, 8, 213, 273}, {246, 8, 423, 273}};
inline constexpr TLayoutBox kStartButton = {16, 306, 117, 37};
inline constexpr TLayoutBox kRiempiButton = {336, 287, 97, 37};
inline constexpr TLayoutBox kChiudiButton = {447, 287, 97, 37};
inline constexpr TLayoutBox kSvuotaButton = {561, 287, 97, 37};
inline constexpr TLayoutBox kButtons[] = {kStartButton, kRiempiButton, kChiudiButton,
                                          kSvuotaButton};

// The middle of a layout box in the window at s's DPI, where a click lands.
inline int MiddleX(const TScaled& s, const TLayoutBox& b) {
    return s(b.Left) + (s(b.Left + b.Width) - s(b.Left)) / 2;
}
inline int MiddleY(const TScaled& s, const TLayoutBox& b) {
    return s(b.Top) + (s(b.Top + b.Height) - s(b.Top)) / 2;
}

// Where a paint box lies in the window: its panel's scaled edges plus its own within it.
struct TSurfaceBox {
    int Left, Top, Width, Height;
};

inline TSurfaceBox Surface(const TScaled& s, int panelLeft, int panelTop, int left, int top,
                           int width, int height) {
    return {s(panelLeft) + s(left), s(panelTop) + s(top), s(left + width) - s(left),
            s(top + height) - s(top)};
}
inline TSurfaceBox DialSurface(const TScaled& s) {
    return Surface(s, 8, 8, 8, 8, 193, 253);
}
inline TSurfaceBox TankSurface(const TScaled& s) {
    return Surface(s, 246, 8, 6, 8, 381, 253);
}

// Whether a and b hold the same pixels inside box.
inline bool SameIn(const TPicture& a, const TPicture& b, const TSurfaceBox& box) {
    for (int y = box.Top; y < box.Top + box.Height; ++y)
        for (int x = box.Left; x < box.Left + box.Width; ++x)
            if (a.At(x, y) != b.At(x, y))
                return false;
    return true;
}

// Saves picture as name: into VELOMETRA_SHOTS when it is set, else among the test artifacts.
inline void SaveShot(const TPicture& picture, const std::string& name) {
    const char* dir = std::getenv("VELOMETRA_SHOTS");
    picture.Save(dir != nullptr ? std::string(dir) + "/" + name + ".png" : ArtifactPath(name));
}

// The two panels' raised bevels in picture, a client area at s.Dpi whose face is face: for
// each panel, lighter on its top row and darker on its bottom and right edges, with only the
// face just outside. Says what is wrong, or nothing.
inline std::vector<std::string> PanelBevelFaults(const TPicture& picture, const TScaled& s,
                                                 std::uint32_t face) {
    std::vector<std::string> faults;
    const auto expect = [&faults](bool holds, const std::string& what, int left) {
        if (!holds)
            faults.push_back(what + " of the panel at " + std::to_string(left));
    };
    const int lightness = Brightness(face);
    for (const TLayoutBox& p : kPanels) {
        const int left = s(p.Left), top = s(p.Top);
        const int right = s(p.Left + p.Width), bottom = s(p.Top + p.Height);
        const int middle = (left + right) / 2;
        const int centre = (top + bottom) / 2;
        expect(Brightness(picture.At(middle, top)) > lightness, "no light top bevel", left);
        expect(Brightness(picture.At(middle, bottom - 1)) < lightness, "no dark bottom bevel",
               left);
        expect(Brightness(picture.At(right - 1, centre)) < lightness, "no dark right bevel", left);
        expect(picture.At(middle, top - 1) == face, "something above", left);
        expect(picture.At(middle, bottom) == face, "something below", left);
        expect(picture.At(right, centre) == face, "something right", left);
    }
    return faults;
}

// The same, for a window whose face shows at its top-left corner.
inline void ExpectBevelledPanels(const TPicture& picture, const TScaled& s) {
    EXPECT_EQ(PanelBevelFaults(picture, s, picture.At(2, 2)), std::vector<std::string>{});
}

} // namespace e2e

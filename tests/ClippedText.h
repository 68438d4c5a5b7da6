// The cases on which each text engine's clipped draws are held to its unclipped ones: texts
// with overhanging ink and descenders, cut by the buffer's edges, against clips over part of
// them, their edges, one pixel, nothing, or all and more.
#pragma once

#include "ClipCheck.h"
#include "TestNames.h"
#include "platform/Graphics.h"
#include "platform/raster/Raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace testing_support {

struct TClippedText {
    static constexpr int kWidth = 160;
    static constexpr int kHeight = 64;

    struct TText {
        const char* Label;
        std::int32_t Height;
        const char16_t* Text;
        int X, Y;
    };
    struct TClip {
        const char* Label;
        raster::TClipRect Rect;
    };
    using TCase = std::tuple<TText, TClip>;

    // Stripes and steps under the text, so that glyph edges blend with varied colours and a
    // pixel written outside the clip shows.
    static std::vector<raster::TPixel> Background() {
        std::vector<raster::TPixel> pixels(static_cast<std::size_t>(kWidth) * kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                pixels[static_cast<std::size_t>(y * kWidth + x)] =
                    0xFF000000u |
                    (static_cast<raster::TPixel>((x * 37 + y * 91) % 256) * 0x010101u) |
                    (y % 3 == 0 ? 0x00302000u : 0u);
        return pixels;
    }

    static vcl::TFont FontOf(const TText& text) {
        vcl::TFont font;
        font.SetHeight(text.Height);
        font.SetColor(0x1040C0);
        return font;
    }

    // A buffer over pixels of the cases' size.
    static raster::TPixelBuffer BufferOf(std::vector<raster::TPixel>& pixels) {
        return {pixels.data(), kWidth, kHeight, kWidth};
    }

    // The part of the cases' picture that clip lets through.
    static raster::TClipRect PartOf(const raster::TClipRect& clip) {
        const int left = std::clamp(clip.Left, 0, kWidth);
        const int top = std::clamp(clip.Top, 0, kHeight);
        return {left, top, std::clamp(clip.Right, left, kWidth),
                std::clamp(clip.Bottom, top, kHeight)};
    }

    // The pixels of part, row after row.
    static std::vector<raster::TPixel> Cut(const std::vector<raster::TPixel>& pixels,
                                           const raster::TClipRect& part) {
        std::vector<raster::TPixel> cut;
        for (int y = part.Top; y < part.Bottom; ++y)
            cut.insert(cut.end(), pixels.begin() + y * kWidth + part.Left,
                       pixels.begin() + y * kWidth + part.Right);
        return cut;
    }

    // A buffer over part's pixels (Cut's), placed where part lies in the picture.
    static raster::TPixelBuffer PlacedBufferOf(std::vector<raster::TPixel>& pixels,
                                               const raster::TClipRect& part) {
        const int width = part.Right - part.Left;
        return raster::TPixelBuffer(pixels.data(), width, part.Bottom - part.Top, width)
            .PlacedAt(part.Left, part.Top);
    }

    // The clipped draw's pixels in after, against the unclipped draw's and the background.
    static std::string Mismatches(const std::vector<raster::TPixel>& after,
                                  const std::vector<raster::TPixel>& unclipped,
                                  const std::vector<raster::TPixel>& before,
                                  const raster::TClipRect& clip) {
        const auto at = [](const std::vector<raster::TPixel>& pixels) {
            return [&pixels](int x, int y) {
                return pixels[static_cast<std::size_t>(y * kWidth + x)];
            };
        };
        return ClipMismatches(kWidth, kHeight, clip, at(after), at(unclipped), at(before));
    }

    // Each text is its own, so that its first draw in a renderer is that of a new text.
    static auto Texts() {
        return ::testing::Values(TText{"Label", -13, u"Contagiri 100", 12, 20},
                                 // Overhanging "f" and "j" and descenders, large.
                                 TText{"Overhangs", -30, u"fjgy Wf", 4, 10},
                                 TText{"CutOnTheLeft", -20, u"Ljfg 800 L", -9, 14},
                                 TText{"CutAtTheBottom", -19, u"gyLq", 60, 44});
    }

    static auto Clips() {
        return ::testing::Values(
            TClip{"Inside", {20, 18, 90, 40}}, TClip{"LeftHalf", {INT_MIN, INT_MIN, 40, INT_MAX}},
            TClip{"TopRows", {INT_MIN, INT_MIN, INT_MAX, 27}},
            TClip{"OneColumn", {21, 0, 22, kHeight}}, TClip{"OnePixel", {25, 30, 26, 31}},
            // Thin bands at the cells' top and bottom edges and left of them, where only
            // overhanging ink may land.
            TClip{"BandAboveCells", {0, 8, kWidth, 12}},
            TClip{"BandBelowCells", {0, 45, kWidth, 50}}, TClip{"LeftStrip", {0, 0, 6, kHeight}},
            TClip{"Empty", {30, 20, 30, 40}}, TClip{"Inverted", {90, 40, 20, 18}},
            TClip{"BeyondTheBuffer", {-100, -100, 500, 500}},
            TClip{"OutsideTheBuffer", {kWidth, 0, kWidth + 50, kHeight}});
    }

    static auto Cases() { return ::testing::Combine(Texts(), Clips()); }

    static std::string Name(const ::testing::TestParamInfo<TCase>& info) {
        return std::string(std::get<0>(info.param).Label) + "_" + std::get<1>(info.param).Label;
    }
};

} // namespace testing_support

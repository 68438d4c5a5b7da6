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
#include <functional>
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

    // Every pixel three draws of text change (a new text's and a prepared one's) must lie
    // inside the ink bounds the renderer gives for it, on a plain background with room all
    // round. Returns the first pixel that does not, or that nothing was drawn at all;
    // empty when all is well.
    // between, when given, runs after the text is measured and before its bounds are asked.
    static std::string
    InkOutsideBounds(vcl::ITextRenderer& renderer, const TText& text,
                     const std::function<void(const vcl::TFont&)>& between = nullptr) {
        const vcl::TFont font = FontOf(text);
        const vcl::String string = text.Text;
        const vcl::TPoint extent = renderer.Extent(font, string);
        if (between)
            between(font);
        const vcl::TRect ink = renderer.InkBounds(font, string, extent);
        const int margin = 2 * std::max(extent.Y, 1);
        const int width = extent.X + 2 * margin;
        const int height = extent.Y + 2 * margin;
        constexpr raster::TPixel kPaper = 0xFFFFFFFFu;
        for (int round = 0; round < 3; ++round) {
            std::vector<raster::TPixel> pixels(
                static_cast<std::size_t>(width) * static_cast<std::size_t>(height), kPaper);
            const raster::TPixelBuffer buffer{pixels.data(), width, height, width};
            renderer.Draw(buffer, margin, margin, font, string);
            renderer.Release(buffer);
            bool drawn = false;
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    if (pixels[static_cast<std::size_t>(y * width + x)] == kPaper)
                        continue;
                    drawn = true;
                    const int cellX = x - margin;
                    const int cellY = y - margin;
                    if (cellX < ink.Left || cellX >= ink.Right || cellY < ink.Top ||
                        cellY >= ink.Bottom)
                        return "round " + std::to_string(round) + ": pixel (" +
                               std::to_string(cellX) + ", " + std::to_string(cellY) +
                               ") of the cell lies outside the ink bounds (" +
                               std::to_string(ink.Left) + ", " + std::to_string(ink.Top) + ")-(" +
                               std::to_string(ink.Right) + ", " + std::to_string(ink.Bottom) + ")";
                }
            }
            if (!drawn)
                return "round " + std::to_string(round) + ": nothing drawn";
        }
        return "";
    }

    static std::string TextName(const ::testing::TestParamInfo<TText>& info) {
        return info.param.Label;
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

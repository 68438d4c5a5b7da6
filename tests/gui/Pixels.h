// Reading painted surfaces back in tests, and surfaces of a test's own.
#pragma once

#include "platform/Graphics.h"
#include "platform/PaintRecord.h"
#include "platform/raster/Raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// The buffer's pixel for a colour, system colours resolved as the paint saw them.
inline raster::TPixel Px(vcl::TColor color) {
    return vcl::ColorToPixel(color);
}

inline raster::TPixel PixelAt(const raster::TPixelBuffer& surface, int x, int y) {
    return surface.At(x, y);
}

inline bool Inside(const vcl::TRect& r, int x, int y) {
    return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
}

// How many pixels of colour lie in columns left .. right - 1 and rows top .. bottom - 1.
inline int CountColor(const raster::TPixelBuffer& surface, raster::TPixel color, int left, int top,
                      int right, int bottom) {
    int count = 0;
    for (int y = top < 0 ? 0 : top; y < bottom && y < surface.Height; ++y) {
        for (int x = left < 0 ? 0 : left; x < right && x < surface.Width; ++x)
            count += surface.At(x, y) == color ? 1 : 0;
    }
    return count;
}

inline int CountColor(const raster::TPixelBuffer& surface, raster::TPixel color) {
    return CountColor(surface, color, 0, 0, surface.Width, surface.Height);
}

// A copy of a surface's pixels, row by row, to compare with a later paint.
inline std::vector<raster::TPixel> Copy(const raster::TPixelBuffer& surface) {
    std::vector<raster::TPixel> pixels;
    pixels.reserve(static_cast<std::size_t>(surface.Width) * surface.Height);
    for (int y = 0; y < surface.Height; ++y)
        for (int x = 0; x < surface.Width; ++x)
            pixels.push_back(surface.At(x, y));
    return pixels;
}

// Replays record into target and has the text renderer let go of target, as a paint box's
// paint does.
inline void Replay(const vcl::TPaintRecord& record, const raster::TPixelBuffer& target) {
    record.Replay(target);
    if (vcl::ITextRenderer* renderer = vcl::TextRenderer())
        renderer->Release(target);
}

// A pixel buffer of the test's own with a canvas recording for it, for references and for
// sizes the layout never gives. The canvas stays bound until Pixels() ends the drawing and
// replays it into the buffer, as a paint box's paint is recorded and replayed.
class TTestSurface {
  public:
    vcl::TCanvas Canvas;
    TTestSurface(int width, int height, vcl::TColor background)
        : FPixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                  Px(background)),
          FBuffer{FPixels.data(), width, height, width} {
        Canvas.BindRecord(FRecord, width, height, Px(background));
    }
    ~TTestSurface() { Canvas.Unbind(); }
    TTestSurface(const TTestSurface&) = delete;
    TTestSurface& operator=(const TTestSurface&) = delete;
    // Ends the drawing and returns the pixels.
    const raster::TPixelBuffer& Pixels() {
        if (Canvas.Bound()) {
            Canvas.Unbind();
            Replay(FRecord, FBuffer);
        }
        return FBuffer;
    }

  private:
    vcl::TPaintRecord FRecord;
    std::vector<raster::TPixel> FPixels;
    raster::TPixelBuffer FBuffer;
};

// Which pixels differ between two pictures of the same size, row by row.
inline std::vector<bool> Differences(const raster::TPixelBuffer& a, const raster::TPixelBuffer& b) {
    std::vector<bool> mask(static_cast<std::size_t>(a.Width) * a.Height, false);
    for (int y = 0; y < a.Height; ++y)
        for (int x = 0; x < a.Width; ++x)
            mask[static_cast<std::size_t>(y) * a.Width + x] = a.At(x, y) != b.At(x, y);
    return mask;
}

// Where test pictures go: the build tree's test-artifacts folder, or VELOMETRA_ARTIFACTS.
inline std::filesystem::path ArtifactFolder() {
    const char* dir = std::getenv("VELOMETRA_ARTIFACTS");
    return dir != nullptr ? std::filesystem::path(dir)
                          : std::filesystem::path(VELOMETRA_TEST_ARTIFACTS);
}

// The current test's name, usable as a file name.
inline std::string CurrentTestName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
}

} // namespace testing_support

// What differs between the toolkit the suite runs on: writing a picture, and the desktop's
// window-text colour (TWindowTextColor). Found on the include path: the Qt suites' in
// tests/gui, the WebAssembly build's in tests/web.
#include <PixelsPlatform.h>

// A test picture whose rows are padded (Stride > Width), with a guard row above it and one
// below. Every pixel outside the picture holds kGuard, so a write past the picture shows as a
// changed guard pixel, and a read of the padding as a colour no picture contains.
#pragma once

#include "platform/raster/Raster.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace testing_support {

class TPaddedBuffer {
  public:
    static constexpr raster::TPixel kGuard = 0xDEADBEEF;

    TPaddedBuffer(int width, int height, raster::TPixel background, int padding)
        : FWidth(width), FHeight(height), FStride(width + padding),
          FStorage(static_cast<std::size_t>(height + 2) * static_cast<std::size_t>(width + padding),
                   kGuard) {
        for (int y = 0; y < height; ++y)
            std::fill_n(FStorage.begin() + Offset(0, y), width, background);
    }

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    raster::TPixelBuffer Buffer() { return {FStorage.data() + FStride, FWidth, FHeight, FStride}; }
    // Rows -1 and Height are the guard rows; columns Width .. Stride - 1 are a row's padding.
    raster::TPixel& At(int x, int y) { return FStorage[Offset(x, y)]; }
    raster::TPixel At(int x, int y) const { return FStorage[Offset(x, y)]; }
    bool Contains(int x, int y) const { return x >= 0 && x < FWidth && y >= 0 && y < FHeight; }
    // Every pixel, guards and padding included, for comparing two whole buffers.
    const std::vector<raster::TPixel>& Storage() const { return FStorage; }

    // Describes the first guard or padding pixel that was written, or returns "".
    std::string DamagedGuard() const {
        for (int y = -1; y <= FHeight; ++y) {
            for (int x = 0; x < FStride; ++x) {
                if (!Contains(x, y) && At(x, y) != kGuard)
                    return "guard pixel written at (" + std::to_string(x) + ", " +
                           std::to_string(y) + ")";
            }
        }
        return {};
    }

  private:
    std::size_t Offset(int x, int y) const {
        return static_cast<std::size_t>(y + 1) * static_cast<std::size_t>(FStride) +
               static_cast<std::size_t>(x);
    }

    int FWidth;
    int FHeight;
    int FStride;
    std::vector<raster::TPixel> FStorage;
};

} // namespace testing_support

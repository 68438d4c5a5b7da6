// Reading painted surfaces back in tests.
#pragma once

#include "platform/Graphics.h"
#include "platform/raster/Raster.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <string>

namespace testing_support {

// The buffer's pixel for a colour, system colours resolved as the paint saw them.
inline raster::TPixel Px(vcl::TColor color) {
    return vcl::ColorToPixel(color);
}

inline raster::TPixel PixelAt(const raster::TPixelBuffer& surface, int x, int y) {
    return surface.At(x, y);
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

// Writes the surface as a PNG, for a failing test's artefacts.
inline bool SavePng(const raster::TPixelBuffer& surface, const std::string& path) {
    if (surface.Pixels == nullptr)
        return false;
    const QImage image(reinterpret_cast<const uchar*>(surface.Pixels), surface.Width,
                       surface.Height, surface.Stride * 4, QImage::Format_RGB32);
    return image.save(QString::fromStdString(path));
}

} // namespace testing_support

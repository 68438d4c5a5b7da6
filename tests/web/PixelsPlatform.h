// The WebAssembly build's share of Pixels.h, for the worked examples under node: pictures
// written as PPM files, and the headless backend's window-text colour swapped for another.
#pragma once

#include "HeadlessBackend.h"
#include "gui/Pixels.h"

#include <cstdio>
#include <string>
#include <system_error>

namespace testing_support {

// Writes the surface as a binary PPM, for a failing test's artefacts.
inline bool SavePng(const raster::TPixelBuffer& surface, const std::string& name) {
    if (surface.Pixels == nullptr)
        return false;
    std::error_code ignored;
    std::filesystem::create_directories(ArtifactFolder(), ignored);
    std::FILE* file = std::fopen((ArtifactFolder() / (name + ".ppm")).string().c_str(), "wb");
    if (file == nullptr)
        return false;
    std::fprintf(file, "P6\n%d %d\n255\n", surface.Width, surface.Height);
    for (int y = 0; y < surface.Height; ++y) {
        for (int x = 0; x < surface.Width; ++x) {
            const raster::TPixel p =
                surface.Pixels[static_cast<std::ptrdiff_t>(y) * surface.Stride + x];
            const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16),
                                          static_cast<unsigned char>(p >> 8),
                                          static_cast<unsigned char>(p)};
            std::fwrite(rgb, 1, 3, file);
        }
    }
    return std::fclose(file) == 0;
}

// While it lives, the desktop's window-text colour is another one, as a dark or high
// contrast scheme gives it.
class TWindowTextColor {
  public:
    explicit TWindowTextColor(vcl::TColor color)
        : FSaved(THeadlessBackend::Colors[vcl::scWindowText]) {
        THeadlessBackend::Colors[vcl::scWindowText] = color;
        vcl::SystemColorsChanged();
    }
    ~TWindowTextColor() {
        THeadlessBackend::Colors[vcl::scWindowText] = FSaved;
        vcl::SystemColorsChanged();
    }
    TWindowTextColor(const TWindowTextColor&) = delete;
    TWindowTextColor& operator=(const TWindowTextColor&) = delete;

  private:
    vcl::TColor FSaved;
};

} // namespace testing_support

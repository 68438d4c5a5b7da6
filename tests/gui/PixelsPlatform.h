// The Qt suites' share of Pixels.h: pictures written with QImage, and the desktop's palette
// swapped for another, as a change of scheme gives it.
#pragma once

#include "Pixels.h"

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QRect>
#include <QRegion>
#include <QString>

#include <string>
#include <system_error>

namespace testing_support {

// Writes the surface as a PNG, for a failing test's artefacts.
inline bool SavePng(const raster::TPixelBuffer& surface, const std::string& name) {
    if (surface.Pixels == nullptr)
        return false;
    std::error_code ignored;
    std::filesystem::create_directories(ArtifactFolder(), ignored);
    const QImage image(reinterpret_cast<const uchar*>(surface.Pixels), surface.Width,
                       surface.Height, surface.Stride * 4, QImage::Format_RGB32);
    return image.save(QString::fromStdString((ArtifactFolder() / (name + ".png")).string()));
}

// The pixels of after that differ from before, a Copy of an earlier picture of the same size,
// as a region of the picture: what a put-up of the change has to cover.
inline QRegion ChangedRegion(const std::vector<raster::TPixel>& before,
                             const raster::TPixelBuffer& after) {
    const raster::TPixelBuffer kept{const_cast<raster::TPixel*>(before.data()), after.Width,
                                    after.Height, after.Width};
    const std::vector<bool> differ = Differences(kept, after);
    QRegion changed;
    for (int y = 0; y < after.Height; ++y)
        for (int x = 0; x < after.Width; ++x)
            if (differ[static_cast<std::size_t>(y) * after.Width + x])
                changed += QRect(x, y, 1, 1);
    return changed;
}

// While it lives, the desktop's palette is another one, as a change of scheme gives it; the
// palette is put back afterwards. The system colour lookup itself is left as it is, so later
// tests still see the palette.
class TSwappedPalette {
  public:
    explicit TSwappedPalette(const QPalette& palette) : FSaved(QGuiApplication::palette()) {
        QGuiApplication::setPalette(palette);
    }
    ~TSwappedPalette() { QGuiApplication::setPalette(FSaved); }
    TSwappedPalette(const TSwappedPalette&) = delete;
    TSwappedPalette& operator=(const TSwappedPalette&) = delete;

  private:
    QPalette FSaved;
};

inline QColor QColorOf(vcl::TColor color) {
    return {static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
            static_cast<int>((color >> 16) & 0xFF)};
}

// The desktop's palette with another window-text colour, as a dark or high contrast scheme
// gives it.
inline QPalette WithWindowText(vcl::TColor color) {
    QPalette palette = QGuiApplication::palette();
    palette.setColor(QPalette::WindowText, QColorOf(color));
    return palette;
}

class TWindowTextColor : public TSwappedPalette {
  public:
    explicit TWindowTextColor(vcl::TColor color) : TSwappedPalette(WithWindowText(color)) {}
};

} // namespace testing_support

// A system paint of part of a panel, as the layer draws it: the region arithmetic over what a
// backend's IExposedArea exposes, written once for every backend.
#pragma once

#include "platform/Backend.h"
#include "platform/Types.h"

#include <vector>

namespace vcl {

class TExposure {
  public:
    explicit TExposure(IExposedArea& area) : FArea(area), FRects(area.Rects()) {}

    // Fills what is exposed outside holes with color; false when nothing outside them is.
    bool FillAround(const std::vector<TRect>& holes, TColor color);
    void FillRect(const TRect& rect, TColor color) { FArea.FillRect(rect, color); }
    // Whether any of rect is exposed.
    bool Exposes(const TRect& rect) const;
    // The smallest rectangle that holds all that is exposed of rect; empty where nothing is.
    TRect ExposedPart(const TRect& rect) const;
    // Copies pixels, placed with their top-left corner at origin, onto what is exposed.
    void Copy(const raster::TPixelBuffer& pixels, TPoint origin) { FArea.Copy(pixels, origin); }
    void PutUpLater(const TRect& rect) { FArea.PutUpLater(rect); }
    bool IntoPicture() const { return FArea.IntoPicture(); }
    bool IsCopy() const { return FArea.IsCopy(); }

  private:
    IExposedArea& FArea;
    std::vector<TRect> FRects;
};

} // namespace vcl

// Finding what changed between two pictures of the same surface, so that only those pixels
// are handed to the window system.
#pragma once

#include "platform/Types.h"
#include "platform/raster/Raster.h"

#include <cstddef>
#include <vector>

namespace vcl {

// The rectangles of next whose pixels differ from shown: every changed pixel lies in one of
// them, they do not overlap, and there are at most maxRects of them (at least one is always
// allowed). Pictures of different sizes differ everywhere: the answer is next's whole area.
// Identical pictures give no rectangle at all.
//
// Changed rows are gathered into horizontal bands, each as narrow as its changed columns;
// bands that lie close together are merged while that costs few extra pixels, and then
// while there are more than maxRects, the cheapest merge first.
std::vector<TRect> ChangedRects(const raster::TPixelBuffer& shown, const raster::TPixelBuffer& next,
                                std::size_t maxRects = 4);

// Copies the pixels of rects from source into target; both have the same size.
void CopyRects(const raster::TPixelBuffer& source, const raster::TPixelBuffer& target,
               const std::vector<TRect>& rects);

} // namespace vcl

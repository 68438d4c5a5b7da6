// Checks a clipped draw against the same draw unclipped: inside the clip the unclipped draw's
// pixels, outside it the pixels from before the draw.
#pragma once

#include "platform/raster/Raster.h"

#include <sstream>
#include <string>

namespace testing_support {

inline bool Inside(const raster::TClipRect& clip, int x, int y) {
    return x >= clip.Left && x < clip.Right && y >= clip.Top && y < clip.Bottom;
}

// Describes the pixels of a width x height picture that break the rule, or returns "". Each
// of clipped, unclipped and before answers the pixel at (x, y) of its picture.
template <class FClipped, class FUnclipped, class FBefore>
std::string ClipMismatches(int width, int height, const raster::TClipRect& clip, FClipped clipped,
                           FUnclipped unclipped, FBefore before) {
    std::ostringstream first;
    int count = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool inside = Inside(clip, x, y);
            if (clipped(x, y) != (inside ? unclipped(x, y) : before(x, y)) && ++count <= 8)
                first << " (" << x << ", " << y << (inside ? ") inside" : ") outside");
        }
    }
    if (count == 0)
        return {};
    return std::to_string(count) +
           " pixels unlike the unclipped draw inside the clip or "
           "written outside it, first at" +
           first.str();
}

} // namespace testing_support

/*
 * Clips a panel's painting to the exposed rectangles, which are read once at construction, so all
 * three queries work on the same list.
 */
#include "platform/Exposure.h"

#include <algorithm>
#include <utility>

namespace vcl {

bool TExposure::FillAround(const std::vector<TRect>& holes, TColor color) {
    std::vector<TRect> rest = FRects;
    std::vector<TRect> cut;
    // Each hole is cut from what earlier holes left. With no holes, everything exposed is filled;
    // once nothing is left, the result is false.
    for (const TRect& hole : holes) {
        cut.clear();
        for (const TRect& r : rest)
            AddDifference(r, hole, cut);
        std::swap(rest, cut);
    }
    for (const TRect& r : rest)
        FArea.FillRect(r, color);
    return !rest.empty();
}

bool TExposure::Exposes(const TRect& rect) const {
    return std::any_of(FRects.begin(), FRects.end(),
                       [&rect](const TRect& r) { return !r.Intersected(rect).Empty(); });
}

TRect TExposure::ExposedPart(const TRect& rect) const {
    TRect part;
    for (const TRect& r : FRects)
        part = part.United(r.Intersected(rect));
    return part;
}

} // namespace vcl

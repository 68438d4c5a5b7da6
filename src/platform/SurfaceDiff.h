// Finding what changed between two pictures of the same surface, so that only those pixels
// are handed to the window system.
#pragma once

#include "platform/Types.h"
#include "platform/raster/Raster.h"

#include <cstddef>
#include <cstdint>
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

// A picture kept in little memory, to compare the next paint of a surface with: each row as
// runs of one colour and stretches of pixels kept as they are. The instruments are mostly
// flat colour, so it takes about a tenth of the room of their pixels, and comparing with it
// reads only the new picture.
class TRunPicture {
  public:
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    bool Empty() const { return FRows.empty(); }
    // Keeps the whole of picture.
    void Assign(const raster::TPixelBuffer& picture);
    // What ChangedRects gives for this picture and next, after which this picture is next.
    // Only the changed rows are stored again.
    std::vector<TRect> Update(const raster::TPixelBuffer& next, std::size_t maxRects = 4);
    void Clear();
    raster::TPixel At(int x, int y) const;
    // The memory its rows take.
    std::size_t Bytes() const;

  private:
    int FWidth = 0;
    int FHeight = 0;
    std::vector<std::vector<std::uint32_t>> FRows;
    std::vector<std::uint32_t> FScratch; // one row being stored
};

// Copies the pixels of rects from source into target; both have the same size.
void CopyRects(const raster::TPixelBuffer& source, const raster::TPixelBuffer& target,
               const std::vector<TRect>& rects);

} // namespace vcl

// A paint as a list of operations: what OnPaint asked the canvas to draw, with every value
// resolved (absolute end points, pixel colours, the font and each text's extent). Two
// paints of one surface are compared operation by operation, and only what differs is
// rasterised again, by replaying the whole list clipped to the damage.
#pragma once

#include "platform/Graphics.h"
#include "platform/Types.h"
#include "platform/raster/Raster.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vcl {

enum class TPaintOpKind : std::uint8_t { FillRect, FrameRect, Ellipse, Polygon, Line, Text };

// One drawing operation. The meaning of the fields follows the kind:
//   FillRect   (X1, Y1)-(X2, Y2) filled with Color
//   FrameRect  the outline of the box (X1, Y1)-(X2, Y2) in Color
//   Ellipse    inscribed in the box (X1, Y1)-(X2, Y2), outline Color, inside Fill if Filled
//   Polygon    through Count vertices from First, outline Color, inside Fill if Filled
//   Line       from (X1, Y1) up to, not including, (X2, Y2) in Color
//   Text       the text item First, its cell at (X1, Y1)-(X2, Y2), on Fill if Filled
struct TPaintOp {
    TPaintOpKind Kind = TPaintOpKind::FillRect;
    bool Filled = false;
    raster::TPixel Color = 0;
    raster::TPixel Fill = 0;
    std::int32_t X1 = 0;
    std::int32_t Y1 = 0;
    std::int32_t X2 = 0;
    std::int32_t Y2 = 0;
    std::uint32_t First = 0;
    std::uint32_t Count = 0;
};

struct TPaintText {
    TFont Font;
    raster::TPixel Color = 0; // the font's colour as drawn, a system colour resolved
    String Text;
    TPoint Extent;
    // Every pixel the glyphs may reach, relative to the cell's top-left corner.
    TRect Ink;
};

// The operations of one paint of a surface of Width × Height pixels, which starts as
// Background.
class TPaintRecord {
  public:
    std::int32_t Width() const { return FWidth; }
    std::int32_t Height() const { return FHeight; }
    raster::TPixel Background() const { return FBackground; }
    const std::vector<TPaintOp>& Ops() const { return FOps; }
    const raster::TVertex* Vertices(const TPaintOp& op) const {
        return FVertices.data() + op.First;
    }
    const TPaintText& Text(const TPaintOp& op) const { return FTexts[op.First]; }

    // Starts an empty paint of a surface. The lists keep their memory, and the texts their
    // strings, for the next paint: recording a paint like the last one allocates nothing.
    void Start(std::int32_t width, std::int32_t height, raster::TPixel background);
    void Clear() { Start(0, 0, 0); }
    bool Empty() const { return FOps.empty(); }

    void Add(const TPaintOp& op) { FOps.push_back(op); }
    // Adds a polygon through points; the vertices are kept with the record.
    void AddPolygon(TPaintOp op, const std::vector<TPoint>& points);
    // Adds a text, its item filled by fill (which receives the item to assign into).
    template <class Fill> void AddText(TPaintOp op, Fill fill) {
        if (FTextCount == FTexts.size())
            FTexts.emplace_back();
        fill(FTexts[FTextCount]);
        op.First = static_cast<std::uint32_t>(FTextCount++);
        op.Count = 1;
        FOps.push_back(op);
    }

    // Whether the operation at index draws the same pixels in both paints.
    static bool SameOp(const TPaintRecord& a, const TPaintRecord& b, std::size_t index);
    // The surface's pixels that the operation at index may change, cut to the surface.
    TRect Footprint(std::size_t index) const;

    // Draws the paint onto target, which has the surface's size, within target's clip:
    // inside the clip the pixels equal those of a full replay onto a fresh surface, and no
    // pixel outside it is written.
    void Replay(const raster::TPixelBuffer& target) const;

    // The memory the lists hold.
    std::size_t Bytes() const;

  private:
    std::int32_t FWidth = 0;
    std::int32_t FHeight = 0;
    raster::TPixel FBackground = 0;
    std::vector<TPaintOp> FOps;
    std::vector<raster::TVertex> FVertices;
    // Items beyond FTextCount are kept from earlier paints for their memory.
    std::vector<TPaintText> FTexts;
    std::size_t FTextCount = 0;
    // Each operation's footprint, worked out on the first replay after the operations
    // changed: a paint is replayed once for each damaged rectangle.
    mutable std::vector<TRect> FFootprints;
};

// Draws op onto target, within target's clip: vertices are a polygon's, text a text's.
// Texts go through the text cache and the installed text renderer.
void DrawPaintOp(const TPaintOp& op, const raster::TVertex* vertices, const TPaintText* text,
                 const raster::TPixelBuffer& target);

// Where next differs from kept, as a few rectangles of the surface: every pixel that a
// replay of next would draw differently from a replay of kept lies in one of them. Equal
// paints give none; paints of other sizes, backgrounds, lengths or kinds of operation give
// the whole surface. Rectangles that overlap or touch are merged, and then the cheapest
// merges are made until at most maxRects remain.
std::vector<TRect> PaintDamage(const TPaintRecord& kept, const TPaintRecord& next,
                               std::size_t maxRects = 6);

// Changes whenever pixels painted before may differ from what a paint now sets for the same
// operations (the system's colours changed, another text renderer): kept paints from an
// older generation must be painted afresh.
std::uint64_t PaintTrustGeneration();
// Kept paints from before are not to be trusted (the system's colours or the text renderer
// changed): starts a new generation and forgets the text cache's pixels.
void DistrustKeptPaints();

} // namespace vcl

/*
 * Keeps the operations of a paint, compares two paints and replays one into a pixel buffer.
 * Operations refer to vertices and text items by index into lists owned by the same record, so
 * they mean nothing without it. PaintDamage compares two records step by step and turns the
 * differences into rectangles through Footprint; Replay uses the same footprints to pass over
 * operations outside the clip and sends the others to DrawPaintOp in recorded order. A separate
 * generation counter covers changes that comparing operations cannot show.
 */
#include "platform/PaintRecord.h"

#include "platform/Services.h"
#include "platform/TextCache.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <numeric>

namespace vcl {

namespace {

// Works in 64 bits so that callers can add 1 to an edge at the end of the 32-bit range without
// overflow.
TWideRect Ordered(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
    return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

TRect CutTo(const TWideRect& box, std::int32_t width, std::int32_t height) {
    // After clamping, every edge of a non-empty box lies between 0 and the surface's size, which
    // is what makes the narrowing casts below lossless. On a 100 x 50 surface, (-5, 10)-(200, 20)
    // becomes (0, 10)-(100, 20).
    const TWideRect cut{std::max<std::int64_t>(box.Left, 0), std::max<std::int64_t>(box.Top, 0),
                        std::min<std::int64_t>(box.Right, width),
                        std::min<std::int64_t>(box.Bottom, height)};
    if (cut.Empty())
        return {};
    return {static_cast<std::int32_t>(cut.Left), static_cast<std::int32_t>(cut.Top),
            static_cast<std::int32_t>(cut.Right), static_cast<std::int32_t>(cut.Bottom)};
}

bool CoversSurface(const TPaintOp& op, std::int32_t width, std::int32_t height) {
    return op.Kind == TPaintOpKind::FillRect && op.X1 <= 0 && op.Y1 <= 0 && op.X2 >= width &&
           op.Y2 >= height;
}

// First is not compared: it is a position in each record's own list, and an earlier polygon with
// more points shifts it without changing what is drawn. SameOp compares the contents behind it.
// Fill counts only when the operations are filled.
bool SameFields(const TPaintOp& a, const TPaintOp& b) {
    return a.Kind == b.Kind && a.Filled == b.Filled && a.Color == b.Color &&
           (!a.Filled || a.Fill == b.Fill) && a.X1 == b.X1 && a.Y1 == b.Y1 && a.X2 == b.X2 &&
           a.Y2 == b.Y2 && a.Count == b.Count;
}

bool SameText(const TPaintText& a, const TPaintText& b) {
    return a.Color == b.Color && a.Extent == b.Extent && a.Ink == b.Ink && a.Font == b.Font &&
           SameChars(a.Text, b.Text);
}

// Merges rectangles that overlap, or lie so close that one rectangle around both costs no
// more pixels than the two; then, while there are too many, the pair that costs least.
void Merge(std::vector<TRect>& rects, std::size_t maxRects) {
    maxRects = std::max<std::size_t>(maxRects, 1);
    // The search starts over after each merge, because the grown rectangle may now meet one it was
    // already compared with. It ends since every merge removes a rectangle. Two 10 x 10 squares
    // side by side join, as 200 <= 100 + 100; with a gap of 5 between them the union costs 250 and
    // they stay apart.
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < rects.size() && !merged; ++i) {
            for (std::size_t j = i + 1; j < rects.size() && !merged; ++j) {
                const TRect both = rects[i].United(rects[j]);
                if (both.Area() <= rects[i].Area() + rects[j].Area()) {
                    rects[i] = both;
                    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                }
            }
        }
    }
    // At least two rectangles remain here because maxRects is at least 1, so the starting pair 0
    // and 1 exists.
    while (rects.size() > maxRects) {
        std::size_t bestI = 0;
        std::size_t bestJ = 1;
        std::int64_t bestCost = std::numeric_limits<std::int64_t>::max();
        for (std::size_t i = 0; i < rects.size(); ++i) {
            for (std::size_t j = i + 1; j < rects.size(); ++j) {
                const std::int64_t cost =
                    rects[i].United(rects[j]).Area() - rects[i].Area() - rects[j].Area();
                if (cost < bestCost) {
                    bestCost = cost;
                    bestI = i;
                    bestJ = j;
                }
            }
        }
        rects[bestI] = rects[bestI].United(rects[bestJ]);
        // bestJ is greater than bestI, so erasing it does not move the merged rectangle.
        rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(bestJ));
    }
}

} // namespace

void TPaintRecord::Start(std::int32_t width, std::int32_t height, raster::TPixel background) {
    FWidth = std::max(width, 0);
    FHeight = std::max(height, 0);
    FBackground = background;
    FOps.clear();
    FVertices.clear();
    // Only the count is reset, not FTexts: AddText assigns over the old items from the front and
    // so reuses their strings.
    FTextCount = 0;
    // Replay tells whether footprints are current by their number alone. Without this, a new paint
    // with as many operations as the last would be clipped by the old rectangles.
    FFootprints.clear();
}

void TPaintRecord::AddPolygon(TPaintOp op, const std::vector<TPoint>& points) {
    // An index is stored rather than a pointer, since later polygons may move the vertex list.
    // With 4 vertices present, a triangle gets First 4 and Count 3.
    op.First = static_cast<std::uint32_t>(FVertices.size());
    op.Count = static_cast<std::uint32_t>(points.size());
    std::transform(points.begin(), points.end(), std::back_inserter(FVertices),
                   [](const TPoint& p) {
                       return raster::TVertex{p.X, p.Y};
                   });
    FOps.push_back(op);
}

// The index must be valid in both records; PaintDamage checks that the lengths agree before it
// calls this.
bool TPaintRecord::SameOp(const TPaintRecord& a, const TPaintRecord& b, std::size_t index) {
    const TPaintOp& x = a.FOps[index];
    const TPaintOp& y = b.FOps[index];
    if (!SameFields(x, y))
        return false;
    switch (x.Kind) {
    case TPaintOpKind::Polygon:
        // SameFields has already found the counts equal, so the second range is as long as the
        // first.
        return std::equal(a.Vertices(x), a.Vertices(x) + x.Count, b.Vertices(y),
                          [](const raster::TVertex& p, const raster::TVertex& q) {
                              return p.X == q.X && p.Y == q.Y;
                          });
    case TPaintOpKind::Text:
        return SameText(a.Text(x), b.Text(y));
    default:
        return true;
    }
}

TRect TPaintRecord::Footprint(std::size_t index) const {
    const TPaintOp& op = FOps[index];
    switch (op.Kind) {
    case TPaintOpKind::FillRect:
        // An inverted rectangle fills nothing.
        return CutTo({op.X1, op.Y1, op.X2, op.Y2}, FWidth, FHeight);
    case TPaintOpKind::FrameRect:
    case TPaintOpKind::Ellipse:
        return CutTo(Ordered(op.X1, op.Y1, op.X2, op.Y2), FWidth, FHeight);
    case TPaintOpKind::Line: {
        const TWideRect box = Ordered(op.X1, op.Y1, op.X2, op.Y2);
        // Right and Bottom are exclusive, yet a line can set pixels at its largest coordinates.
        // From (2, 5) to (9, 5) the box becomes (2, 5)-(10, 6); without the extra 1 a horizontal
        // or vertical line would have an empty footprint and be skipped.
        return CutTo({box.Left, box.Top, box.Right + 1, box.Bottom + 1}, FWidth, FHeight);
    }
    case TPaintOpKind::Polygon: {
        if (op.Count == 0)
            return {};
        const raster::TVertex* v = Vertices(op);
        TWideRect box{v[0].X, v[0].Y, v[0].X, v[0].Y};
        for (std::uint32_t i = 1; i < op.Count; ++i)
            box = {std::min<std::int64_t>(box.Left, v[i].X),
                   std::min<std::int64_t>(box.Top, v[i].Y),
                   std::max<std::int64_t>(box.Right, v[i].X),
                   std::max<std::int64_t>(box.Bottom, v[i].Y)};
        return CutTo({box.Left, box.Top, box.Right + 1, box.Bottom + 1}, FWidth, FHeight);
    }
    case TPaintOpKind::Text: {
        // The ink is stored relative to the cell, so it is moved to where this text stands. A
        // filled text also changes its whole cell, which the ink need not contain.
        const TRect& ink = Text(op).Ink;
        TRect footprint = CutTo(TWideRect::Moved(ink, op.X1, op.Y1), FWidth, FHeight);
        if (op.Filled)
            footprint = footprint.United(CutTo({op.X1, op.Y1, op.X2, op.Y2}, FWidth, FHeight));
        return footprint;
    }
    }
    // A kind without a case above counts as touching the whole surface, so it is neither skipped
    // in a replay nor missed in the damage.
    return CutTo({0, 0, FWidth, FHeight}, FWidth, FHeight);
}

void TPaintRecord::Replay(const raster::TPixelBuffer& target) const {
    // The clip is cut both to the surface and to the area the buffer really spans, which may start
    // at an origin other than (0, 0).
    const TRect clip =
        CutTo({target.Clip.Left, target.Clip.Top, target.Clip.Right, target.Clip.Bottom}, FWidth,
              FHeight)
            .Intersected(CutTo({target.OriginX, target.OriginY, target.Right(), target.Bottom()},
                               FWidth, FHeight));
    if (clip.Empty() || target.Pixels == nullptr)
        return;
    // The surface starts as the background, unless the first operation covers it anyway.
    if (FOps.empty() || !CoversSurface(FOps.front(), FWidth, FHeight))
        raster::FillRect(target, 0, 0, FWidth, FHeight, FBackground);
    // Operations are only ever appended between two calls of Start, which empties this list, so
    // equal sizes mean the footprints belong to the current operations.
    if (FFootprints.size() != FOps.size()) {
        FFootprints.clear();
        for (std::size_t i = 0; i < FOps.size(); ++i)
            FFootprints.push_back(Footprint(i));
    }
    for (std::size_t i = 0; i < FOps.size(); ++i) {
        // Skipping is sound only if Footprint never leaves out a pixel that DrawPaintOp sets; a
        // change to how a kind is drawn must be matched there. The order must stay too, since
        // later operations paint over earlier ones.
        if (FFootprints[i].Intersected(clip).Empty())
            continue;
        const TPaintOp& op = FOps[i];
        DrawPaintOp(op, op.Kind == TPaintOpKind::Polygon ? Vertices(op) : nullptr,
                    op.Kind == TPaintOpKind::Text ? &Text(op) : nullptr, target);
    }
}

std::size_t TPaintRecord::Bytes() const {
    const std::size_t lists =
        FOps.capacity() * sizeof(TPaintOp) + FVertices.capacity() * sizeof(raster::TVertex) +
        FTexts.capacity() * sizeof(TPaintText) + FFootprints.capacity() * sizeof(TRect);
    // Capacities are counted, not sizes, and the spare text items beyond FTextCount are included,
    // because they hold memory as well.
    return std::accumulate(
        FTexts.begin(), FTexts.end(), lists, [](std::size_t sum, const TPaintText& text) {
            return sum + (text.Text.capacity() + text.Font.Name().capacity()) * sizeof(char16_t);
        });
}

std::vector<TRect> PaintDamage(const TPaintRecord& kept, const TPaintRecord& next,
                               std::size_t maxRects) {
    const TRect whole{0, 0, next.Width(), next.Height()};
    std::vector<TRect> damage;
    if (whole.Empty())
        return damage;
    const auto& before = kept.Ops();
    const auto& after = next.Ops();
    bool all = kept.Width() != next.Width() || kept.Height() != next.Height() ||
               kept.Background() != next.Background() || before.size() != after.size();
    // The test of all comes first, so kinds are only compared once both lists are known to have
    // the same length.
    for (std::size_t i = 0; !all && i < after.size(); ++i)
        all = before[i].Kind != after[i].Kind;
    if (all) {
        damage.push_back(whole);
        return damage;
    }
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (TPaintRecord::SameOp(kept, next, i))
            continue;
        const TRect was = kept.Footprint(i);
        const TRect now = next.Footprint(i);
        // An opaque fill of an unchanged colour changes only where one rectangle lies and
        // the other does not: a rising level is a row, not the whole tank.
        if (after[i].Kind == TPaintOpKind::FillRect && before[i].Color == after[i].Color) {
            // When a fill grows from (0, 40)-(50, 100) to (0, 39)-(50, 100), the first difference
            // is empty and the second is the single row (0, 39)-(50, 40). Both directions are
            // needed, as a shrinking fill uncovers what lies beneath it.
            AddDifference(was, now, damage);
            AddDifference(now, was, damage);
            continue;
        }
        // The old place needs repainting to remove what was drawn there, the new one to show what
        // is drawn now.
        if (!was.Empty())
            damage.push_back(was);
        if (!now.Empty())
            damage.push_back(now);
    }
    Merge(damage, maxRects);
    return damage;
}

void DrawPaintOp(const TPaintOp& op, const raster::TVertex* vertices, const TPaintText* text,
                 const raster::TPixelBuffer& target) {
    switch (op.Kind) {
    case TPaintOpKind::FillRect:
        raster::FillRect(target, op.X1, op.Y1, op.X2, op.Y2, op.Color);
        break;
    case TPaintOpKind::FrameRect:
        raster::FrameRect(target, op.X1, op.Y1, op.X2, op.Y2, op.Color);
        break;
    case TPaintOpKind::Ellipse:
        raster::Ellipse(target, op.X1, op.Y1, op.X2, op.Y2, op.Color,
                        op.Filled ? &op.Fill : nullptr);
        break;
    case TPaintOpKind::Polygon:
        raster::Polygon(target, vertices, op.Count, op.Color, op.Filled ? &op.Fill : nullptr);
        break;
    case TPaintOpKind::Line:
        raster::Line(target, op.X1, op.Y1, op.X2, op.Y2, op.Color);
        break;
    case TPaintOpKind::Text:
        // The cell's background goes first so the glyphs land on top. Without a renderer the
        // background is still filled and only the glyphs are left out.
        if (op.Filled)
            raster::FillRect(target, op.X1, op.Y1, op.X2, op.Y2, op.Fill);
        if (ITextRenderer* renderer = TextRenderer(); renderer != nullptr && text != nullptr)
            TextCache().Draw(*renderer, target, op.X1, op.Y1, text->Font, text->Text, text->Extent);
        break;
    }
}

namespace {

// Counts the changes after which pixels painted before may differ from a paint now (the
// system's colours, the text renderer).
std::uint64_t gPaintTrust = 0;

} // namespace

std::uint64_t PaintTrustGeneration() {
    return gPaintTrust;
}

// Another renderer can leave the recorded operations equal, so PaintDamage would find nothing to
// repaint. Moving the counter on lets the holder of a kept paint notice, by comparing it with the
// generation noted when that paint was made.
void DistrustKeptPaints() {
    TextCache().Clear();
    ++gPaintTrust;
}

} // namespace vcl

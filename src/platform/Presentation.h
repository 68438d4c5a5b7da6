// What reaches the screen: the queue of paints waiting for the event loop, and for each paint
// box its kept paint, the damage a new paint does to it and the pixels that go up.
//
// Every paint runs OnPaint in full, recorded. The record is compared with the one kept from
// the paint box's last paint: only where they differ is anything rasterised, and only that
// goes up. Where the window system keeps a picture that paints may draw into, the damage is
// rasterised straight into it. Where it keeps none, no picture is kept here either: the
// damage is rasterised a band of a few rows at a time into one scratch, and each band goes
// up at once; a paint the system asks for gets bands of the kept record.
// A paint the system asks for rasterises all it exposes as well.
#pragma once

#include "platform/PaintRecord.h"
#include "platform/Types.h"
#include "platform/raster/Raster.h"

#include <cstddef>
#include <exception>
#include <vector>

namespace vcl {

class IExposedArea;
class TPaintBox;

// Paint boxes waiting for their paint, served together once the event loop is free, so that
// several requests before then give one paint.
class TPaintQueue {
  public:
    // Queues box (once) and, outside a batch, posts the serving to the event loop.
    void Request(TPaintBox& box);
    // box is going away: it is taken out of the queue and out of a round being served.
    void Forget(const TPaintBox& box);
    // Serves every queued paint and puts up what they changed.
    void ServeAll();
    // Puts up what paints handed up, unless a round of paints is being served: its
    // put-ups go up together at its end.
    void FlushUnlessServing();

    void BeginBatch() { ++FBatchDepth; }
    void EndBatch();

  private:
    bool FPosted = false;
    int FBatchDepth = 0;
    int FServingDepth = 0;
    // In the order they asked.
    std::vector<TPaintBox*> FPending;
    // The round being served; a paint box destroyed meanwhile leaves a null behind.
    std::vector<TPaintBox*> FServing;
};

TPaintQueue& PaintQueue();

// What the screen shows of one paint box, and how a paint changes it.
class TPresentation {
  public:
    explicit TPresentation(TPaintBox& box) : FBox(box) {}
    TPresentation(const TPresentation&) = delete;
    TPresentation& operator=(const TPresentation&) = delete;

    // A paint is queued for the event loop.
    bool PaintPending = false;
    // Changed pixels were handed up since the panel's last paint: that paint puts up a
    // picture just painted, and need not paint again.
    bool PutUpPending = false;

    // True while the picture on screen may be out of date: a paint is pending, or the paint
    // box has not been painted at its current size, font and colour.
    bool NeedsPaint() const { return PaintPending || !FCurrent; }
    // The picture on screen no longer matches what a paint would draw: rasterise it all.
    void Stale() { FCurrent = false; }

    // Paints now if NeedsPaint or asked (the part of the paint box, in its own coordinates,
    // that the system asks for) is not empty. Returns the rectangles (paint-box coordinates)
    // around the pixels that changed outside asked, which the system's own paint puts up;
    // after a paint at a new size, colour or picture, the whole paint box. Where the window
    // system keeps a picture, asked and what changed are rasterised into it.
    std::vector<TRect> UpdateShown(const TRect& asked = {});
    // Hands what the paint box shows to a paint of its parent, the paint box's top-left
    // corner at origin (parent coordinates): the window system's picture, or bands of the
    // kept paint over what area exposes.
    void CopyTo(IExposedArea& area, TPoint origin);
    // The window system's picture of this paint box, which paints draw into; empty where it
    // keeps none.
    raster::TPixelBuffer Shown() const;
    // The window system no longer has the picture this paint box drew into.
    bool ShownMoved() const;

    // A whole paint onto a surface of its own, shared by the paint boxes in turn: its
    // pixels stay until another paint box paints this way.
    const raster::TPixelBuffer& Paint();
    const raster::TPixelBuffer& Surface() const { return FSurface; }

    // The memory the kept paints hold.
    std::size_t Bytes() const;

  private:
    TPaintBox& FBox;
    TPaintRecord FKept;
    TPaintRecord FNext;
    TPaintRecord FFresh; // Paint's
    bool FKeptValid = false;
    std::uint64_t FKeptTrust = 0;
    bool FCurrent = false;
    // Where the window system's picture of this paint box was at its last paint.
    bool FShownByWindow = false;
    const raster::TPixel* FShownAt = nullptr;
    // Paint's surface, and a paint inside another one's pixels.
    raster::TPixelBuffer FSurface;
    std::vector<raster::TPixel> FNestedPixels;

    // Runs OnPaint into record, texts measured as in measured where they repeat it; an error
    // it raised is returned, to be reported once what was drawn before it is on the surface.
    std::exception_ptr Record(TPaintRecord& record, const TPaintRecord* measured = nullptr);
    raster::TPixelBuffer WindowPicture() const;
};

// For paint boxes whose window system keeps no picture: a band is at most this many pixels
// (one row, where a row is longer), whatever the paint box's size.
constexpr std::size_t kBandPixels = std::size_t{16} * 1024;
// The bytes the scratch that bands are rasterised into holds.
std::size_t BandScratchBytes();

// The smallest rectangle around the pixels of rect (inside target) that differ from before,
// which holds rect's former pixels row after row; empty where none differ.
TRect ChangedWithin(const raster::TPixelBuffer& target, const TRect& rect,
                    const raster::TPixel* before);

// Reports an error a paint raised, as a handler's error is reported.
void ReportPaintError(const std::exception_ptr& error);

} // namespace vcl

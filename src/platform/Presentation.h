// What reaches the screen of one windowless surface (a paint box): its kept paint, the damage
// a new paint does to it, and how the changed pixels go up.
//
// Every paint runs OnPaint in full, recorded. The record is compared with the one kept from
// the last paint: only where they differ is anything rasterised, and only that goes up. Where
// the window system keeps a picture that paints may draw into, the damage is rasterised
// straight into it. Where it keeps none, no picture is kept here either: the damage is
// rasterised a band of a few rows at a time into one scratch, and each band goes up at once
// where the window takes bands; a paint the system asks for gets bands of the kept record.
// A paint the system asks for rasterises all it exposes as well.
#pragma once

#include "platform/PaintRecord.h"
#include "platform/Types.h"
#include "platform/raster/Raster.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

namespace vcl {

class INativeWindow;
class TExposure;
struct TWindowPicture;
enum class TPutUpOffer;

// What a presentation shows: a surface placed in a native window, which records its paints.
class IPaintSource {
  public:
    // Where the surface lies in its window's client area.
    virtual TRect PaintBounds() const = 0;
    // The native window it is shown in; null while there is none.
    virtual INativeWindow* PaintWindow() const = 0;
    // Records one paint into record, texts measured as in measured where they repeat it; an
    // error the paint raised is returned, to be reported once what was drawn before it is on
    // screen.
    virtual std::exception_ptr RecordPaint(TPaintRecord& record,
                                           const TPaintRecord* measured = nullptr) = 0;

  protected:
    ~IPaintSource() = default;
};

class TPresentation {
  public:
    explicit TPresentation(IPaintSource& source) : FSource(source) {}
    ~TPresentation();
    TPresentation(const TPresentation&) = delete;
    TPresentation& operator=(const TPresentation&) = delete;

    // Queues one paint, served from the event loop after the current handler returns.
    void Request();
    // The picture on screen no longer matches what a paint would draw (the surface's size,
    // font or colour changed): the next paint rasterises it all.
    void Stale() { ++FStaleCount; }
    // True while the picture on screen may be out of date: a paint is queued, or the surface
    // has not been painted since it went stale.
    bool NeedsPaint() const { return FRequested || FKeptFor.Stale != FStaleCount; }

    // The tick's paint, served by the queue: records, compares, rasterises and puts up what
    // changed.
    void Present();
    // The system's paint of what area exposes of the surface: paints afresh all it exposes
    // (the window was uncovered or restored, its DPI or the system's colours changed), unless
    // the paint only puts up what a paint just changed; what a paint changes outside the
    // exposed part goes up later. A copy of the window (IExposedArea::IsCopy) is only given
    // what the kept paint shows.
    void Expose(TExposure& area);

    // The window system's picture of the surface, which paints draw into; empty where it
    // keeps none.
    raster::TPixelBuffer Shown() const;

    // The memory the kept paints hold.
    std::size_t Bytes() const;

  private:
    // What the kept record's pixels on screen were made for: when any of it differs from
    // now, they are rasterised whole again.
    struct TKeptFor {
        // The surface's changes of size, font or colour.
        std::uint64_t Stale = 0;
        // PaintTrustGeneration: the system's colours, the text renderer.
        std::uint64_t Trust = 0;
        // The window system's picture drawn into; null and 0 where none.
        const raster::TPixel* Picture = nullptr;
        std::uint64_t Serial = 0;
        friend bool operator==(const TKeptFor&, const TKeptFor&) = default;
    };

    IPaintSource& FSource;
    TPaintRecord FKept;
    TPaintRecord FNext;
    TKeptFor FKeptFor;
    // The kept record was never painted.
    std::uint64_t FStaleCount = 1;
    bool FRequested = false;
    // Changed pixels were handed up since the window's last paint: that paint puts up a
    // picture just painted, and need not paint again.
    bool FPutUpPending = false;

    // The picture this surface is drawn into now, where the window offers one.
    TWindowPicture CurrentPicture(INativeWindow& window, TPutUpOffer offer) const;
    // One paint: returns the rectangles (surface coordinates) it leaves for the system's paint
    // to put up. asked, the part the system asks for, is rasterised whole. Inside the system's
    // paint no band goes up at once: the window may clip everything drawn then to what the
    // system asked for (a window with a DC of its own does), so the rest waits for the next
    // paint.
    std::vector<TRect> Update(INativeWindow& window, const TRect& asked, bool inSystemPaint);
    // The two ways up: each rasterises the damage and returns what it leaves for the system's
    // paint.
    std::vector<TRect> DrawIntoPicture(const raster::TPixelBuffer& picture, bool whole,
                                       const TRect& asked);
    std::vector<TRect> HandUpBands(INativeWindow& window, bool whole, const TRect& asked,
                                   bool takesBands);
    // The damage the new record does to the kept one, less what asked covers.
    std::vector<TRect> Damage(const TRect& asked) const;
    // Hands area the surface's pixels as the kept paint has them: from the window system's
    // picture (fromPicture), else bands of the kept record.
    void HandKept(TExposure& area, INativeWindow& window, bool fromPicture) const;
    // A copy of the window: the kept paint's pixels, and no change here.
    void ExposeCopy(TExposure& area) const;
};

// Where the window system keeps no picture: a band is at most this many pixels (one row,
// where a row is longer), whatever the surface's size.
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

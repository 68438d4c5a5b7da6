#include "platform/Presentation.h"

#include "platform/Backend.h"
#include "platform/Controls.h"
#include "platform/Forms.h"

#include <algorithm>
#include <cstring>

namespace vcl {

namespace {

void FlushPutUps() {
    if (IBackend* backend = Backend())
        backend->FlushPutUps();
}

void ServeQueue() {
    PaintQueue().ServeAll();
}

void Forget(std::vector<TPaintBox*>& boxes, const TPaintBox& box) {
    std::replace(boxes.begin(), boxes.end(), const_cast<TPaintBox*>(&box),
                 static_cast<TPaintBox*>(nullptr));
}

// The one surface that whole paints (Paint) take turns with: their pixels are needed only
// until they are looked at.
std::vector<raster::TPixel> gSurfacePixels;
bool gSurfaceInUse = false;

class TSurfaceTurn {
  public:
    TSurfaceTurn() : FTaken(!gSurfaceInUse) { gSurfaceInUse = true; }
    ~TSurfaceTurn() {
        if (FTaken)
            gSurfaceInUse = false;
    }
    TSurfaceTurn(const TSurfaceTurn&) = delete;
    TSurfaceTurn& operator=(const TSurfaceTurn&) = delete;
    bool Taken() const { return FTaken; }

  private:
    bool FTaken;
};

// Copies the pixels of rect (inside target) into kept, row after row. The buffer only grows:
// growing it again after a smaller rectangle would clear pixels that are overwritten at once.
void KeepPixels(const raster::TPixelBuffer& target, const TRect& rect,
                std::vector<raster::TPixel>& kept) {
    const std::size_t count =
        static_cast<std::size_t>(rect.Width()) * static_cast<std::size_t>(rect.Height());
    if (kept.size() < count)
        kept.resize(count);
    auto out = kept.begin();
    for (std::int32_t y = rect.Top; y < rect.Bottom; ++y) {
        const raster::TPixel* row = target.Address(rect.Left, y);
        out = std::copy(row, row + rect.Width(), out);
    }
}

// The pixels a damaged rectangle had before it is rasterised again, for every paint box in
// turn: they are needed only until that rectangle has been compared.
std::vector<raster::TPixel> gBeforePixels;

// Where a paint box whose window system keeps no picture is rasterised, a band at a time.
std::vector<raster::TPixel> gBandPixels;

// Calls each with the bands of rect, top to bottom, each of whole rows of rect and at most
// kBandPixels pixels (one row where a row is longer).
template <typename TEach> void ForEachBand(const TRect& rect, TEach each) {
    if (rect.Empty())
        return;
    const std::int32_t rows = std::max<std::int32_t>(
        1, static_cast<std::int32_t>(kBandPixels / static_cast<std::size_t>(rect.Width())));
    for (std::int32_t top = rect.Top; top < rect.Bottom; top += std::min(rows, rect.Bottom - top))
        each(TRect{rect.Left, top, rect.Right, std::min(rect.Bottom, top + rows)});
}

// record's pixels of band, in pixels placed over it.
raster::TPixelBuffer RasteriseBand(const TPaintRecord& record, const TRect& band,
                                   std::vector<raster::TPixel>& pixels) {
    const std::size_t count =
        static_cast<std::size_t>(band.Width()) * static_cast<std::size_t>(band.Height());
    if (pixels.size() < count) {
        pixels.reserve(count); // exactly a band: resize alone may take up to twice that
        pixels.resize(count);
    }
    const raster::TPixelBuffer placed =
        raster::TPixelBuffer(pixels.data(), band.Width(), band.Height(), band.Width())
            .PlacedAt(band.Left, band.Top);
    record.Replay(placed);
    if (ITextRenderer* renderer = TextRenderer())
        renderer->Release(placed);
    return placed;
}

raster::TPixelBuffer ClippedTo(const raster::TPixelBuffer& target, const TRect& rect) {
    return target.ClippedTo(raster::TClipRect{rect.Left, rect.Top, rect.Right, rect.Bottom});
}

} // namespace

// Most rows of a damaged rectangle come out as they were, so each row is compared whole
// first; in a row that differs, only what lies outside the columns found so far is searched.
TRect ChangedWithin(const raster::TPixelBuffer& target, const TRect& rect,
                    const raster::TPixel* before) {
    const auto width = static_cast<std::size_t>(rect.Width());
    // The differing columns found so far, [left, right) from rect's left; none yet.
    std::size_t left = width;
    std::size_t right = 0;
    std::int32_t top = rect.Bottom;
    std::int32_t bottom = rect.Top;
    for (std::int32_t y = rect.Top; y < rect.Bottom; ++y, before += width) {
        const raster::TPixel* row = target.Address(rect.Left, y);
        if (std::memcmp(before, row, width * sizeof(raster::TPixel)) == 0)
            continue;
        top = std::min(top, y);
        bottom = y + 1;
        if (left > 0 && std::memcmp(before, row, left * sizeof(raster::TPixel)) != 0)
            left =
                static_cast<std::size_t>(std::mismatch(before, before + left, row).first - before);
        // The last differing pixel at or after right, searched from the row's end.
        const std::size_t from = std::max(right, left);
        if (from < width &&
            std::memcmp(before + from, row + from, (width - from) * sizeof(raster::TPixel)) != 0) {
            std::size_t last = width - 1;
            while (before[last] == row[last])
                --last;
            right = last + 1;
        }
    }
    if (top >= bottom)
        return {};
    return {rect.Left + static_cast<std::int32_t>(left), top,
            rect.Left + static_cast<std::int32_t>(right), bottom};
}

TPaintQueue& PaintQueue() {
    static TPaintQueue queue;
    return queue;
}

void TPaintQueue::Request(TPaintBox& box) {
    FPending.push_back(&box);
    if (IBackend* backend = Backend(); !FPosted && FBatchDepth == 0 && backend != nullptr) {
        FPosted = true;
        backend->PostToEventLoop(&ServeQueue);
    }
}

void TPaintQueue::Forget(const TPaintBox& box) {
    vcl::Forget(FPending, box);
    vcl::Forget(FServing, box);
}

void TPaintQueue::ServeAll() {
    FPosted = false;
    // A paint that invalidates again queues for the next round rather than looping here.
    FServing.swap(FPending);
    FPending.clear();
    ++FServingDepth;
    // A paint may queue more (into FPending) or forget a paint box (nulling its entry here),
    // but never adds to the round being served.
    for (TPaintBox* box : FServing) {
        if (box != nullptr)
            box->Present();
    }
    --FServingDepth;
    FServing.clear();
    FlushPutUps();
}

void TPaintQueue::FlushUnlessServing() {
    if (FServingDepth == 0)
        FlushPutUps();
}

void TPaintQueue::EndBatch() {
    if (--FBatchDepth == 0 && !FPending.empty())
        ServeAll();
}

void ReportPaintError(const std::exception_ptr& error) {
    if (!error)
        return;
    try {
        std::rethrow_exception(error);
    } catch (...) {
        HandleCurrentException();
    }
}

std::exception_ptr TPresentation::Record(TPaintRecord& record, const TPaintRecord* measured) {
    TCanvas& canvas = FBox.Canvas;
    const TWinControl* parent = FBox.Parent();
    // The surface starts as the parent's background.
    canvas.BindRecord(record, std::max(FBox.Width(), 0), std::max(FBox.Height(), 0),
                      ColorToPixel(parent != nullptr ? parent->Color() : FBox.Color()), measured);
    canvas.Font.Assign(FBox.Font());
    canvas.Brush.SetColor(FBox.Color());
    std::exception_ptr error;
    // A copy, so that a handler which rebinds OnPaint does not destroy the running function.
    if (const TNotifyEvent handler = FBox.OnPaint()) {
        try {
            handler(&FBox);
        } catch (...) {
            error = std::current_exception();
        }
    }
    canvas.Unbind();
    return error;
}

raster::TPixelBuffer TPresentation::WindowPicture() const {
    const TWinControl* parent = FBox.Parent();
    if (parent == nullptr || parent->Handle() == nullptr || FBox.Width() <= 0 || FBox.Height() <= 0)
        return {};
    const raster::TPixelBuffer picture = parent->Handle()->ShownPixels(FBox.BoundsRect());
    if (picture.Pixels == nullptr || picture.Width != FBox.Width() ||
        picture.Height != FBox.Height() || picture.Stride < picture.Width)
        return {};
    return picture;
}

bool TPresentation::ShownMoved() const {
    return FShownByWindow && WindowPicture().Pixels != FShownAt;
}

raster::TPixelBuffer TPresentation::Shown() const {
    return FShownByWindow ? WindowPicture() : raster::TPixelBuffer{};
}

void TPresentation::CopyTo(IExposedArea& area, TPoint origin) {
    if (FShownByWindow) {
        if (const raster::TPixelBuffer shown = WindowPicture(); shown.Pixels != nullptr)
            area.Copy(shown, origin);
        return;
    }
    if (!FKeptValid)
        return;
    const TRect bounds = FBox.ClientRect().Translated(origin.X, origin.Y);
    const TRect exposed = area.ExposedPart(bounds).Translated(-origin.X, -origin.Y);
    ForEachBand(exposed, [&](const TRect& band) {
        const TRect place = band.Translated(origin.X, origin.Y);
        if (!area.Exposes(place))
            return;
        area.Copy(RasteriseBand(FKept, band, gBandPixels), place.TopLeft());
    });
}

std::vector<TRect> TPresentation::UpdateShown(const TRect& asked) {
    if (!NeedsPaint() && asked.Empty())
        return {};
    PaintPending = false;
    bool whole = !FCurrent || !FKeptValid || FKeptTrust != PaintTrustGeneration();
    // The kept paint's text measures hold while it can be trusted to be compared with.
    const std::exception_ptr error = Record(FNext, whole ? nullptr : &FKept);

    const raster::TPixelBuffer target = WindowPicture();
    if (target.Pixels != nullptr) {
        whole = whole || !FShownByWindow || FShownAt != target.Pixels;
        FShownByWindow = true;
        FShownAt = target.Pixels;
    } else {
        whole = whole || FShownByWindow;
        FShownByWindow = false;
        FShownAt = nullptr;
    }

    std::vector<TRect> changed;
    if (target.Pixels != nullptr) {
        if (whole) {
            FNext.Replay(target);
            changed.push_back(FBox.ClientRect());
        } else {
            // What the system asks for is drawn whole; its own paint puts it up, so it is
            // not handed back (a backend would ask for the same paint again).
            if (!asked.Empty())
                FNext.Replay(ClippedTo(target, asked));
            // The damage bounds what may change; what did change within it is usually less
            // (a new reading shares most of its glyphs with the old one), and only that goes
            // up.
            for (const TRect& r : PaintDamage(FKept, FNext)) {
                if (asked.Contains(r))
                    continue;
                KeepPixels(target, r, gBeforePixels);
                FNext.Replay(ClippedTo(target, r));
                if (const TRect moved = ChangedWithin(target, r, gBeforePixels.data());
                    !moved.Empty())
                    changed.push_back(moved);
            }
        }
        if (ITextRenderer* renderer = TextRenderer())
            renderer->Release(target);
        FSurface = target;
    } else {
        // Each band goes up as soon as it is rasterised; where the backend takes pixels only
        // in its own paint, that paint replays the kept record over what is handed back.
        const auto putUp = [this](const TRect& rect) {
            const TWinControl* parent = FBox.Parent();
            INativeWindow* window = parent != nullptr ? parent->Handle() : nullptr;
            bool done = window != nullptr;
            ForEachBand(rect, [&](const TRect& band) {
                if (done)
                    done = window->PutUpPixels(RasteriseBand(FNext, band, gBandPixels),
                                               band.Translated(FBox.Left(), FBox.Top()).TopLeft());
            });
            return done;
        };
        if (whole) {
            if (const TRect all = FBox.ClientRect(); !all.Empty() && !putUp(all))
                changed.push_back(all);
        } else {
            for (const TRect& r : PaintDamage(FKept, FNext)) {
                if (!asked.Contains(r) && !putUp(r))
                    changed.push_back(r);
            }
        }
    }
    std::swap(FKept, FNext);
    FKeptValid = true;
    FKeptTrust = PaintTrustGeneration();
    FCurrent = true;
    ReportPaintError(error);
    return changed;
}

const raster::TPixelBuffer& TPresentation::Paint() {
    const int width = std::max(FBox.Width(), 0);
    const int height = std::max(FBox.Height(), 0);
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // A paint inside another paint uses pixels of its own.
    const TSurfaceTurn turn;
    std::vector<raster::TPixel>& pixels = turn.Taken() ? gSurfacePixels : FNestedPixels;
    if (pixels.size() < count)
        pixels.resize(count);
    FSurface = {count > 0 ? pixels.data() : nullptr, width, height, width};
    const std::exception_ptr error = Record(FFresh);
    FFresh.Replay(FSurface);
    if (ITextRenderer* renderer = TextRenderer(); renderer != nullptr && FSurface.Pixels != nullptr)
        renderer->Release(FSurface);
    ReportPaintError(error);
    return FSurface;
}

std::size_t TPresentation::Bytes() const {
    return FKept.Bytes() + FNext.Bytes();
}

std::size_t BandScratchBytes() {
    return gBandPixels.capacity() * sizeof(raster::TPixel);
}

} // namespace vcl

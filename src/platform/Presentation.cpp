#include "platform/Presentation.h"

#include "platform/Application.h"
#include "platform/Backend.h"
#include "platform/Exposure.h"
#include "platform/PaintQueue.h"
#include "platform/Services.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace vcl {

namespace {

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

void ReportPaintError(const std::exception_ptr& error) {
    if (!error)
        return;
    try {
        std::rethrow_exception(error);
    } catch (...) {
        HandleCurrentException();
    }
}

TPresentation::~TPresentation() {
    PaintQueue().Forget(*this);
}

void TPresentation::Request() {
    if (FRequested)
        return;
    FRequested = true;
    PaintQueue().Request(*this);
}

TWindowPicture TPresentation::CurrentPicture(INativeWindow& window, TPutUpOffer offer) const {
    const TRect bounds = FSource.PaintBounds();
    if (offer != TPutUpOffer::Picture || bounds.Empty())
        return {};
    TWindowPicture picture = window.Picture(bounds);
    const raster::TPixelBuffer& pixels = picture.Pixels;
    if (pixels.Pixels == nullptr || pixels.Width != bounds.Width() ||
        pixels.Height != bounds.Height() || pixels.Stride < pixels.Width)
        return {};
    return picture;
}

raster::TPixelBuffer TPresentation::Shown() const {
    INativeWindow* window = FSource.PaintWindow();
    if (window == nullptr || FKeptFor.Picture == nullptr)
        return {};
    const TWindowPicture picture = CurrentPicture(*window, window->PutUpOffer());
    return picture.Pixels.Pixels == FKeptFor.Picture ? picture.Pixels : raster::TPixelBuffer{};
}

void TPresentation::Present() {
    INativeWindow* window = FSource.PaintWindow();
    if (window == nullptr) {
        FRequested = false;
        return;
    }
    // A system paint since the request may have painted it already.
    if (!NeedsPaint())
        return;
    std::vector<TRect> left = Update(*window, {}, false);
    if (left.empty())
        return;
    const TPoint at = FSource.PaintBounds().TopLeft();
    for (TRect& r : left)
        r = r.Translated(at.X, at.Y);
    FPutUpPending = true;
    window->PutUp(left);
}

std::vector<TRect> TPresentation::Update(INativeWindow& window, const TRect& asked,
                                         bool inSystemPaint) {
    FRequested = false;
    const TPutUpOffer offer = window.PutUpOffer();
    const TWindowPicture picture = CurrentPicture(window, offer);
    const TKeptFor now{FStaleCount, PaintTrustGeneration(), picture.Pixels.Pixels, picture.Serial};
    const bool whole = FKeptFor != now;
    // The kept paint's text measures hold while its pixels can be trusted to be compared with.
    const std::exception_ptr error = FSource.RecordPaint(FNext, whole ? nullptr : &FKept);

    std::vector<TRect> left;
    if (picture.Pixels.Pixels != nullptr)
        left = DrawIntoPicture(picture.Pixels, whole, asked);
    else if (offer != TPutUpOffer::Hidden)
        left = HandUpBands(window, whole, asked, offer == TPutUpOffer::Bands && !inSystemPaint);
    // Hidden, nothing is rasterised: the system paints the whole window from the kept record
    // when it is shown again.
    std::swap(FKept, FNext);
    FKeptFor = now;
    ReportPaintError(error);
    return left;
}

std::vector<TRect> TPresentation::Damage(const TRect& asked) const {
    std::vector<TRect> damage = PaintDamage(FKept, FNext);
    damage.erase(std::remove_if(damage.begin(), damage.end(),
                                [&asked](const TRect& r) { return asked.Contains(r); }),
                 damage.end());
    return damage;
}

std::vector<TRect> TPresentation::DrawIntoPicture(const raster::TPixelBuffer& picture, bool whole,
                                                  const TRect& asked) {
    std::vector<TRect> left;
    if (whole) {
        FNext.Replay(picture);
        left.push_back(Rect(0, 0, picture.Width, picture.Height));
    } else {
        // What the system asks for is drawn whole; its own paint puts it up, so it is not
        // handed back (a backend would ask for the same paint again).
        if (!asked.Empty())
            FNext.Replay(ClippedTo(picture, asked));
        // The damage bounds what may change; what did change within it is usually less (a
        // new reading shares most of its glyphs with the old one), and only that goes up.
        for (const TRect& r : Damage(asked)) {
            KeepPixels(picture, r, gBeforePixels);
            FNext.Replay(ClippedTo(picture, r));
            if (const TRect moved = ChangedWithin(picture, r, gBeforePixels.data()); !moved.Empty())
                left.push_back(moved);
        }
    }
    if (ITextRenderer* renderer = TextRenderer())
        renderer->Release(picture);
    return left;
}

std::vector<TRect> TPresentation::HandUpBands(INativeWindow& window, bool whole, const TRect& asked,
                                              bool takesBands) {
    const TRect bounds = FSource.PaintBounds();
    std::vector<TRect> damage =
        whole ? std::vector<TRect>{Rect(0, 0, bounds.Width(), bounds.Height())} : Damage(asked);
    if (!takesBands || bounds.Empty())
        return damage;
    // Each band goes up as soon as it is rasterised; a rectangle a band of which did not
    // reach the screen is left to the system's paint, which draws it from the kept record.
    std::vector<TRect> left;
    for (const TRect& r : damage) {
        bool done = true;
        ForEachBand(r, [&](const TRect& band) {
            if (done)
                done = window.PutUpBand(RasteriseBand(FNext, band, gBandPixels),
                                        band.Translated(bounds.Left, bounds.Top).TopLeft());
        });
        if (!done)
            left.push_back(r);
    }
    return left;
}

void TPresentation::Expose(TExposure& area) {
    if (area.IsCopy()) {
        ExposeCopy(area);
        return;
    }
    const TRect bounds = FSource.PaintBounds();
    INativeWindow* window = FSource.PaintWindow();
    // The system merges the put-ups of changed pixels with what it asks for itself into one
    // paint: a put-up handed up so far is served by this one.
    const bool putUp = std::exchange(FPutUpPending, false);
    if (window == nullptr || bounds.Empty() || !area.Exposes(bounds))
        return;
    const TWindowPicture picture = CurrentPicture(*window, window->PutUpOffer());
    const bool sameShown =
        FKeptFor.Picture == picture.Pixels.Pixels && FKeptFor.Serial == picture.Serial;
    // A paint the system asks for runs OnPaint and rasterises all it exposes: what the
    // handler draws may have changed without a request (a property written while stopped,
    // the system's colours), and a failed OnPaint leaves what it drew before the error. A
    // paint that only puts up what a paint just changed draws nothing, unless the window
    // system lost the picture it was drawn into.
    TRect asked;
    if (!putUp || !sameShown)
        asked = area.ExposedPart(bounds).Translated(-bounds.Left, -bounds.Top);
    if (NeedsPaint() || !asked.Empty()) {
        for (const TRect& r : Update(*window, asked, true))
            area.PutUpLater(r.Translated(bounds.Left, bounds.Top));
    }
    // The surface's pixels onto the area: from the picture, which a paint into it already
    // shows, or bands of the kept record over what is exposed.
    HandKept(area, *window, FKeptFor.Picture != nullptr);
}

void TPresentation::HandKept(TExposure& area, INativeWindow& window, bool fromPicture) const {
    const TRect bounds = FSource.PaintBounds();
    if (fromPicture) {
        const TWindowPicture shown = CurrentPicture(window, window.PutUpOffer());
        if (!area.IntoPicture() && shown.Pixels.Pixels != nullptr)
            area.Copy(shown.Pixels, bounds.TopLeft());
        return;
    }
    if (FKept.Width() != bounds.Width() || FKept.Height() != bounds.Height())
        return;
    const TRect exposed = area.ExposedPart(bounds).Translated(-bounds.Left, -bounds.Top);
    ForEachBand(exposed, [&](const TRect& band) {
        const TRect place = band.Translated(bounds.Left, bounds.Top);
        if (area.Exposes(place))
            area.Copy(RasteriseBand(FKept, band, gBandPixels), place.TopLeft());
    });
}

// A copy is not the system's paint of the screen: it neither serves a pending put-up nor runs
// OnPaint, nor takes a queued request, so the next paint of the screen and the next tick find
// everything as they left it. What it shows is what the screen shows, or is about to once the
// put-ups pending go up: the kept paint.
void TPresentation::ExposeCopy(TExposure& area) const {
    const TRect bounds = FSource.PaintBounds();
    INativeWindow* window = FSource.PaintWindow();
    if (window == nullptr || bounds.Empty() || !area.Exposes(bounds))
        return;
    // The picture holds the kept paint only while it is the one the kept paint was drawn into;
    // one made anew since holds nothing of it yet.
    const TWindowPicture picture = CurrentPicture(*window, window->PutUpOffer());
    const bool inPicture = FKeptFor.Picture != nullptr &&
                           FKeptFor.Picture == picture.Pixels.Pixels &&
                           FKeptFor.Serial == picture.Serial;
    HandKept(area, *window, inPicture);
}

std::size_t TPresentation::Bytes() const {
    return FKept.Bytes() + FNext.Bytes();
}

std::size_t BandScratchBytes() {
    return gBandPixels.capacity() * sizeof(raster::TPixel);
}

} // namespace vcl

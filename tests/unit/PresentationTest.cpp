// What reaches the screen of a surface, against a window that offers each way up: only
// changed pixels go up, a band that does not reach the screen is left to the system's paint,
// nothing is rasterised while the window is hidden, a picture made anew is painted whole, and
// whatever path a paint took, the screen ends up as a fresh paint of the newest state. And the
// paint queue: requests inside a round are served at its end, one end of round per round.
#include "platform/Presentation.h"
#include "KeptReport.h"
#include "WindowlessBackend.h"
#include "platform/Backend.h"
#include "platform/Exposure.h"
#include "platform/PaintQueue.h"
#include "platform/PaintRecord.h"
#include "platform/Services.h"
#include "platform/SysUtils.h"
#include "platform/WholePaint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using raster::TPixel;
using vcl::Rect;
using vcl::TPoint;
using vcl::TRect;

constexpr TPixel kBackground = 0xFF102030;
constexpr TPixel kBlock = 0xFFE0C000;
constexpr TPixel kMark = 0xFF00A0FF;
constexpr std::int32_t kWidth = 200;
constexpr std::int32_t kHeight = 150;
// Where the surface lies in its window.
constexpr TPoint kAt{7, 5};

// A surface that draws a block at a position the test moves, and a mark the test can switch
// on without asking for a paint (a property written while stopped).
class TBlockSource final : public vcl::IPaintSource {
  public:
    vcl::INativeWindow* Window = nullptr;
    std::int32_t BlockX = 10;
    bool Marked = false;
    int Paints = 0;

    TRect PaintBounds() const override {
        return Rect(kAt.X, kAt.Y, kAt.X + kWidth, kAt.Y + kHeight);
    }
    vcl::INativeWindow* PaintWindow() const override { return Window; }
    std::exception_ptr RecordPaint(vcl::TPaintRecord& record,
                                   const vcl::TPaintRecord* /*measured*/) override {
        ++Paints;
        record.Start(kWidth, kHeight, kBackground);
        record.Add({vcl::TPaintOpKind::FillRect, false, kBlock, 0, BlockX, 20, BlockX + 30, 50});
        if (Marked)
            record.Add({vcl::TPaintOpKind::FillRect, false, kMark, 0, 150, 100, 160, 110});
        return {};
    }
};

// A screen: the window's client area as the user sees it.
struct TScreen {
    std::vector<TPixel> Pixels =
        std::vector<TPixel>(static_cast<std::size_t>(kWidth + 20) * (kHeight + 20), 0);
    static constexpr int kStride = kWidth + 20;
    // Sets pixels, placed at origin, where they fall inside clip (window coordinates).
    void Put(const raster::TPixelBuffer& pixels, TPoint origin, const std::vector<TRect>& clip) {
        for (const TRect& r : clip) {
            const TRect part = r.Intersected(
                Rect(origin.X, origin.Y, origin.X + pixels.Width, origin.Y + pixels.Height));
            for (int y = part.Top; y < part.Bottom; ++y)
                for (int x = part.Left; x < part.Right; ++x)
                    Pixels[static_cast<std::size_t>(y * kStride + x)] =
                        pixels.Pixels[static_cast<std::ptrdiff_t>(y - origin.Y) * pixels.Stride +
                                      (x - origin.X)];
        }
    }
    TPixel At(int x, int y) const {
        return Pixels[static_cast<std::size_t>((kAt.Y + y) * kStride + kAt.X + x)];
    }
};

// A panel's window that offers one way up and records what it is handed.
class TFakeWindow final : public vcl::INativeWindow {
  public:
    vcl::TPutUpOffer Offer = vcl::TPutUpOffer::Bands;
    TScreen Screen;
    // The band calls that fail from this one on (counting from 0); -1: none fails.
    int FailFrom = -1;
    int Bands = 0;
    std::vector<TRect> PutUps;
    // The window system's picture, for Picture: its own pixels, shown on Show().
    std::vector<TPixel> PictureStore =
        std::vector<TPixel>(static_cast<std::size_t>(kWidth + 20) * (kHeight + 20), 0);
    std::uint64_t Serial = 1;
    // While the system paints: what it asked for, to which the window clips every band, as a
    // window with a DC of its own does.
    std::vector<TRect> PaintClip;

    void SetBounds(const TRect& /*bounds*/) override {}
    void SetFont(const vcl::TFont& /*font*/) override {}
    void Invalidate(const TRect& rect) override { PutUps.push_back(rect); }
    void CallLater(std::uint32_t /*milliseconds*/, std::function<void()> /*call*/) override {}
    void CancelLater() override {}
    vcl::TPutUpOffer PutUpOffer() const override { return Offer; }
    bool PutUpBand(const raster::TPixelBuffer& pixels, TPoint origin) override {
        const bool fails = FailFrom >= 0 && Bands >= FailFrom;
        ++Bands;
        if (fails)
            return false;
        Screen.Put(pixels, origin,
                   PaintClip.empty()
                       ? std::vector<TRect>{Rect(0, 0, TScreen::kStride, kHeight + 20)}
                       : PaintClip);
        return true;
    }
    vcl::TWindowPicture Picture(const TRect& rect) override {
        TPixel* first = PictureStore.data() + rect.Top * TScreen::kStride + rect.Left;
        return {{first, rect.Width(), rect.Height(), TScreen::kStride}, Serial};
    }
    // The window system shows its picture.
    void ShowPicture() { Screen.Pixels = PictureStore; }
};

// A system paint of part of the window.
class TFakeArea final : public vcl::IExposedArea {
  public:
    TFakeArea(TFakeWindow& window, std::vector<TRect> rects, bool intoPicture = false)
        : FWindow(window), FRects(std::move(rects)), FIntoPicture(intoPicture) {}
    std::vector<TRect> Later;

    std::vector<TRect> Rects() const override { return FRects; }
    void FillRect(const TRect& /*rect*/, vcl::TColor /*color*/) override {}
    // Clipped to what is exposed, as a system paint is.
    void Copy(const raster::TPixelBuffer& pixels, TPoint origin) override {
        FWindow.Screen.Put(pixels, origin, FRects);
    }
    void PutUpLater(const TRect& rect) override { Later.push_back(rect); }
    bool IntoPicture() const override { return FIntoPicture; }

  private:
    TFakeWindow& FWindow;
    std::vector<TRect> FRects;
    bool FIntoPicture;
};

// A print of the window (a capture tool's copy of it) into a picture of its own: every call
// after the first is a fault, as is anything left for the screen.
class TPrintArea final : public vcl::IExposedArea {
  public:
    explicit TPrintArea(std::vector<TRect> rects) : FRects(std::move(rects)) {}
    TScreen Print;
    std::vector<TRect> Later;

    std::vector<TRect> Rects() const override { return FRects; }
    void FillRect(const TRect& /*rect*/, vcl::TColor /*color*/) override {}
    void Copy(const raster::TPixelBuffer& pixels, TPoint origin) override {
        Print.Put(pixels, origin, FRects);
    }
    void PutUpLater(const TRect& rect) override { Later.push_back(rect); }
    bool IsCopy() const override { return true; }

  private:
    std::vector<TRect> FRects;
};

// A backend that only runs posted calls when told, and counts the ends of rounds.
class TRoundBackend final : public testing_support::TWindowlessBackend {
  public:
    int Posted = 0;
    int RoundsEnded = 0;
    std::vector<void (*)()> Calls;

    vcl::ITimerService& Timers() override { throw vcl::Exception(u"no timers"); }
    vcl::IErrorReport& ErrorReport() override { return FReport; }
    vcl::ITextRenderer& TextRenderer() override { throw vcl::Exception(u"no text"); }
    void PostToEventLoop(void (*call)()) override {
        ++Posted;
        Calls.push_back(call);
    }
    void EndPaintRound() override { ++RoundsEnded; }
    // The event loop reaches what was posted.
    void RunPosted() {
        std::vector<void (*)()> calls;
        calls.swap(Calls);
        for (void (*call)() : calls)
            call();
    }

  private:
    testing_support::TKeptReport FReport;
};

class PresentationTest : public ::testing::Test {
  protected:
    TRoundBackend Backend;
    vcl::TServicesOverride Services{vcl::TServices{&Backend, nullptr, nullptr, nullptr, nullptr}};
    TFakeWindow Window;
    TBlockSource Source;
    vcl::TPresentation Presentation{Source};

    PresentationTest() { Source.Window = &Window; }

    // The tick's paint, as the queue serves it.
    void Tick() {
        const vcl::TPaintBatch batch;
        Presentation.Request();
    }
    // The system paints rect (window coordinates) of the window.
    std::vector<TRect> SystemPaint(const TRect& rect) {
        TFakeArea native(Window, {rect}, Window.Offer == vcl::TPutUpOffer::Picture);
        vcl::TExposure area(native);
        Window.PaintClip = {rect};
        Presentation.Expose(area);
        Window.PaintClip.clear();
        if (Window.Offer == vcl::TPutUpOffer::Picture)
            Window.ShowPicture();
        return native.Later;
    }
    // Serves what paints left for the system's paint, as the window system does, until none is
    // left.
    void ServePutUps() {
        for (int round = 0; round < 8 && !Window.PutUps.empty(); ++round) {
            std::vector<TRect> rects;
            rects.swap(Window.PutUps);
            for (const TRect& r : rects)
                for (const TRect& later : SystemPaint(r))
                    Window.PutUps.push_back(later);
        }
        EXPECT_TRUE(Window.PutUps.empty()) << "the system's paints never settle";
    }
    // Every pixel of the screen is what a fresh paint of the newest state draws.
    void ExpectScreenIsFreshPaint(const std::string& when) {
        const raster::TPixelBuffer fresh = vcl::PaintWhole(Source);
        int wrong = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                wrong += Window.Screen.At(x, y) != fresh.At(x, y) ? 1 : 0;
        EXPECT_EQ(wrong, 0) << "pixels differ from a fresh paint " << when;
    }
    // The first paint: the system shows the new window.
    void Open() {
        SystemPaint(Source.PaintBounds());
        ServePutUps();
        ExpectScreenIsFreshPaint("once the window is open");
    }
};

TEST_F(PresentationTest, BandsPutUpOnlyTheDamageAndMatchAFreshPaint) {
    Open();
    Window.Bands = 0;
    Source.BlockX = 14;
    Tick();
    EXPECT_TRUE(Window.PutUps.empty()) << "bands that went up were handed to the system's paint";
    EXPECT_GT(Window.Bands, 0);
    ExpectScreenIsFreshPaint("after the block moved");
    // An unchanged paint puts nothing up.
    Window.Bands = 0;
    Tick();
    EXPECT_EQ(Window.Bands, 0);
    EXPECT_TRUE(Window.PutUps.empty());
}

TEST_F(PresentationTest, ABandThatFailsIsLeftToTheSystemsPaint) {
    Open();
    Window.FailFrom = 0;
    Source.BlockX = 60;
    Tick();
    ASSERT_FALSE(Window.PutUps.empty())
        << "a band that did not reach the screen was taken as shown";
    // The screen is out of date until the system paints what was handed to it.
    EXPECT_EQ(Window.Screen.At(65, 30), kBackground);
    Window.FailFrom = -1;
    ServePutUps();
    ExpectScreenIsFreshPaint("once the system painted what failed");
    // The kept paint is the newest: a later change is compared with it.
    Source.BlockX = 70;
    Tick();
    ExpectScreenIsFreshPaint("after a later tick");
}

TEST_F(PresentationTest, AHiddenWindowRecordsButRasterisesNothingAndTheRestorePaintsTheNewest) {
    Open();
    Window.Offer = vcl::TPutUpOffer::Hidden;
    Window.Bands = 0;
    const int paints = Source.Paints;
    Source.BlockX = 100;
    Tick();
    Source.BlockX = 120;
    Tick();
    EXPECT_EQ(Source.Paints, paints + 2) << "OnPaint must still run while hidden";
    EXPECT_EQ(Window.Bands, 0) << "pixels were rasterised for a hidden window";
    EXPECT_TRUE(Window.PutUps.empty());
    // Restored: the system paints the whole window.
    Window.Offer = vcl::TPutUpOffer::Bands;
    SystemPaint(Source.PaintBounds());
    ServePutUps();
    ExpectScreenIsFreshPaint("after the restore");
}

TEST_F(PresentationTest, ASystemPaintAwayFromAChangeMadeWhileStoppedStillShowsIt) {
    Open();
    // Written without a request, as a property set while the animation is stopped.
    Source.Marked = true;
    const TRect away = Rect(kAt.X + 2, kAt.Y + 2, kAt.X + 12, kAt.Y + 12);
    Window.PutUps.push_back(away);
    ServePutUps();
    ExpectScreenIsFreshPaint("after a system paint away from the change");
    Source.BlockX = 30;
    Tick();
    ServePutUps();
    ExpectScreenIsFreshPaint("after a tick");
}

TEST_F(PresentationTest, APictureTakesTheDamageAndAPictureMadeAnewIsPaintedWhole) {
    Window.Offer = vcl::TPutUpOffer::Picture;
    Open();
    Source.BlockX = 40;
    Tick();
    ASSERT_FALSE(Window.PutUps.empty());
    for (const TRect& r : Window.PutUps)
        EXPECT_TRUE(Rect(kAt.X + 10, kAt.Y + 20, kAt.X + 70, kAt.Y + 50).Contains(r))
            << "a put-up outside what moved: " << r.Left << "," << r.Top << "-" << r.Right << ","
            << r.Bottom;
    ServePutUps();
    ExpectScreenIsFreshPaint("after the block moved");
    EXPECT_EQ(Presentation.Shown().Pixels,
              Window.PictureStore.data() + kAt.Y * TScreen::kStride + kAt.X);
    // The window system made its picture anew, blank: the next paint draws all of it.
    std::fill(Window.PictureStore.begin(), Window.PictureStore.end(), 0);
    ++Window.Serial;
    Source.BlockX = 42;
    Tick();
    ServePutUps();
    ExpectScreenIsFreshPaint("after the picture was made anew");
}

TEST_F(PresentationTest, AGrabOfTheWindowIsHandedThePicturesPixels) {
    Window.Offer = vcl::TPutUpOffer::Picture;
    Open();
    std::fill(Window.Screen.Pixels.begin(), Window.Screen.Pixels.end(), 0);
    // A paint into something else than the picture.
    TFakeArea native(Window, {Source.PaintBounds()}, false);
    vcl::TExposure area(native);
    Presentation.Expose(area);
    ExpectScreenIsFreshPaint("in the grab");
}

// A print of the window is not the system's paint of the screen: it is given what the kept
// paint shows, runs no OnPaint, rasterises nothing for the screen and leaves the put-up that
// waits for the system's paint, so that paint and the next tick go on as if it never came.
class PresentationPrintTest : public PresentationTest,
                              public ::testing::WithParamInterface<vcl::TPutUpOffer> {
  protected:
    // Prints the whole surface; checks it shows the newest paint and left nothing for later.
    void PrintShowsTheNewestPaint(const std::string& when) {
        TPrintArea native({Source.PaintBounds()});
        vcl::TExposure area(native);
        Presentation.Expose(area);
        EXPECT_TRUE(native.Later.empty()) << "a print left pixels for the screen " << when;
        // Painted from a copy, so that the count of the presentation's paints stays its own.
        TBlockSource state = Source;
        const raster::TPixelBuffer fresh = vcl::PaintWhole(state);
        int wrong = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                wrong += native.Print.At(x, y) != fresh.At(x, y) ? 1 : 0;
        EXPECT_EQ(wrong, 0) << "the print differs from a fresh paint " << when;
    }
};

TEST_P(PresentationPrintTest, APrintLeavesThePendingPutUpToTheSystemsPaint) {
    Window.Offer = GetParam();
    Open();
    // The tick's pixels wait for the system's paint: a band that failed, or a picture not
    // yet shown.
    Window.FailFrom = 0;
    Source.BlockX = 60;
    Tick();
    ASSERT_FALSE(Window.PutUps.empty());
    const int paints = Source.Paints;
    const int bands = Window.Bands;
    const std::vector<TRect> putUps = Window.PutUps;
    PrintShowsTheNewestPaint("while a put-up waits");
    EXPECT_EQ(Source.Paints, paints) << "a print ran OnPaint";
    EXPECT_EQ(Window.Bands, bands) << "a print handed bands to the screen";
    EXPECT_EQ(Window.PutUps, putUps);
    // The system's paint, one for all that waits as Windows merges them, still only puts up
    // what the tick changed: no OnPaint.
    Window.FailFrom = -1;
    TRect waiting = putUps.front();
    for (const TRect& r : putUps)
        waiting = waiting.United(r);
    Window.PutUps.clear();
    EXPECT_TRUE(SystemPaint(waiting).empty());
    EXPECT_EQ(Source.Paints, paints) << "the print took the put-up the system's paint serves";
    ExpectScreenIsFreshPaint("once the system painted what waited");
    Source.BlockX = 70;
    Tick();
    ServePutUps();
    ExpectScreenIsFreshPaint("after the next tick");
}

TEST_P(PresentationPrintTest, APrintLeavesAQueuedPaintToTheQueue) {
    Window.Offer = GetParam();
    Open();
    const int paints = Source.Paints;
    {
        // A tick's round: its paint is served when the round closes.
        const vcl::TPaintBatch batch;
        Presentation.Request();
        // The screen shows the kept paint until the queued one runs, and so does the print.
        PrintShowsTheNewestPaint("while a paint is queued");
        Source.BlockX = 90;
        EXPECT_EQ(Source.Paints, paints) << "a print ran OnPaint";
        EXPECT_TRUE(Presentation.NeedsPaint()) << "a print took the queued paint";
    }
    EXPECT_EQ(Source.Paints, paints + 1);
    ServePutUps();
    ExpectScreenIsFreshPaint("after the queued paint");
}

// A picture made anew since the kept paint was drawn into the old one holds nothing of it: the
// print draws the kept record instead.
TEST_F(PresentationPrintTest, APrintAfterThePictureWasMadeAnewDrawsTheKeptRecord) {
    Window.Offer = vcl::TPutUpOffer::Picture;
    Open();
    std::fill(Window.PictureStore.begin(), Window.PictureStore.end(), 0);
    ++Window.Serial;
    PrintShowsTheNewestPaint("after the picture was made anew");
}

INSTANTIATE_TEST_SUITE_P(Offers, PresentationPrintTest,
                         ::testing::Values(vcl::TPutUpOffer::Bands, vcl::TPutUpOffer::Picture),
                         [](const auto& row) {
                             return row.param == vcl::TPutUpOffer::Bands ? std::string("Bands")
                                                                         : std::string("Picture");
                         });

// The queue, with two surfaces.
class PaintQueueTest : public PresentationTest {
  protected:
    TBlockSource Other;
    std::unique_ptr<vcl::TPresentation> OtherPresentation =
        std::make_unique<vcl::TPresentation>(Other);

    PaintQueueTest() { Other.Window = &Window; }
};

TEST_F(PaintQueueTest, RequestsInsideARoundAreServedOnceAtItsEnd) {
    {
        const vcl::TPaintBatch outer;
        {
            const vcl::TPaintBatch inner;
            Presentation.Request();
            Presentation.Request();
            OtherPresentation->Request();
        }
        EXPECT_EQ(Source.Paints, 0) << "served before the outermost round closed";
        EXPECT_EQ(Backend.RoundsEnded, 0);
    }
    EXPECT_EQ(Source.Paints, 1);
    EXPECT_EQ(Other.Paints, 1);
    EXPECT_EQ(Backend.RoundsEnded, 1);
    EXPECT_EQ(Backend.Posted, 0) << "a round's paints took a wake-up of the event loop";
}

TEST_F(PaintQueueTest, ARequestOutsideARoundIsPostedOnce) {
    Presentation.Request();
    OtherPresentation->Request();
    EXPECT_EQ(Backend.Posted, 1);
    EXPECT_EQ(Source.Paints, 0);
    Backend.RunPosted();
    EXPECT_EQ(Source.Paints, 1);
    EXPECT_EQ(Other.Paints, 1);
    EXPECT_EQ(Backend.RoundsEnded, 1);
}

TEST_F(PaintQueueTest, APaintThatAsksAgainIsServedByTheNextRound) {
    // Each of Other's paints asks for another, as a handler calling Invalidate would.
    struct TAsking final : vcl::IPaintSource {
        TBlockSource* Inner;
        vcl::TPresentation* Self = nullptr;
        explicit TAsking(TBlockSource* inner) : Inner(inner) {}
        TRect PaintBounds() const override { return Inner->PaintBounds(); }
        vcl::INativeWindow* PaintWindow() const override { return Inner->PaintWindow(); }
        std::exception_ptr RecordPaint(vcl::TPaintRecord& record,
                                       const vcl::TPaintRecord* measured) override {
            Self->Request();
            return Inner->RecordPaint(record, measured);
        }
    } asking(&Other);
    vcl::TPresentation presentation(asking);
    asking.Self = &presentation;
    {
        const vcl::TPaintBatch batch;
        presentation.Request();
    }
    EXPECT_EQ(Other.Paints, 1) << "a paint that asks again was served in a loop";
    EXPECT_EQ(Backend.RoundsEnded, 1);
    EXPECT_EQ(Backend.Posted, 1) << "the new request waits for the event loop";
    Backend.RunPosted();
    EXPECT_EQ(Other.Paints, 2);
    EXPECT_EQ(Backend.RoundsEnded, 2);
}

TEST_F(PaintQueueTest, APresentationDestroyedDuringARoundIsSkipped) {
    // The first paint destroys the second surface's presentation, as a handler freeing a
    // control would.
    struct TDestroying final : vcl::IPaintSource {
        TBlockSource* Inner;
        std::unique_ptr<vcl::TPresentation>* Victim;
        TDestroying(TBlockSource* inner, std::unique_ptr<vcl::TPresentation>* victim)
            : Inner(inner), Victim(victim) {}
        TRect PaintBounds() const override { return Inner->PaintBounds(); }
        vcl::INativeWindow* PaintWindow() const override { return Inner->PaintWindow(); }
        std::exception_ptr RecordPaint(vcl::TPaintRecord& record,
                                       const vcl::TPaintRecord* measured) override {
            Victim->reset();
            return Inner->RecordPaint(record, measured);
        }
    } destroying(&Source, &OtherPresentation);
    vcl::TPresentation first(destroying);
    {
        const vcl::TPaintBatch batch;
        first.Request();
        OtherPresentation->Request();
    }
    EXPECT_EQ(Source.Paints, 1);
    EXPECT_EQ(Other.Paints, 0) << "a destroyed presentation was served";
}

// The region arithmetic over what a backend exposes.
class TFillArea final : public vcl::IExposedArea {
  public:
    explicit TFillArea(std::vector<TRect> rects) : FRects(std::move(rects)) {}
    // How often each pixel of a 30 x 30 grid was filled.
    std::vector<int> Fills = std::vector<int>(30 * 30, 0);

    std::vector<TRect> Rects() const override { return FRects; }
    void FillRect(const TRect& rect, vcl::TColor /*color*/) override {
        for (int y = std::max(rect.Top, 0); y < std::min(rect.Bottom, 30); ++y)
            for (int x = std::max(rect.Left, 0); x < std::min(rect.Right, 30); ++x)
                ++Fills[static_cast<std::size_t>(y * 30 + x)];
    }
    void Copy(const raster::TPixelBuffer& /*pixels*/, TPoint /*origin*/) override {}
    void PutUpLater(const TRect& /*rect*/) override {}

  private:
    std::vector<TRect> FRects;
};

TEST(ExposureTest, FillsWhatIsExposedOutsideTheHolesOnce) {
    const std::vector<TRect> exposed{Rect(0, 0, 20, 10), Rect(5, 10, 25, 28)};
    const std::vector<TRect> holes{Rect(2, 2, 8, 14), Rect(15, 5, 30, 20)};
    TFillArea native(exposed);
    vcl::TExposure area(native);
    EXPECT_TRUE(area.FillAround(holes, vcl::clBtnFace));
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 30; ++x) {
            const TRect pixel = Rect(x, y, x + 1, y + 1);
            const bool inExposed = std::any_of(exposed.begin(), exposed.end(),
                                               [&](const TRect& r) { return r.Contains(pixel); });
            const bool inHole = std::any_of(holes.begin(), holes.end(),
                                            [&](const TRect& r) { return r.Contains(pixel); });
            ASSERT_EQ(native.Fills[static_cast<std::size_t>(y * 30 + x)],
                      inExposed && !inHole ? 1 : 0)
                << "pixel (" << x << ", " << y << ")";
        }
    }
}

TEST(ExposureTest, AnAreaInsideTheHolesFillsNothing) {
    TFillArea native({Rect(3, 3, 6, 6), Rect(20, 20, 22, 21)});
    vcl::TExposure area(native);
    EXPECT_FALSE(area.FillAround({Rect(0, 0, 10, 10), Rect(18, 18, 25, 25)}, vcl::clBtnFace));
    EXPECT_EQ(std::count(native.Fills.begin(), native.Fills.end(), 0), 30 * 30);
}

TEST(ExposureTest, WhatOfARectangleIsExposed) {
    TFillArea native({Rect(0, 0, 10, 4), Rect(6, 20, 12, 25)});
    vcl::TExposure area(native);
    EXPECT_TRUE(area.Exposes(Rect(8, 2, 30, 30)));
    EXPECT_FALSE(area.Exposes(Rect(0, 4, 30, 20))) << "between the two parts";
    EXPECT_FALSE(area.Exposes(Rect(10, 0, 12, 4))) << "touching is not overlapping";
    // The smallest rectangle around the parts inside, across both.
    EXPECT_EQ(area.ExposedPart(Rect(8, 2, 30, 30)), Rect(8, 2, 12, 25));
    EXPECT_EQ(area.ExposedPart(Rect(0, 4, 30, 20)), TRect{});
}

} // namespace

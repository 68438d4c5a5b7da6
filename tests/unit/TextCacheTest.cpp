// Kept text pictures: a text copied from the cache must be the very pixels the text engine
// would have drawn, wherever it lands and whatever lies around it.
#include "platform/TextCache.h"
#include "BlendingRenderer.h"
#include "PaddedBuffer.h"
#include "TestNames.h"
#include "platform/Services.h"
#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using testing_support::PrintTo;
using testing_support::TRowNames;

using raster::TPixel;
using raster::TPixelBuffer;
using vcl::String;
using vcl::TFont;
using vcl::TPoint;

constexpr TPixel kFace = 0xFFF0F0F0;
constexpr TPixel kStripe = 0xFF102030;

using testing_support::TBlendingRenderer;

// A surface with padded rows; the padding and the rows around it must never be written.
struct TSurface : testing_support::TPaddedBuffer {
    explicit TSurface(TPixel background = kFace) : TPaddedBuffer(40, 24, background, 3) {}
    void Stripe(int row) { std::fill_n(&At(0, row), Width(), kStripe); }
};

vcl::TColor gWindowText = 0;

TFont Font(std::int32_t height, vcl::TColor colour) {
    TFont font;
    font.SetHeight(height);
    font.SetColor(colour);
    return font;
}

struct TPlacement {
    const char* Name;
    int X, Y;
    int StripeRow;   // -1: a plain background
    int EngineDraws; // of the four onto the surface; 1 when the later three were copies
};

class TextCachePlacementTest : public ::testing::TestWithParam<TPlacement> {};

// Drawn four times over a fresh copy of the same background: the first draw goes to the
// engine, the second keeps the picture, the last two copy it; all four must match the
// engine's own drawing.
TEST_P(TextCachePlacementTest, CopiesTheEnginesPixelsExactly) {
    const TPlacement& c = GetParam();
    const TFont font = Font(-5, 0x0000C0);
    const String text = u"80 L";
    TBlendingRenderer engine;
    TSurface expected;
    if (c.StripeRow >= 0)
        expected.Stripe(c.StripeRow);
    engine.Draw(expected.Buffer(), c.X, c.Y, font, text);

    vcl::TTextCache cache;
    TBlendingRenderer renderer;
    for (int round = 0; round < 4; ++round) {
        TSurface actual;
        if (c.StripeRow >= 0)
            actual.Stripe(c.StripeRow);
        renderer.Surface = actual.Buffer().Pixels;
        cache.Draw(renderer, actual.Buffer(), c.X, c.Y, font, text, renderer.Extent(font, text));
        ASSERT_EQ(actual.Storage(), expected.Storage()) << "round " << round;
    }
    EXPECT_EQ(renderer.TargetDraws, c.EngineDraws);
}

INSTANTIATE_TEST_SUITE_P(Placements, TextCachePlacementTest,
                         ::testing::Values(TPlacement{"Inside", 10, 8, -1, 1},
                                           TPlacement{"CutOnTheLeft", -3, 8, -1, 1},
                                           TPlacement{"OverhangCutOnTheLeft", 0, 8, -1, 1},
                                           TPlacement{"CutOnTheRight", 30, 8, -1, 1},
                                           TPlacement{"CutAtTheTop", 10, -2, -1, 1},
                                           TPlacement{"CutAtTheBottom", 10, 21, -1, 1},
                                           TPlacement{"OutsideEntirely", 50, 30, -1, 1},
                                           TPlacement{"StripeThroughTheText", 10, 8, 10, 4},
                                           TPlacement{"StripeUnderTheOverhang", 10, 8, 13, 4},
                                           // Two rows clear of the glyphs: a tick beside a label.
                                           TPlacement{"StripeJustOutOfReach", 10, 8, 5, 1},
                                           TPlacement{"StripeOnTheReachsEdge", 10, 8, 7, 4}),
                         TRowNames());

struct TClipCase {
    const char* Name;
    raster::TClipRect Clip;
    int StripeRow;   // -1: a plain background inside the clip
    int EngineDraws; // of the four onto the surface
};

class TextCacheClipTest : public ::testing::TestWithParam<TClipCase> {};

// A clipped repaint: inside the clip the surface holds the background the text is drawn on,
// outside it stale pixels of an older picture, unlike each other and the background. Inside
// the clip each of four draws must leave the engine's own unclipped pixels, outside it
// nothing may change; and the stale pixels must not stop the text being copied.
TEST_P(TextCacheClipTest, DrawsTheEnginesPixelsInsideTheClipOnly) {
    const TClipCase& c = GetParam();
    const TFont font = Font(-5, 0x0000C0);
    const String text = u"80 L";
    const int x = 10, y = 8; // ink on columns 9 .. 25 and rows 8 .. 13, the cell 10 .. 25, 8 .. 12
    const auto inClip = [&c](int px, int py) {
        return px >= c.Clip.Left && px < c.Clip.Right && py >= c.Clip.Top && py < c.Clip.Bottom;
    };
    TBlendingRenderer engine;
    TSurface expected;
    if (c.StripeRow >= 0)
        expected.Stripe(c.StripeRow);
    engine.Draw(expected.Buffer(), x, y, font, text);

    vcl::TTextCache cache;
    TBlendingRenderer renderer;
    for (int round = 0; round < 4; ++round) {
        TSurface actual;
        if (c.StripeRow >= 0)
            actual.Stripe(c.StripeRow);
        for (int py = 0; py < actual.Height(); ++py)
            for (int px = 0; px < actual.Width(); ++px)
                if (!inClip(px, py))
                    actual.At(px, py) = 0xFF000000u | static_cast<TPixel>(py * 64 + px);
        const TSurface stale = actual;
        renderer.Surface = actual.Buffer().Pixels;
        cache.Draw(renderer, actual.Buffer().ClippedTo(c.Clip), x, y, font, text,
                   renderer.Extent(font, text));
        EXPECT_EQ(actual.DamagedGuard(), "");
        for (int py = 0; py < actual.Height(); ++py)
            for (int px = 0; px < actual.Width(); ++px)
                ASSERT_EQ(actual.At(px, py),
                          inClip(px, py) ? expected.At(px, py) : stale.At(px, py))
                    << "round " << round << " at (" << px << ", " << py << ")";
    }
    EXPECT_EQ(renderer.TargetDraws, c.EngineDraws);
}

INSTANTIATE_TEST_SUITE_P(
    Clips, TextCacheClipTest,
    ::testing::Values(TClipCase{"AroundTheText", {5, 4, 30, 18}, -1, 1},
                      TClipCase{"LeftPart", {INT_MIN, INT_MIN, 17, INT_MAX}, -1, 1},
                      TClipCase{"RightPart", {17, INT_MIN, INT_MAX, INT_MAX}, -1, 1},
                      TClipCase{"TopRows", {INT_MIN, INT_MIN, INT_MAX, 10}, -1, 1},
                      TClipCase{"OnePixel", {12, 10, 13, 11}, -1, 1},
                      // Beyond the cell: only the glyphs' overhang reaches these.
                      TClipCase{"OverhangBelowOnly", {0, 13, 40, 14}, -1, 1},
                      TClipCase{"OverhangLeftOnly", {9, 0, 10, 24}, -1, 1},
                      TClipCase{"AwayFromTheText", {30, 0, 40, 5}, -1, 1},
                      TClipCase{"Empty", {20, 10, 20, 12}, -1, 1},
                      TClipCase{"Inverted", {30, 18, 5, 4}, -1, 1},
                      TClipCase{"BeyondTheSurface", {-20, -20, 80, 80}, -1, 1},
                      TClipCase{"StripeThroughTheTextInside", {5, 4, 30, 18}, 10, 4}),
    TRowNames());

struct TPartCase {
    const char* Name;
    raster::TClipRect Part; // inside the surface
};

class TextCachePartTest : public ::testing::TestWithParam<TPartCase> {};

// A paint rasterised band by band: a buffer holding only a part of the surface, placed where
// the part lies, gets the engine's pixels of the whole draw there, from the engine while the
// text is new and from the kept picture after.
TEST_P(TextCachePartTest, APartPlacedWhereItLiesGetsTheEnginesPixels) {
    const raster::TClipRect& part = GetParam().Part;
    const TFont font = Font(-5, 0x0000C0);
    const String text = u"80 L";
    const int x = 10, y = 8;
    TBlendingRenderer engine;
    TSurface expected;
    engine.Draw(expected.Buffer(), x, y, font, text);

    vcl::TTextCache cache;
    TBlendingRenderer renderer;
    int lastRoundDraws = 0;
    for (int round = 0; round < 4; ++round) {
        lastRoundDraws = -(renderer.ScratchDraws + renderer.TargetDraws);
        testing_support::TPaddedBuffer actual(part.Right - part.Left, part.Bottom - part.Top, kFace,
                                              2);
        cache.Draw(renderer, actual.Buffer().PlacedAt(part.Left, part.Top), x, y, font, text,
                   renderer.Extent(font, text));
        EXPECT_EQ(actual.DamagedGuard(), "");
        for (int py = part.Top; py < part.Bottom; ++py)
            for (int px = part.Left; px < part.Right; ++px)
                ASSERT_EQ(actual.At(px - part.Left, py - part.Top), expected.At(px, py))
                    << "round " << round << " at (" << px << ", " << py << ")";
        lastRoundDraws += renderer.ScratchDraws + renderer.TargetDraws;
    }
    EXPECT_EQ(lastRoundDraws, 0) << "the last round did not come from the kept picture";
}

INSTANTIATE_TEST_SUITE_P(Parts, TextCachePartTest,
                         ::testing::Values(TPartCase{"BandThroughTheText", {0, 9, 40, 12}},
                                           TPartCase{"LeftOfTheMiddle", {0, 0, 17, 24}},
                                           TPartCase{"RightOfTheMiddle", {17, 0, 40, 24}},
                                           TPartCase{"OverhangBelowOnly", {0, 13, 40, 16}},
                                           TPartCase{"AroundTheText", {5, 4, 30, 18}}),
                         TRowNames());

TEST(TextCacheTest, GoesToTheEngineOnlyUntilTheTextIsKept) {
    const TFont font = Font(-5, 0);
    TBlendingRenderer renderer;
    vcl::TTextCache cache;
    TSurface surface;
    renderer.Surface = surface.Buffer().Pixels;
    for (int round = 0; round < 5; ++round) {
        surface = TSurface(); // each paint starts from the background again
        renderer.Surface = surface.Buffer().Pixels;
        cache.Draw(renderer, surface.Buffer(), 4, 4, font, u"100", renderer.Extent(font, u"100"));
    }
    EXPECT_EQ(renderer.TargetDraws, 1);
    EXPECT_EQ(renderer.ScratchDraws, 2) << "one to find the text's reach, one to keep it";
}

// Whatever changes the pixels is part of what is kept: the colour, the size, the background.
TEST(TextCacheTest, KeepsTextsApartByColourSizeAndBackground) {
    struct TDraw {
        TFont Font;
        TPixel Background;
    };
    const std::vector<TDraw> draws = {{Font(-5, 0x0000C0), kFace},
                                      {Font(-5, 0x00C000), kFace},
                                      {Font(-7, 0x0000C0), kFace},
                                      {Font(-5, 0x0000C0), kStripe}};
    TBlendingRenderer renderer;
    vcl::TTextCache cache;
    for (int round = 0; round < 3; ++round) {
        for (const TDraw& d : draws) {
            TSurface expected(d.Background), actual(d.Background);
            TBlendingRenderer engine;
            engine.Draw(expected.Buffer(), 6, 6, d.Font, u"42");
            cache.Draw(renderer, actual.Buffer(), 6, 6, d.Font, u"42",
                       renderer.Extent(d.Font, u"42"));
            ASSERT_EQ(actual.Storage(), expected.Storage()) << "round " << round;
        }
    }
}

// Labels in a system colour follow the palette: what was kept in the old colour is not used.
TEST(TextCacheTest, FollowsASystemColourThatChanges) {
    TFont font = Font(-5, vcl::clWindowText);
    TBlendingRenderer renderer;
    vcl::TTextCache cache;
    for (const vcl::TColor windowText : {vcl::TColor{0x00A000}, vcl::TColor{0xA000A0}}) {
        gWindowText = windowText;
        const vcl::TServicesOverride colors({.SystemColors = [](vcl::TSystemColor color) {
            return color == vcl::scWindowText ? gWindowText : 0;
        }});
        TSurface expected;
        TBlendingRenderer engine;
        engine.Draw(expected.Buffer(), 6, 6, font, u"60");
        for (int round = 0; round < 3; ++round) {
            TSurface actual;
            cache.Draw(renderer, actual.Buffer(), 6, 6, font, u"60", renderer.Extent(font, u"60"));
            EXPECT_EQ(actual.Storage(), expected.Storage()) << "round " << round;
        }
    }
}

// A cache of the capacity under test; each draw lands on a fresh surface, as each paint
// starts from the background again.
class TextCacheBoundTest : public ::testing::TestWithParam<std::size_t> {
  protected:
    const TFont FFont = Font(-5, 0);
    TBlendingRenderer FRenderer;
    vcl::TTextCache FCache{GetParam()};
    TSurface FSurface;

    void Draw(const String& text, int y) {
        FSurface = TSurface();
        FRenderer.Surface = FSurface.Buffer().Pixels;
        FCache.Draw(FRenderer, FSurface.Buffer(), 2, y, FFont, text, FRenderer.Extent(FFont, text));
    }
    // What went to the engine so far, onto the target or a scratch.
    int EngineDraws() const { return FRenderer.TargetDraws + FRenderer.ScratchDraws; }
};

// A reading that changes every tick adds a text per tick; what is kept stays bounded and the
// labels drawn on every paint stay in.
TEST_P(TextCacheBoundTest, StaysBoundedAndKeepsWhatIsDrawnOften) {
    for (int tick = 0; tick < 200; ++tick) {
        Draw(u"L", 2);
        Draw(vcl::String(u"r") + static_cast<char16_t>(u'0' + tick % 50), 12);
        ASSERT_LE(FCache.Size(), GetParam());
    }
    const int before = EngineDraws();
    Draw(u"L", 2);
    EXPECT_EQ(EngineDraws(), before);
}

// A paint that touches only what changed draws a label now and then, while a reading new on
// every tick streams past: the label, kept from the first paints, stays kept.
TEST_P(TextCacheBoundTest, KeepsALabelDrawnNowAndThenAmongOneOffReadings) {
    Draw(u"L", 2); // the first whole paints draw every label
    Draw(u"L", 2);
    int labelDraws = 0;
    for (int tick = 0; tick < 400; ++tick) {
        if (tick % 40 == 39) {
            const int before = EngineDraws();
            Draw(u"L", 2);
            labelDraws += EngineDraws() - before;
        }
        Draw(u"r" + vcl::IntToStr(tick), 12);
        ASSERT_LE(FCache.Size(), GetParam());
    }
    EXPECT_EQ(labelDraws, 0) << "the label went back to the engine";
}

INSTANTIATE_TEST_SUITE_P(Capacities, TextCacheBoundTest, ::testing::Values(2, 3, 8, 128));

} // namespace

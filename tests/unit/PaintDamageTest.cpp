// Recorded paints and their damage: rasterising only the damage of a new paint onto the
// picture of the old one must give exactly the picture of the new paint drawn in full.
#include "BlendingRenderer.h"
#include "CountingRenderer.h"
#include "PaddedBuffer.h"
#include "TestNames.h"
#include "platform/PaintRecord.h"
#include "platform/Services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using testing_support::PrintTo;
using testing_support::TRowNames;

using raster::TPixel;
using raster::TPixelBuffer;
using vcl::String;
using vcl::TCanvas;
using vcl::TFont;
using vcl::TPaintRecord;
using vcl::TPoint;
using vcl::TRect;

constexpr TPixel kFace = 0xFFF0F0F0;

// Glyphs that overhang their cell by as much as a paint kind asks, and say so.
using TOverhangingRenderer = testing_support::TBlendingRenderer;

// The services of one test: its renderer and nothing else.
vcl::TServices WithRenderer(vcl::ITextRenderer& renderer) {
    return {.TextRenderer = &renderer};
}

// One canvas call with its arguments: a paint is a list of them, so that a paint can be
// changed a little and recorded again.
struct TCall {
    enum TKind {
        Fill,
        Rect,
        Ellipse,
        Polygon,
        MoveTo,
        LineTo,
        Text,
        PenColor,
        BrushColor,
        Clear,
        FontColor,
        FontSize
    };
    TKind Kind = Fill;
    std::int32_t A = 0, B = 0, C = 0, D = 0;
    std::vector<TPoint> Points;
    String Words;
};

void Play(TCanvas& canvas, const std::vector<TCall>& calls) {
    for (const TCall& c : calls) {
        switch (c.Kind) {
        case TCall::Fill:
            canvas.FillRect(vcl::Rect(c.A, c.B, c.C, c.D));
            break;
        case TCall::Rect:
            canvas.Rectangle(c.A, c.B, c.C, c.D);
            break;
        case TCall::Ellipse:
            canvas.Ellipse(c.A, c.B, c.C, c.D);
            break;
        case TCall::Polygon:
            canvas.Polygon(c.Points);
            break;
        case TCall::MoveTo:
            canvas.MoveTo(c.A, c.B);
            break;
        case TCall::LineTo:
            canvas.LineTo(c.A, c.B);
            break;
        case TCall::Text:
            canvas.TextOut(c.A, c.B, c.Words);
            break;
        case TCall::PenColor:
            canvas.Pen.SetColor(c.A);
            break;
        case TCall::BrushColor:
            canvas.Brush.SetColor(c.A);
            break;
        case TCall::Clear:
            canvas.Brush.SetStyle(vcl::bsClear);
            break;
        case TCall::FontColor:
            canvas.Font.SetColor(c.A);
            break;
        case TCall::FontSize:
            canvas.Font.SetHeight(-c.A);
            break;
        }
    }
}

// What a kind of paint is made of.
struct TPaintKind {
    const char* Label;
    std::vector<TCall::TKind> Calls;
    // Coordinates range over -Spread .. size + Spread, and now and then far off.
    int Spread;
    bool FarOff;
    int Overhang; // of the text renderer's ink
};

class TRandomPaints {
  public:
    TRandomPaints(const TPaintKind& kind, std::uint32_t seed) : FKind(kind), FRandom(seed) {}

    std::vector<TCall> Paint(int width, int height, int length) {
        std::vector<TCall> calls;
        for (int i = 0; i < length; ++i)
            calls.push_back(Call(width, height));
        return calls;
    }

    // The same paint with one call changed, one inserted or removed, or cut short.
    std::vector<TCall> Changed(std::vector<TCall> calls, int width, int height) {
        const int what = Pick(0, 9);
        const auto at = static_cast<std::size_t>(Pick(0, static_cast<int>(calls.size()) - 1));
        if (what <= 5 && !calls.empty()) {
            TCall& c = calls[at];
            // A small move keeps most of the picture, as an animation does.
            const int step = Pick(-3, 3);
            switch (Pick(0, 3)) {
            case 0:
                c.A = Nudged(c.A, step);
                break;
            case 1:
                c.B = Nudged(c.B, step);
                break;
            case 2:
                c.C = Nudged(c.C, step);
                break;
            default:
                c = Call(width, height);
                break;
            }
            for (TPoint& p : c.Points)
                p.X = Nudged(p.X, step);
            if (c.Kind == TCall::Text && Pick(0, 1) == 0)
                c.Words += static_cast<char16_t>(u'a' + Pick(0, 25));
        } else if (what <= 7) {
            calls.insert(calls.begin() + static_cast<std::ptrdiff_t>(at), Call(width, height));
        } else if (!calls.empty()) {
            calls.resize(at);
        }
        return calls;
    }

    int Pick(int low, int high) {
        if (high < low)
            return low;
        return std::uniform_int_distribution<int>(low, high)(FRandom);
    }

  private:
    const TPaintKind& FKind;
    std::mt19937 FRandom;

    // Far-off coordinates stay within the range rather than wrap.
    static std::int32_t Nudged(std::int32_t value, int step) {
        return static_cast<std::int32_t>(
            std::clamp<std::int64_t>(static_cast<std::int64_t>(value) + step, INT_MIN, INT_MAX));
    }

    std::int32_t Coordinate(int size) {
        if (FKind.FarOff && Pick(0, 9) == 0)
            return Pick(0, 1) == 0 ? INT_MIN + Pick(0, 3) : INT_MAX - Pick(0, 3);
        return Pick(-FKind.Spread, size + FKind.Spread);
    }
    vcl::TColor Colour() {
        static constexpr vcl::TColor kColours[] = {vcl::clBlack, vcl::clWhite, vcl::clRed,
                                                   vcl::clBlue,  0x00A000,     vcl::clWindowText};
        return kColours[Pick(0, 5)];
    }

    TCall Call(int width, int height) {
        TCall c;
        c.Kind =
            FKind
                .Calls[static_cast<std::size_t>(Pick(0, static_cast<int>(FKind.Calls.size()) - 1))];
        c.A = Coordinate(width);
        c.B = Coordinate(height);
        c.C = Coordinate(width);
        c.D = Coordinate(height);
        switch (c.Kind) {
        case TCall::PenColor:
        case TCall::BrushColor:
        case TCall::FontColor:
            c.A = Colour();
            break;
        case TCall::FontSize:
            c.A = Pick(5, 9);
            break;
        case TCall::Polygon:
            for (int i = Pick(0, 6); i > 0; --i)
                c.Points.push_back({Coordinate(width), Coordinate(height)});
            break;
        case TCall::Text:
            for (int i = Pick(1, 4); i > 0; --i)
                c.Words += static_cast<char16_t>(u'a' + Pick(0, 25));
            break;
        default:
            break;
        }
        return c;
    }
};

// A paint recorded as the paint cycle records it, its texts measured afresh or, where it
// repeats measured, taken from there.
void Record(TPaintRecord& record, const std::vector<TCall>& calls, int width, int height,
            TPixel background, const TPaintRecord* measured = nullptr) {
    TCanvas canvas;
    canvas.BindRecord(record, width, height, background, measured);
    Play(canvas, calls);
    canvas.Unbind();
}

// Both records hold the same operations with the same texts, measures included.
void ExpectSameRecord(const TPaintRecord& a, const TPaintRecord& b, int round) {
    ASSERT_EQ(a.Ops().size(), b.Ops().size()) << "round " << round;
    for (std::size_t i = 0; i < a.Ops().size(); ++i) {
        const vcl::TPaintOp& x = a.Ops()[i];
        const vcl::TPaintOp& y = b.Ops()[i];
        EXPECT_TRUE(x.Kind == y.Kind && x.X1 == y.X1 && x.Y1 == y.Y1 && x.X2 == y.X2 &&
                    x.Y2 == y.Y2)
            << "round " << round << ", operation " << i;
        if (x.Kind != vcl::TPaintOpKind::Text || y.Kind != vcl::TPaintOpKind::Text)
            continue;
        const vcl::TPaintText& p = a.Text(x);
        const vcl::TPaintText& q = b.Text(y);
        EXPECT_TRUE(p.Text == q.Text && p.Font == q.Font && p.Extent == q.Extent && p.Ink == q.Ink)
            << "round " << round << ", text " << i;
    }
}

class PaintDamageTest : public ::testing::TestWithParam<TPaintKind> {};

// Random paints of each kind, changed a little, cut short or resized: the old picture with
// only the damage rasterised again equals the new paint drawn in full, pixel for pixel, and
// nothing outside the picture is written.
TEST_P(PaintDamageTest, RasterisingTheDamageOnTheOldPictureGivesTheNewPicture) {
    const TPaintKind& kind = GetParam();
    TOverhangingRenderer renderer(kind.Overhang);
    const vcl::TServicesOverride installed(WithRenderer(renderer));
    TRandomPaints paints(kind, 20261216u);
    // Reused from round to round, as a paint box reuses its records: nothing worked out for
    // one paint may outlive it.
    TPaintRecord kept, next, measuredAfresh;
    for (int round = 0; round < 300; ++round) {
        const int width = paints.Pick(1, 48);
        const int height = paints.Pick(1, 32);
        const bool resized = paints.Pick(0, 9) == 0;
        const int newWidth = resized ? paints.Pick(1, 48) : width;
        const int newHeight = resized ? paints.Pick(1, 32) : height;
        const std::vector<TCall> before = paints.Paint(width, height, paints.Pick(0, 12));
        const std::vector<TCall> after = paints.Changed(before, newWidth, newHeight);

        Record(kept, before, width, height, kFace);
        // Recorded as the paint cycle does, with the kept paint's text measures at hand; they
        // must come out as measured afresh.
        Record(next, after, newWidth, newHeight, kFace, &kept);
        Record(measuredAfresh, after, newWidth, newHeight, kFace);
        ExpectSameRecord(next, measuredAfresh, round);

        // The picture on screen: the old paint, or garbage where the surface was resized.
        testing_support::TPaddedBuffer shown(newWidth, newHeight, 0xFF123456, 2);
        if (!resized)
            kept.Replay(shown.Buffer());
        for (const TRect& r : vcl::PaintDamage(kept, next))
            next.Replay(shown.Buffer().ClippedTo({r.Left, r.Top, r.Right, r.Bottom}));

        testing_support::TPaddedBuffer full(newWidth, newHeight, 0xFF654321, 2);
        next.Replay(full.Buffer());
        ASSERT_EQ(shown.DamagedGuard(), "") << "round " << round;
        for (int y = 0; y < newHeight; ++y)
            for (int x = 0; x < newWidth; ++x)
                ASSERT_EQ(shown.At(x, y), full.At(x, y))
                    << "round " << round << ", pixel (" << x << ", " << y << ") of " << newWidth
                    << " x " << newHeight;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PaintDamageTest,
    ::testing::Values(
        TPaintKind{"Rectangles",
                   {TCall::Fill, TCall::Rect, TCall::BrushColor, TCall::PenColor, TCall::Clear},
                   8,
                   false,
                   0},
        TPaintKind{"SwappedCornersAndShapes",
                   {TCall::Rect, TCall::Ellipse, TCall::Polygon, TCall::BrushColor, TCall::Clear,
                    TCall::PenColor},
                   12,
                   false,
                   0},
        TPaintKind{"FarOffCoordinates",
                   {TCall::Fill, TCall::Rect, TCall::Ellipse, TCall::Polygon, TCall::MoveTo,
                    TCall::LineTo, TCall::Text},
                   4,
                   true,
                   0},
        TPaintKind{"CarriedOverPen",
                   {TCall::MoveTo, TCall::LineTo, TCall::LineTo, TCall::PenColor, TCall::Text},
                   6,
                   false,
                   0},
        TPaintKind{"SolidAndClearText",
                   {TCall::Text, TCall::Text, TCall::BrushColor, TCall::Clear, TCall::FontColor,
                    TCall::FontSize, TCall::Fill},
                   6,
                   false,
                   0},
        TPaintKind{"InkOverhangingItsCell",
                   {TCall::Text, TCall::Text, TCall::Clear, TCall::FontColor, TCall::Fill,
                    TCall::BrushColor},
                   6,
                   false,
                   7},
        TPaintKind{"Everything",
                   {TCall::Fill, TCall::Rect, TCall::Ellipse, TCall::Polygon, TCall::MoveTo,
                    TCall::LineTo, TCall::Text, TCall::PenColor, TCall::BrushColor, TCall::Clear,
                    TCall::FontColor, TCall::FontSize},
                   8,
                   true,
                   3}),
    TRowNames());

// A fixture of two paints of a 40 x 30 surface, drawn by one function with a parameter.
class PaintDamageCaseTest : public ::testing::Test {
  protected:
    TOverhangingRenderer Renderer{0};
    vcl::TServicesOverride Installed{WithRenderer(Renderer)};
    TPaintRecord Kept, Next;

    std::vector<TRect> Damage(const std::function<void(TCanvas&, int)>& paint, int before,
                              int after) {
        for (auto [record, value] : {std::pair{&Kept, before}, std::pair{&Next, after}}) {
            TCanvas canvas;
            canvas.BindRecord(*record, 40, 30, kFace);
            paint(canvas, value);
            canvas.Unbind();
        }
        return vcl::PaintDamage(Kept, Next);
    }
};

// The tank's picture: white, then blue from the level down, and a reading at the top.
void Tank(TCanvas& canvas, int level) {
    canvas.Brush.SetColor(vcl::clWhite);
    canvas.FillRect(vcl::Rect(0, 0, 40, 30));
    canvas.Brush.SetColor(vcl::clBlue);
    canvas.FillRect(vcl::Rect(5, 30 - level, 35, 30));
    canvas.Brush.SetStyle(vcl::bsClear);
    canvas.TextOut(2, 0, level >= 10 ? u"ab" : u"a");
}

TEST_F(PaintDamageCaseTest, TheSamePaintAgainDamagesNothing) {
    EXPECT_TRUE(Damage(Tank, 12, 12).empty());
}

TEST_F(PaintDamageCaseTest, ARisingFillDamagesOnlyTheRowItGained) {
    const std::vector<TRect> damage = Damage(Tank, 5, 6);
    ASSERT_EQ(damage.size(), 1u);
    EXPECT_EQ(damage[0], vcl::Rect(5, 24, 35, 25));
}

TEST_F(PaintDamageCaseTest, ChangesFarApartStayApart) {
    // The reading at the top and the fill's top row at the bottom: nothing between goes.
    const std::vector<TRect> damage = Damage(Tank, 9, 10);
    ASSERT_EQ(damage.size(), 2u);
    for (const TRect& r : damage)
        EXPECT_FALSE(r.Top < 20 && r.Bottom > 14) << "the rows between were damaged";
}

TEST_F(PaintDamageCaseTest, OtherSizesLengthsOrKindsDamageTheWholeSurface) {
    const std::vector<TRect> whole{vcl::Rect(0, 0, 40, 30)};
    EXPECT_EQ(Damage(
                  [](TCanvas& c, int n) {
                      for (int i = 0; i < n; ++i)
                          c.FillRect(vcl::Rect(i, i, i + 1, i + 1));
                  },
                  3, 4),
              whole);
    EXPECT_EQ(Damage(
                  [](TCanvas& c, int n) {
                      if (n == 0)
                          c.FillRect(vcl::Rect(1, 1, 2, 2));
                      else
                          c.Ellipse(1, 1, 2, 2);
                  },
                  0, 1),
              whole);
}

// A text drawn at the same step of the paint as in the kept one, in the same face and height,
// is not measured again, wherever it is drawn; anything that may measure otherwise is. Either
// way the record is the one measuring afresh gives.
TEST(MeasuredRecordTest, OnlyATextRepeatedAtTheSameStepTakesTheKeptMeasures) {
    struct TCase {
        const char* Name;
        std::function<void(TCanvas&)> After;
        int Measures; // asked of the renderer while recording After
    };
    const auto label = [](TCanvas& c) {
        c.Font.SetName(u"Segoe UI");
        c.Font.SetHeight(-12);
        c.TextOut(3, 4, u"400 L");
    };
    const std::vector<TCase> cases{
        {"SameTextSamePlace", label, 0},
        {"MovedOnly",
         [](TCanvas& c) {
             c.Font.SetHeight(-12);
             c.TextOut(9, 9, u"400 L");
         },
         0},
        {"OtherText",
         [](TCanvas& c) {
             c.Font.SetHeight(-12);
             c.TextOut(3, 4, u"410 L");
         },
         2},
        {"OtherHeight",
         [](TCanvas& c) {
             c.Font.SetHeight(-16);
             c.TextOut(3, 4, u"400 L");
         },
         2},
        {"OtherFace",
         [](TCanvas& c) {
             c.Font.SetName(u"Noto Sans");
             c.Font.SetHeight(-12);
             c.TextOut(3, 4, u"400 L");
         },
         2},
        {"AfterAnotherOperation",
         [&](TCanvas& c) {
             c.FillRect(vcl::Rect(0, 0, 1, 1));
             label(c);
         },
         2},
    };
    for (const TCase& test : cases) {
        testing_support::TBlendingRenderer blending(2);
        testing_support::TCountingRenderer renderer(blending);
        const vcl::TServicesOverride installed(WithRenderer(renderer));
        const auto record = [](TPaintRecord& into, const TPaintRecord* measured,
                               const std::function<void(TCanvas&)>& paint) {
            TCanvas canvas;
            canvas.BindRecord(into, 40, 30, kFace, measured);
            paint(canvas);
            canvas.Unbind();
        };
        TPaintRecord kept, next, afresh;
        record(kept, nullptr, label);
        const int asked = renderer.Measures;
        record(next, &kept, test.After);
        EXPECT_EQ(renderer.Measures - asked, test.Measures) << test.Name;
        record(afresh, nullptr, test.After);
        ExpectSameRecord(next, afresh, 0);
    }
}

} // namespace

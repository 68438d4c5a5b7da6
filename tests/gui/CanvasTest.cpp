// The canvas's state rules, its text output and the paint cycle around a paint box.
#include "Pixels.h"
#include "TestNames.h"
#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/SysUtils.h"

#include "platform/WholePaint.h"
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPalette>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

using namespace vcl;
using namespace testing_support;

namespace {

using testing_support::PrintTo;
using testing_support::TRowNames;

// Draws on small canvases, either directly on a test surface or through paint boxes standing in
// panels, and compares single pixels, pixel counts and canvas state with what the rules demand.
// The parameterised suites keep their inputs in tables, so a new case is a new row and the test
// body stays as it is. Direct tests start from a surface in a known colour, which makes untouched
// pixels recognisable; the paint box tests go through PaintWhole, so the reset before a paint
// handler runs is part of what they check. Screen density and application palette are shared by
// the whole process, so the fixtures that change them save the old value when constructed and put
// it back in TearDown.
const TColor Green = 0x00FF00;

struct TBrushCase {
    const char* Label;
    std::function<void(TBrush&)> Steps;
    TColor Color;
    // The expected state after Steps. Color matters for a clear brush too, because clearing
    // changes the colour as well as the style.
    TBrushStyle Style;
};

class BrushRuleTest : public ::testing::TestWithParam<TBrushCase> {};

TEST_P(BrushRuleTest, StateAndWhatARectangleFillsWith) {
    const TBrushCase& c = GetParam();
    TTestSurface surface(10, 10, Green);
    // The steps run on the brush of a fresh surface, so a row depends only on its own calls and
    // their order.
    c.Steps(surface.Canvas.Brush);
    EXPECT_EQ(surface.Canvas.Brush.Color(), c.Color);
    EXPECT_EQ(surface.Canvas.Brush.Style(), c.Style);
    surface.Canvas.Rectangle(0, 0, 8, 8);
    const raster::TPixelBuffer& s = surface.Pixels();
    // A clear brush must leave the middle of the rectangle in the surface's green; a solid one
    // must cover it with the brush colour. The point (4, 4) lies well inside the 8 by 8 outline,
    // so the pen cannot have touched it.
    EXPECT_EQ(s.At(4, 4), c.Style == bsClear ? Px(Green) : Px(c.Color));
    EXPECT_EQ(s.At(0, 0), Px(clBlack)) << "the outline is the pen's";
}

INSTANTIATE_TEST_SUITE_P(
    Rules, BrushRuleTest,
    ::testing::Values(TBrushCase{"AColourMakesAClearBrushSolid",
                                 [](TBrush& b) {
                                     b.SetStyle(bsClear);
                                     b.SetColor(clRed);
                                 },
                                 clRed, bsSolid},
                      // The colour a clear brush already has still makes it solid.
                      TBrushCase{"TheSameColourMakesItSolidToo",
                                 [](TBrush& b) {
                                     b.SetStyle(bsClear);
                                     b.SetColor(clWhite);
                                 },
                                 clWhite, bsSolid},
                      TBrushCase{"ClearTurnsTheColourWhite",
                                 [](TBrush& b) {
                                     b.SetColor(clRed);
                                     b.SetStyle(bsClear);
                                 },
                                 clWhite, bsClear},
                      TBrushCase{"SolidAgainAfterClearPaintsWhite",
                                 [](TBrush& b) {
                                     // The blue is lost at the clear step, which sets the colour
                                     // to white, so going back to solid does not bring it back.
                                     b.SetColor(clBlue);
                                     b.SetStyle(bsClear);
                                     b.SetStyle(bsSolid);
                                 },
                                 clWhite, bsSolid}),
    TRowNames());

struct TFontSizeCase {
    const char* Label;
    int Dpi;
    std::int32_t Points;
    // The expected character height as a positive number; the font itself reports it negated.
    std::int32_t Pixels;
};

class FontSizeTest : public ::testing::TestWithParam<TFontSizeCase> {
  protected:
    // Restores the density even when an expectation failed, since later tests in the process
    // measure their fonts with it.
    void TearDown() override { Screen->SetFontPixelsPerInch(FSaved); }

  private:
    // Read while the fixture is constructed, before the test body changes the density.
    int FSaved = Screen->FontPixelsPerInch();
};

TEST_P(FontSizeTest, PointsBecomeACharacterHeightAtTheScreenDensity) {
    const TFontSizeCase& c = GetParam();
    // The density has to be set before SetSize, which turns points into pixels. At 120 DPI, 10
    // points give 10 x 120 / 72 = 16.67, so the height becomes -17.
    Screen->SetFontPixelsPerInch(c.Dpi);
    TFont font;
    font.SetSize(c.Points);
    EXPECT_EQ(font.Height(), -c.Pixels);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, FontSizeTest,
    ::testing::Values(
        TFontSizeCase{"Dpi96Size8", 96, 8, 11}, TFontSizeCase{"Dpi96Size10", 96, 10, 13},
        TFontSizeCase{"Dpi96Size12", 96, 12, 16}, TFontSizeCase{"Dpi120Size8", 120, 8, 13},
        TFontSizeCase{"Dpi120Size10", 120, 10, 17}, TFontSizeCase{"Dpi120Size12", 120, 12, 20},
        TFontSizeCase{"Dpi144Size8", 144, 8, 16}, TFontSizeCase{"Dpi144Size10", 144, 10, 20},
        TFontSizeCase{"Dpi144Size12", 144, 12, 24},
        // 7 x 108 / 72 = 10.5: a half goes away from zero, not to even.
        TFontSizeCase{"HalfRoundsAwayFromZero", 108, 7, 11}),
    TRowNames());

class TextOutTest : public ::testing::Test {
  protected:
    TTestSurface Surface{80, 40, Green};
    const int X = 10;
    const int Y = 7;
    // Width and height of "Ag" in the 12 point font from SetUp. A test that changes the font size
    // or the text must measure again, or InCell no longer describes the cell.
    TPoint Extent;
    void SetUp() override {
        Surface.Canvas.Font.SetSize(12);
        Extent = Point(Surface.Canvas.TextWidth(u"Ag"), Surface.Canvas.TextHeight(u"Ag"));
        // An empty extent would make InCell false everywhere and the pixel loops would prove
        // nothing; a fatal failure here keeps the test body from running.
        ASSERT_GT(Extent.X, 0);
        ASSERT_GT(Extent.Y, 0);
    }
    // The cell is half-open: column X + Extent.X and row Y + Extent.Y are already outside it.
    bool InCell(int x, int y) const {
        return x >= X && x < X + Extent.X && y >= Y && y < Y + Extent.Y;
    }
};

TEST_F(TextOutTest, ASolidBrushFillsExactlyTheTextCellFirst) {
    // Glyphs in the brush's own colour leave the cell one flat colour.
    Surface.Canvas.Brush.SetColor(clBlue);
    // With equal colours, smoothed glyph edges blend blue into blue, so the whole cell can be
    // compared exactly without knowing the glyph shapes.
    Surface.Canvas.Font.SetColor(clBlue);
    Surface.Canvas.TextOut(X, Y, u"Ag");
    // TextOut leaves the pen at the right end of the text on the same top line, where a following
    // text would continue.
    EXPECT_EQ(Surface.Canvas.PenPos(), Point(X + Extent.X, Y));
    const raster::TPixelBuffer& s = Surface.Pixels();
    for (int y = 0; y < s.Height; ++y) {
        for (int x = 0; x < s.Width; ++x)
            ASSERT_EQ(s.At(x, y), InCell(x, y) ? Px(clBlue) : Px(Green)) << x << ", " << y;
    }
}

TEST_F(TextOutTest, AClearBrushDrawsOnlyTheGlyphs) {
    Surface.Canvas.Brush.SetStyle(bsClear); // its colour is white now, and must not show
    // Red differs from both the green surface and the white of the cleared brush, so the three can
    // be told apart.
    Surface.Canvas.Font.SetColor(clRed);
    Surface.Canvas.TextOut(X, Y, u"Ag");
    EXPECT_EQ(Surface.Canvas.PenPos(), Point(X + Extent.X, Y));
    const raster::TPixelBuffer& s = Surface.Pixels();
    int glyph = 0;
    int background = 0;
    for (int y = 0; y < s.Height; ++y) {
        for (int x = 0; x < s.Width; ++x) {
            ASSERT_NE(s.At(x, y), Px(clWhite)) << x << ", " << y;
            // Outside the cell nothing may change. Inside it, a pixel that is not exactly green
            // counts as glyph, smoothed edges included.
            if (!InCell(x, y))
                ASSERT_EQ(s.At(x, y), Px(Green)) << x << ", " << y;
            else
                ++(s.At(x, y) == Px(Green) ? background : glyph);
        }
    }
    EXPECT_GT(glyph, 0);
    EXPECT_GT(background, glyph) << "the cell between the glyphs keeps the background";
    // Needs at least one pixel fully covered by a glyph, because blended edge pixels are not pure
    // red.
    EXPECT_GT(CountColor(s, Px(clRed)), 0) << "glyphs in the font colour";
}

// The text engine draws a text's first appearance one way and prepares it for reuse from
// the second on; every appearance must put the same pixels in the same places.
struct TTextRepeatCase {
    const char* Label;
    const char16_t* Text;
    int Points;
    // X and Y may be negative; the text then starts outside the surface and only its remaining
    // part is drawn.
    int X;
    int Y;
    TBrushStyle Brush;
};

class TextRepeatTest : public ::testing::TestWithParam<TTextRepeatCase> {};

TEST_P(TextRepeatTest, FirstAndLaterDrawsGiveTheSamePixels) {
    const TTextRepeatCase& c = GetParam();
    // A text this process has never drawn, also when the suite is run again.
    static int run = 0;
    // The counter is shared by all rows, as they run the same test body. If the rows run in table
    // order, the first text is "Livello 1" and the second "Ag 2".
    const String text = c.Text + IntToStr(++run);
    std::vector<std::vector<raster::TPixel>> draws;
    for (int draw = 0; draw < 3; ++draw) {
        // A new surface for each draw, so a difference can come only from how the text was drawn
        // and not from pixels left by the draw before.
        TTestSurface surface(90, 40, Green);
        surface.Canvas.Font.SetSize(c.Points);
        surface.Canvas.Font.SetColor(clRed);
        surface.Canvas.Brush.SetColor(clBlue);
        // The style must follow the colour: setting a colour makes a clear brush solid, so the
        // other order would turn the bsClear rows into solid ones.
        surface.Canvas.Brush.SetStyle(c.Brush);
        surface.Canvas.TextOut(c.X, c.Y, text);
        const raster::TPixelBuffer& s = surface.Pixels();
        // Copies the pixels out, because the surface ends with this pass of the loop.
        draws.emplace_back(s.Pixels, s.Pixels + s.Width * s.Height);
        if (draw == 0) {
            // Green is the untouched surface and blue the solid brush's cell. If the two add up to
            // all 3600 pixels, no glyph was drawn, and three equally empty pictures would pass the
            // comparison below.
            const int untouched = CountColor(s, Px(Green)) + CountColor(s, Px(clBlue));
            ASSERT_LT(untouched, s.Width * s.Height) << "the first draw left no glyph";
        }
    }
    for (std::size_t draw = 1; draw < draws.size(); ++draw) {
        for (std::size_t i = 0; i < draws[0].size(); ++i) {
            // Turns the index back into a position with the surface width of 90: index 185 is x 5,
            // y 2.
            ASSERT_EQ(draws[draw][i], draws[0][i])
                << "draw " << draw + 1 << " differs at " << i % 90 << ", " << i / 90;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextRepeatTest,
    ::testing::Values(TTextRepeatCase{"Label", u"Livello ", 9, 3, 2, bsClear},
                      TTextRepeatCase{"LargerOnSolidBrush", u"Ag ", 12, 10, 7, bsSolid},
                      TTextRepeatCase{"ClippedAtTheLeftAndTop", u"Wy ", 12, -4, -3, bsClear}),
    TRowNames());

// The platform's palette stands in for the system colours; a change shows at the next draw.
class SystemColourTest : public ::testing::Test {
  protected:
    QPalette Saved = QGuiApplication::palette();
    void TearDown() override { QGuiApplication::setPalette(Saved); }
    // Starts from the current application palette and replaces one role of the active group, so
    // successive calls add up.
    static void SetRole(QPalette::ColorRole role, const QColor& colour) {
        QPalette palette = QGuiApplication::palette();
        palette.setColor(QPalette::Active, role, colour);
        QGuiApplication::setPalette(palette);
    }
};

TEST_F(SystemColourTest, ResolvedWhenDrawingNotWhenAssigned) {
    TTestSurface surface(60, 30, clWhite);
    surface.Canvas.Brush.SetColor(clBtnFace);
    surface.Canvas.Font.SetSize(16);
    ASSERT_EQ(surface.Canvas.Font.Color(), clWindowText);
    EXPECT_EQ(surface.Canvas.Brush.Color(), clBtnFace) << "kept as the system colour";

    // The palette changes after the brush and font have their colours. Had the colours been
    // resolved on assignment, the drawing below would still show the old ones.
    SetRole(QPalette::Button, QColor(12, 34, 56));
    SetRole(QPalette::WindowText, QColor(0, 200, 0));
    surface.Canvas.FillRect(Rect(0, 0, 10, 10));
    // Cleared only after FillRect, since clearing turns the brush white and drops the button
    // colour.
    surface.Canvas.Brush.SetStyle(bsClear);
    surface.Canvas.TextOut(15, 0, u"WM");
    const raster::TPixelBuffer& s = surface.Pixels();
    // Pixels hold alpha, red, green and blue from the top byte down: 12, 34, 56 is 0C, 22, 38
    // behind an opaque FF.
    EXPECT_EQ(s.At(5, 5), 0xFF0C2238u);
    // The search starts at x 15, where the text begins, clear of the filled square that ends at x
    // 10.
    EXPECT_GT(CountColor(s, 0xFF00C800u, 15, 0, 60, 30), 0) << "text in the new window-text";
}

// A paint box standing in a panel, painted by the cycle the panel runs.
class PaintCycleTest : public ::testing::Test {
  protected:
    TPanel Panel{nullptr};
    TPaintBox Box{nullptr};
    void SetUp() override {
        Box.SetParent(&Panel);
        Box.SetBounds(0, 0, 40, 30);
        Box.SetColor(clRed);
    }
    void TearDown() override { Box.SetParent(nullptr); }
};

TEST_F(PaintCycleTest, PenCarriesOverWhileFontAndBrushAreReset) {
    // The canvas state as a paint handler finds it on entry.
    struct TSeen {
        TColor Pen = 0;
        TPoint PenPos;
        TFont Font;
        TColor Brush = 0;
        TBrushStyle Style = bsClear;
    };
    std::vector<TSeen> seen;
    Box.SetOnPaint([&](TObject*) {
        TCanvas& c = Box.Canvas;
        // Recorded before the handler changes anything, so the second entry shows what survived
        // the first paint and what was reset.
        seen.push_back({c.Pen.Color(), c.PenPos(), c.Font, c.Brush.Color(), c.Brush.Style()});
        if (seen.size() == 1) {
            c.Pen.SetColor(clBlue);
            c.MoveTo(5, 6);
            c.Font.SetSize(20);
            c.Font.SetColor(clBlue);
            c.Brush.SetColor(clBlue);
            c.FillRect(Rect(0, 0, 40, 30));
            // Leaves the brush clear and therefore white, so the second paint finds the box's
            // solid red only if both style and colour are set anew.
            c.Brush.SetStyle(bsClear);
        } else {
            // Has no MoveTo of its own: it starts at (5, 6) only if the pen position carried over.
            // The end point is not drawn, so the line covers x 5 to 8.
            c.LineTo(9, 6);
        }
    });
    vcl::PaintWhole(Box);
    const raster::TPixelBuffer& s = vcl::PaintWhole(Box);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].Pen, clBlue);
    EXPECT_EQ(seen[1].PenPos, Point(5, 6));
    EXPECT_TRUE(seen[1].Font == Box.Font()) << "the paint box's font again";
    EXPECT_EQ(seen[1].Brush, clRed) << "the paint box's colour again";
    EXPECT_EQ(seen[1].Style, bsSolid) << "made solid by that colour";
    // The surface starts as the panel's background; only the line of this paint is on it.
    for (int x = 5; x < 9; ++x)
        EXPECT_EQ(s.At(x, 6), Px(clBlue)) << "x " << x;
    // Four line pixels leave 1196 in the panel's colour, which also shows that the blue fill of
    // the first paint is gone.
    EXPECT_EQ(CountColor(s, Px(Panel.Color())), 40 * 30 - 4);
}

// The paint boxes take turns with one surface. Each paint starts from its own parent's
// background however little it draws, so nothing of the previous paint box shows through.
constexpr int kBoxWidth = 40, kBoxHeight = 30; // both paint boxes' size

struct TSecondPaintCase {
    const char* Label;
    // Called twice in the test, once in the paint box's handler and once on a separate surface, so
    // it must draw the same both times.
    std::function<void(TCanvas&)> Draw;
};

class SharedSurfaceTest : public ::testing::TestWithParam<TSecondPaintCase> {
  protected:
    static constexpr TColor kFirst = 0x563412; // the first box's picture, used nowhere else
    TPanel Panel1{nullptr}, Panel2{nullptr};
    TPaintBox Box1{nullptr}, Box2{nullptr};
    void SetUp() override {
        // The panels differ in colour, so background left over from the first panel would show up
        // as well as the first box's picture.
        Panel1.SetColor(clWhite);
        Panel2.SetColor(clBtnFace);
        Box1.SetParent(&Panel1);
        Box2.SetParent(&Panel2);
        Box1.SetBounds(0, 0, kBoxWidth, kBoxHeight);
        Box2.SetBounds(0, 0, kBoxWidth, kBoxHeight);
        // Covers the whole box, so there is no pixel where a leftover could go unnoticed.
        Box1.SetOnPaint([this](TObject*) {
            Box1.Canvas.Brush.SetColor(kFirst);
            Box1.Canvas.FillRect(Rect(0, 0, kBoxWidth, kBoxHeight));
        });
    }
    void TearDown() override {
        Box1.SetParent(nullptr);
        Box2.SetParent(nullptr);
    }
};

TEST_P(SharedSurfaceTest, TheSecondPaintShowsNothingOfTheFirst) {
    const TSecondPaintCase& c = GetParam();
    Box2.SetOnPaint([this, &c](TObject*) { c.Draw(Box2.Canvas); });
    const raster::TPixelBuffer& first = vcl::PaintWhole(Box1);
    // Has to be counted before Box2 is painted: both references lead to the same pixels, and the
    // second paint overwrites them.
    ASSERT_EQ(CountColor(first, Px(kFirst)), kBoxWidth * kBoxHeight);
    const raster::TPixelBuffer& second = vcl::PaintWhole(Box2);
    // Compares addresses, not contents. Without a shared surface the remaining checks would pass
    // without testing anything.
    ASSERT_EQ(second.Pixels, first.Pixels) << "the two paints did not share a surface";

    // The same drawing on a surface of the test's own, on the second panel's colour.
    TTestSurface own(kBoxWidth, kBoxHeight, Panel2.Color());
    // Repeats by hand what the paint cycle sets before a handler runs, the box's font and its
    // colour in the brush. The pen needs nothing, as Box2 is painted here for the first time.
    own.Canvas.Font.Assign(Box2.Font());
    own.Canvas.Brush.SetColor(Box2.Color());
    c.Draw(own.Canvas);
    const raster::TPixelBuffer& expected = own.Pixels();
    EXPECT_EQ(CountColor(second, Px(kFirst)), 0) << "pixels of the first paint box";
    // Catches what the count above cannot, such as the first panel's white or a wrong background,
    // by comparing with a picture that never shared a surface.
    const std::vector<bool> differ = Differences(second, expected);
    EXPECT_EQ(std::count(differ.begin(), differ.end(), true), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Draws, SharedSurfaceTest,
    ::testing::Values(TSecondPaintCase{"Nothing", [](TCanvas&) {}},
                      TSecondPaintCase{"AFillFromTheOrigin",
                                       [](TCanvas& c) {
                                           c.Brush.SetColor(clRed);
                                           c.FillRect(Rect(0, 0, 20, 15));
                                       }},
                      TSecondPaintCase{"AFillShortOfTheLastColumn",
                                       [](TCanvas& c) {
                                           c.Brush.SetColor(clRed);
                                           // Leaves only column x 39 uncovered, so a background
                                           // left out because the fill seems to cover the box
                                           // would show there. The rows for the last row and the
                                           // first column do the same at y 29 and x 0.
                                           c.FillRect(Rect(0, 0, kBoxWidth - 1, kBoxHeight));
                                       }},
                      TSecondPaintCase{"AFillShortOfTheLastRow",
                                       [](TCanvas& c) {
                                           c.Brush.SetColor(clRed);
                                           c.FillRect(Rect(0, 0, kBoxWidth, kBoxHeight - 1));
                                       }},
                      TSecondPaintCase{"AFillShortOfTheFirstColumn",
                                       [](TCanvas& c) {
                                           c.Brush.SetColor(clRed);
                                           c.FillRect(Rect(1, 0, kBoxWidth, kBoxHeight));
                                       }},
                      TSecondPaintCase{"AFillPastEveryEdge",
                                       [](TCanvas& c) {
                                           c.Brush.SetColor(clRed);
                                           // Reaches five pixels beyond the box on all sides, so
                                           // the fill must be clipped and still cover the box
                                           // completely.
                                           c.FillRect(Rect(-5, -5, kBoxWidth + 5, kBoxHeight + 5));
                                       }},
                      TSecondPaintCase{"ALine",
                                       [](TCanvas& c) {
                                           c.MoveTo(3, 4);
                                           c.LineTo(30, 20);
                                       }},
                      TSecondPaintCase{"AClearOutline",
                                       [](TCanvas& c) {
                                           c.Brush.SetStyle(bsClear);
                                           // Only the outline is drawn; the inside has to show the
                                           // second panel's background.
                                           c.Rectangle(2, 2, 30, 20);
                                       }},
                      TSecondPaintCase{"AnEllipse", [](TCanvas& c) { c.Ellipse(5, 5, 35, 25); }},
                      TSecondPaintCase{"APolygon",
                                       [](TCanvas& c) {
                                           c.Polygon({Point(20, 2), Point(38, 28), Point(2, 28)});
                                       }},
                      TSecondPaintCase{"Text",
                                       [](TCanvas& c) {
                                           c.Brush.SetStyle(bsClear);
                                           c.TextOut(2, 2, u"Ag");
                                       }}),
    TRowNames());

} // namespace

// The tank surface on real pixels: outline, fill, scale, labels and read-out.
//
// Every surface is compared pixel for pixel with a reference drawn here from the expected
// geometry: shapes as plain filled rectangles, text through the same text renderer. Apart
// from glyph shapes, text is also checked by its cell, measured here with the same font:
// inside a cell the pixels are the shape colour underneath or that colour darkened by black
// ink; outside every cell no pixel differs from the shapes.
#include "Fixture.h"
#include "Pixels.h"
#include "TestNames.h"

#include "platform/WholePaint.h"
#include <algorithm>
#include <array>
#include <ostream>
#include <string>
#include <vector>

using namespace vcl;
using namespace testing_support;

namespace {

using testing_support::PrintTo;
using testing_support::TRowNames;

using TTicks = std::array<std::int32_t, 11>;

const TTicks kTicks96 = {233, 212, 190, 169, 148, 127, 105, 84, 63, 41, 20};
const TTicks kTicks120 = {291, 264, 238, 211, 185, 158, 131, 105, 78, 52, 25};
const TTicks kTicks144 = {350, 318, 286, 254, 222, 190, 158, 126, 94, 62, 30};
const TTicks kTicks192 = {466, 423, 381, 338, 296, 253, 210, 168, 125, 83, 40};

// What the surface should show, in the terms a reader of the picture would use.
struct TTankPicture {
    TRect Outline;           // the box whose 1-pixel frame is black (corners already in order)
    TRect Blue;              // the blue area, half-open; empty when no fill shows
    TTicks TickRows;         // rows of the eleven ticks, from 0 L up to 800 L
    std::int32_t TickX;      // first column of each tick
    std::int32_t TickLength; // 10 pixels at 96 DPI
    std::int32_t LabelX;
    std::int32_t LabelRise; // label top above its tick
    TPoint ReadoutAt;
    std::int32_t ReadoutLevel;
};

bool OnFrame(const TRect& r, std::int32_t x, std::int32_t y) {
    return Inside(r, x, y) && (x == r.Left || x == r.Right - 1 || y == r.Top || y == r.Bottom - 1);
}

TColor ShapeColor(const TTankPicture& p, std::int32_t x, std::int32_t y) {
    for (std::int32_t row : p.TickRows) {
        if (y == row && x >= p.TickX && x < p.TickX + p.TickLength)
            return clBlack;
    }
    if (Inside(p.Blue, x, y))
        return clBlue;
    return OnFrame(p.Outline, x, y) ? clBlack : clWhite;
}

// Black ink blended over a pure colour keeps its zero channels at zero and its full channels
// equal to one another.
bool InkOver(raster::TPixel pixel, raster::TPixel under) {
    int full = -1;
    for (int shift : {0, 8, 16}) {
        const int p = static_cast<int>((pixel >> shift) & 0xFF);
        if (((under >> shift) & 0xFF) == 0) {
            if (p != 0)
                return false;
        } else if (full < 0) {
            full = p;
        } else if (p != full) {
            return false;
        }
    }
    return true;
}

String ReadoutText(std::int32_t level) {
    return u"Livello del serbatoio: " + IntToStr(level) + u" L";
}

class TankDrawingTest : public TForm1Fixture {
  protected:
    TForm1* Form = nullptr;

    void Create(int dpi) { Form = &CreateForm(dpi); }
    void TearDown() override {
        if (Form != nullptr && HasFailure())
            SavePng(vcl::WholePaintOf(*Form->PaintBox2), CurrentTestName());
        TForm1Fixture::TearDown();
    }

    const raster::TPixelBuffer& PaintAt(std::int32_t level) {
        TForm1Access::SetTankLevel(*Form, level);
        return vcl::PaintWhole(*Form->PaintBox2);
    }

    // The text cell of text at (x, y) in the paint box's face at points.
    TRect Cell(std::int32_t x, std::int32_t y, const String& text, std::int32_t points) const {
        TCanvas probe;
        probe.Font.Assign(Form->PaintBox2->Font());
        probe.Font.SetSize(points);
        return Rect(x, y, x + probe.TextWidth(text), y + probe.TextHeight(text));
    }

    // The picture drawn independently: shapes as plain filled rectangles in paint order, text
    // by the same renderer in black with a clear brush at 10 and 12 points.
    std::vector<raster::TPixel> Reference(const TTankPicture& p, int width, int height) const {
        TTestSurface own(width, height, clWhite);
        TCanvas& c = own.Canvas;
        const auto fill = [&c](TColor color, std::int32_t l, std::int32_t t, std::int32_t r,
                               std::int32_t b) {
            c.Brush.SetColor(color);
            c.FillRect(Rect(l, t, r, b));
        };
        const TRect& o = p.Outline;
        fill(clWhite, 0, 0, width, height);
        fill(clBlack, o.Left, o.Top, o.Right, o.Top + 1);
        fill(clBlack, o.Left, o.Bottom - 1, o.Right, o.Bottom);
        fill(clBlack, o.Left, o.Top, o.Left + 1, o.Bottom);
        fill(clBlack, o.Right - 1, o.Top, o.Right, o.Bottom);
        fill(clBlue, p.Blue.Left, p.Blue.Top, p.Blue.Right, p.Blue.Bottom);
        for (std::int32_t row : p.TickRows)
            fill(clBlack, p.TickX, row, p.TickX + p.TickLength, row + 1);
        c.Font.Assign(Form->PaintBox2->Font());
        c.Font.SetColor(clBlack);
        c.Brush.SetStyle(bsClear);
        c.Font.SetSize(10);
        for (int i = 0; i <= 10; ++i)
            c.TextOut(p.LabelX, p.TickRows[i] - p.LabelRise, IntToStr(i * 80) + u" L");
        c.Font.SetSize(12);
        c.TextOut(p.ReadoutAt.X, p.ReadoutAt.Y, ReadoutText(p.ReadoutLevel));
        return Copy(own.Pixels());
    }

    void ExpectPicture(const raster::TPixelBuffer& s, const TTankPicture& p) {
        // Pixel for pixel what the reference shows: shapes, and text at its size and colour.
        const std::vector<raster::TPixel> reference = Reference(p, s.Width, s.Height);
        int referenceMisses = 0;
        for (int y = 0; y < s.Height; ++y) {
            for (int x = 0; x < s.Width; ++x) {
                const raster::TPixel want = reference[static_cast<std::size_t>(y) * s.Width + x];
                if (PixelAt(s, x, y) != want && ++referenceMisses <= 5)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex
                                  << PixelAt(s, x, y) << ", the reference has " << want;
            }
        }
        EXPECT_EQ(referenceMisses, 0);

        // And, independently of glyph shapes, text stays within its cells.
        std::vector<TRect> cells;
        for (int i = 0; i <= 10; ++i)
            cells.push_back(
                Cell(p.LabelX, p.TickRows[i] - p.LabelRise, IntToStr(i * 80) + u" L", 10));
        cells.push_back(Cell(p.ReadoutAt.X, p.ReadoutAt.Y, ReadoutText(p.ReadoutLevel), 12));

        int shapeMisses = 0;
        int inkMisses = 0;
        std::vector<int> inkInCell(cells.size(), 0);
        for (int y = 0; y < s.Height; ++y) {
            for (int x = 0; x < s.Width; ++x) {
                const raster::TPixel want = Px(ShapeColor(p, x, y));
                const raster::TPixel got = PixelAt(s, x, y);
                bool inCell = false;
                for (std::size_t c = 0; c < cells.size(); ++c) {
                    if (Inside(cells[c], x, y)) {
                        inCell = true;
                        inkInCell[c] += got != want ? 1 : 0;
                    }
                }
                if (!inCell && got != want && ++shapeMisses <= 5)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << got
                                  << ", expected " << want;
                if (inCell && !InkOver(got, want) && ++inkMisses <= 5)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") in a text cell is "
                                  << std::hex << got << ", not ink over " << want;
            }
        }
        EXPECT_EQ(shapeMisses, 0);
        EXPECT_EQ(inkMisses, 0);
        // Each text leaves visible ink in its own cell (cells cut by the surface edge too).
        for (std::size_t c = 0; c < cells.size(); ++c)
            EXPECT_GE(inkInCell[c], 10)
                << "text cell " << c << " at (" << cells[c].Left << ", " << cells[c].Top << ")";
    }
};

// ---------------------------------------------------------------------------------------------

struct TPictureCase {
    const char* Label;
    int Dpi;
    std::int32_t Width, Height; // 0: the size the layout gives at Dpi
    std::int32_t Stored;        // the level in the field before the paint
    std::int32_t Level;         // the level after it, as the read-out shows it
    TTankPicture Picture;
};

// The surface at each density, and what it shows: the margins, the ticks and the labels'
// offsets grow with the density, from 96 DPI's 50 and 20, 5 to 15, 20 and 7.
struct TDensity {
    TPoint Size;
    TRect Outline;
    TTicks Ticks;
    std::int32_t TickX, TickLength, LabelX, LabelRise;
    TPoint ReadoutAt;
};
const TDensity k96 = {{381, 253}, Rect(50, 20, 331, 233), kTicks96, 336, 10, 351, 7, {50, 0}};
const TDensity k120 = {{476, 316}, Rect(63, 25, 413, 291), kTicks120, 419, 13, 438, 9, {63, 0}};
const TDensity k144 = {{572, 380}, Rect(75, 30, 497, 350), kTicks144, 505, 15, 527, 11, {75, 0}};
const TDensity k192 = {{762, 506}, Rect(100, 40, 662, 466), kTicks192, 672, 20, 702, 14, {100, 0}};
const TRect kNoBlue = Rect(0, 0, 0, 0);

TTankPicture Picture(const TDensity& d, TRect blue, std::int32_t level) {
    return {d.Outline, blue,        d.Ticks,     d.TickX, d.TickLength,
            d.LabelX,  d.LabelRise, d.ReadoutAt, level};
}

// clang-format off
const TPictureCase kPictures[] = {
    {"Empty96",  96, 0, 0,   0,   0, Picture(k96, kNoBlue, 0)},
    {"Half96",   96, 0, 0, 400, 400, Picture(k96, Rect(50, 127, 331, 233), 400)},
    {"Full96",   96, 0, 0, 800, 800, Picture(k96, Rect(50, 20, 331, 233), 800)},
    {"Half120", 120, 0, 0, 400, 400, Picture(k120, Rect(63, 158, 413, 291), 400)},
    {"Empty144", 144, 0, 0,   0,   0, Picture(k144, kNoBlue, 0)},
    {"Half144",  144, 0, 0, 400, 400, Picture(k144, Rect(75, 190, 497, 350), 400)},
    {"Full144",  144, 0, 0, 800, 800, Picture(k144, Rect(75, 30, 497, 350), 800)},
    {"Half192", 192, 0, 0, 400, 400, Picture(k192, Rect(100, 253, 662, 466), 400)},
    // Out-of-range levels are drawn clamped and stored back clamped.
    {"BelowEmpty",   96, 0, 0, -5,        0,   Picture(k96, kNoBlue, 0)},
    {"AboveFull",    96, 0, 0, 1234,      800, Picture(k96, Rect(50, 20, 331, 233), 800)},
    {"LowestInt",    96, 0, 0, INT32_MIN, 0,   Picture(k96, kNoBlue, 0)},
    {"HighestInt",   96, 0, 0, INT32_MAX, 800, Picture(k96, Rect(50, 20, 331, 233), 800)},
    // Too low for the margins: the tank's box comes out upside down (top 20, bottom 10). Its
    // frame is drawn as the same box with the corners in order; the fill, 5 pixels high
    // downward, is inverted and fills nothing; the ticks climb from row 10 to row 20.
    {"Low381x30",    96, 381, 30, 400, 400, {Rect(50, 10, 331, 20), kNoBlue,
                      {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}, 336, 10, 351, 7, {50, 0}, 400}},
    // Too narrow: right edge 30 left of the left edge 50; the ticks fall inside the frame.
    {"Narrow80x253", 96, 80, 253, 400, 400, {Rect(30, 20, 50, 233), kNoBlue,
                      kTicks96, 35, 10, 50, 7, {50, 0}, 400}},
};
// clang-format on

class TankPictureTest : public TankDrawingTest,
                        public ::testing::WithParamInterface<TPictureCase> {};

TEST_P(TankPictureTest, SurfaceShowsTheTank) {
    const TPictureCase& c = GetParam();
    Create(c.Dpi);
    TPaintBox& box = *Form->PaintBox2;
    // The margins are equal on opposite sides, so the outline gives the layout's size.
    const TRect& o = c.Picture.Outline;
    TPoint size = Point(o.Left + o.Right, o.Top + o.Bottom);
    if (c.Width != 0) {
        box.SetBounds(box.Left(), box.Top(), c.Width, c.Height);
        size = Point(c.Width, c.Height);
    }
    const raster::TPixelBuffer& s = PaintAt(c.Stored);
    ASSERT_EQ(s.Width, size.X);
    ASSERT_EQ(s.Height, size.Y);
    ExpectPicture(s, c.Picture);
    EXPECT_EQ(Form->TankLevel(), c.Level);
    EXPECT_TRUE(Report.Shown.empty());
}

INSTANTIATE_TEST_SUITE_P(Tank, TankPictureTest, ::testing::ValuesIn(kPictures), TRowNames());

// ---------------------------------------------------------------------------------------------

struct TDensityCase {
    const char* Label;
    int Dpi;
    TDensity Density;
};

// The densities the layout is opened at, for every table that runs at each of them.
const TDensityCase kDensities[] = {
    {"At96", 96, k96}, {"At120", 120, k120}, {"At144", 144, k144}, {"At192", 192, k192}};

class TankFillTopTest : public TankDrawingTest,
                        public ::testing::WithParamInterface<TDensityCase> {};

// At 80 x i litres the fill's top row is the row of tick i.
TEST_P(TankFillTopTest, FillTopMeetsTheTickOfTheSameLitres) {
    const TDensity& d = GetParam().Density;
    Create(GetParam().Dpi);
    for (int i = 0; i <= 10; ++i) {
        SCOPED_TRACE(::testing::Message() << "tick " << i);
        const TRect blue =
            i == 0 ? kNoBlue : Rect(d.Outline.Left, d.Ticks[i], d.Outline.Right, d.Outline.Bottom);
        ExpectPicture(PaintAt(i * 80), Picture(d, blue, i * 80));
    }
}

INSTANTIATE_TEST_SUITE_P(Tank, TankFillTopTest, ::testing::ValuesIn(kDensities), TRowNames());

// The rightmost and lowest columns and rows that text inks, drawn alone with its cell at 0, 0.
TPoint InkExtent(const TFont& font, std::int32_t points, const String& text) {
    TTestSurface own(600, 100, clWhite);
    own.Canvas.Font.Assign(font);
    own.Canvas.Font.SetSize(points);
    own.Canvas.Brush.SetStyle(bsClear);
    own.Canvas.TextOut(0, 0, text);
    const raster::TPixelBuffer& s = own.Pixels();
    TPoint far = Point(-1, -1);
    for (int y = 0; y < s.Height; ++y) {
        for (int x = 0; x < s.Width; ++x) {
            if (s.At(x, y) != Px(clWhite))
                far = Point(std::max(far.X, x), std::max(far.Y, y));
        }
    }
    return far;
}

class TankReadableTest : public TankDrawingTest,
                         public ::testing::WithParamInterface<TDensityCase> {};

// Offsets that grow with the density keep the texts clear: every label's number is
// whole on the surface and the read-out's glyphs end above the tank's top edge.
TEST_P(TankReadableTest, LabelNumbersAndReadOutStayClear) {
    const TDensity& d = GetParam().Density;
    Create(GetParam().Dpi);
    // The surface shows the picture whose places are checked below.
    ExpectPicture(PaintAt(0), Picture(d, kNoBlue, 0));
    const TFont& font = Form->PaintBox2->Font();
    for (int i = 0; i <= 10; ++i) {
        const TPoint digits = InkExtent(font, 10, IntToStr(i * 80));
        EXPECT_LT(d.LabelX + digits.X, d.Size.X) << "the number of label " << i << " is cut";
    }
    TCanvas probe;
    probe.Font.Assign(font);
    probe.Font.SetSize(10);
    EXPECT_LT(d.LabelX + probe.TextWidth(u"800 "), d.Size.X) << "the unit starts on the surface";
    for (const std::int32_t level : {0, 400, 800}) {
        const TPoint readout = InkExtent(font, 12, ReadoutText(level));
        EXPECT_LT(d.ReadoutAt.Y + readout.Y, d.Outline.Top) << "the read-out at " << level;
    }
}

INSTANTIATE_TEST_SUITE_P(Tank, TankReadableTest, ::testing::ValuesIn(kDensities), TRowNames());

// ---------------------------------------------------------------------------------------------

struct TNoAreaCase {
    const char* Label;
    std::int32_t Width, Height;
};

class TankNoAreaTest : public TankDrawingTest, public ::testing::WithParamInterface<TNoAreaCase> {};

TEST_P(TankNoAreaTest, DrawsNothingAndLeavesTheLevel) {
    const TNoAreaCase& c = GetParam();
    Create(96);
    TPaintBox& box = *Form->PaintBox2;
    box.SetBounds(box.Left(), box.Top(), c.Width, c.Height);
    // Leftovers of an earlier paint that any drawing step would overwrite.
    box.Canvas.Pen.SetColor(clRed);
    box.Canvas.MoveTo(7, 9);
    PaintAt(1234);
    EXPECT_EQ(Form->TankLevel(), 1234);
    EXPECT_EQ(box.Canvas.Pen.Color(), clRed);
    EXPECT_EQ(box.Canvas.PenPos(), Point(7, 9));
    EXPECT_EQ(box.Canvas.Brush.Color(), box.Color());
    EXPECT_EQ(box.Canvas.Brush.Style(), bsSolid);
    EXPECT_EQ(box.Canvas.Font, box.Font());
    EXPECT_TRUE(Report.Shown.empty());
}

INSTANTIATE_TEST_SUITE_P(Tank, TankNoAreaTest,
                         ::testing::Values(TNoAreaCase{"ZeroWidth", 0, 253},
                                           TNoAreaCase{"ZeroHeight", 381, 0},
                                           TNoAreaCase{"NegativeWidth", -5, 253},
                                           TNoAreaCase{"NegativeHeight", 381, -1}),
                         TRowNames());

// ---------------------------------------------------------------------------------------------

// The paint cycle hands every paint the paint box's own font; whatever one paint leaves in
// the canvas (12-point font, clear brush, pen colour) must not change the next picture.
TEST_F(TankDrawingTest, EachPaintStartsFromThePaintBoxFont) {
    Create(96);
    TPaintBox& box = *Form->PaintBox2;
    std::vector<TFont> fontsOnEntry;
    box.SetOnPaint([this, &fontsOnEntry](TObject* sender) {
        fontsOnEntry.push_back(Form->PaintBox2->Canvas.Font);
        Form->PaintBox2Paint(sender);
    });
    box.Canvas.Pen.SetColor(clRed);
    TForm1Access::SetTankLevel(*Form, 400);
    const raster::TPixelBuffer& first = vcl::PaintWhole(box);
    const std::vector<raster::TPixel> firstPixels(first.Pixels,
                                                  first.Pixels + first.Width * first.Height);
    EXPECT_EQ(CountColor(first, Px(clRed)), 0);
    EXPECT_EQ(box.Canvas.Font.Height(), -16) << "the read-out's 12 points at 96 DPI";

    const raster::TPixelBuffer& second = vcl::PaintWhole(box);
    ASSERT_EQ(fontsOnEntry.size(), 2u);
    EXPECT_EQ(fontsOnEntry[0], box.Font());
    EXPECT_EQ(fontsOnEntry[1], box.Font());
    EXPECT_EQ(box.Font().Height(), -12);
    const std::vector<raster::TPixel> secondPixels(second.Pixels,
                                                   second.Pixels + second.Width * second.Height);
    EXPECT_TRUE(firstPixels == secondPixels);
}

// The tank writes all its texts in black: the window's text colour, which the paint box's font
// brings in, changes nothing on it.
TEST_F(TankDrawingTest, TextsStayBlackWhateverTheWindowTextColour) {
    Create(96);
    const std::vector<raster::TPixel> usual = Copy(PaintAt(400));
    const TWindowTextColor windowText(0x00FF00);
    ASSERT_NE(Px(clWindowText), Px(clBlack));
    EXPECT_TRUE(Copy(PaintAt(400)) == usual);
}

} // namespace

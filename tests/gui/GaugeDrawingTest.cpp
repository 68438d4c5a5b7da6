// The dial as it is painted: geometry, needle, scale, labels, read-out, title and failures.
#include "CountingRenderer.h"
#include "Fixture.h"
#include "Pixels.h"
#include "TestNames.h"

#include "platform/WholePaint.h"
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace vcl;
using namespace testing_support;

namespace {

using testing_support::PrintTo;
using testing_support::TRowNames;

const raster::TPixel White = Px(clWhite);
const raster::TPixel Black = Px(clBlack);
const raster::TPixel Red = Px(clRed);

// What a dial that fails after its circle shows: a white area with the black outline of
// the circle box, and nothing else.
class TCircleOnly : public TTestSurface {
  public:
    const raster::TPixelBuffer& Buffer;
    TCircleOnly(int width, int height, TRect box)
        : TTestSurface(width, height, clBtnFace), Buffer(Draw(width, height, box)) {}

  private:
    const raster::TPixelBuffer& Draw(int width, int height, TRect box) {
        Canvas.Brush.SetColor(clWhite);
        Canvas.FillRect(Rect(0, 0, width, height));
        Canvas.Pen.SetColor(clBlack);
        Canvas.Brush.SetStyle(bsClear);
        Canvas.Ellipse(box.Left, box.Top, box.Right, box.Bottom);
        return Pixels();
    }
};

bool SamePixels(const raster::TPixelBuffer& a, const raster::TPixelBuffer& b) {
    if (a.Width != b.Width || a.Height != b.Height)
        return false;
    const std::vector<bool> differ = Differences(a, b);
    return std::none_of(differ.begin(), differ.end(), [](bool d) { return d; });
}

using TInk = std::function<bool(int x, int y)>;

// Text drawn with its cell at cell: ink inside the cell, none in the one-pixel ring around it
// except where the cells of other texts overlap that ring.
void ExpectTextCell(const raster::TPixelBuffer& surface, const TRect& cell, const TInk& ink,
                    const std::vector<TRect>& others = {}) {
    int inside = 0;
    int ring = 0;
    for (int y = cell.Top - 1; y <= cell.Bottom; ++y) {
        for (int x = cell.Left - 1; x <= cell.Right; ++x) {
            if (x < 0 || y < 0 || x >= surface.Width || y >= surface.Height || !ink(x, y))
                continue;
            if (Inside(cell, x, y))
                ++inside;
            else if (std::none_of(others.begin(), others.end(),
                                  [x, y](const TRect& r) { return Inside(r, x, y); }))
                ++ring;
        }
    }
    EXPECT_GT(inside, 0) << "no text in the cell (" << cell.Left << ", " << cell.Top << ", "
                         << cell.Right << ", " << cell.Bottom << ")";
    EXPECT_EQ(ring, 0) << "text outside the cell (" << cell.Left << ", " << cell.Top << ", "
                       << cell.Right << ", " << cell.Bottom << ")";
}

// Smoothed glyph edges that the plain circle does not have there: not the background, not
// the red needle, not the black lines of circle and ticks, which may cross a text cell.
TInk GlyphShade(const raster::TPixelBuffer& surface, const raster::TPixelBuffer& circle) {
    return [&surface, &circle](int x, int y) {
        const raster::TPixel p = surface.At(x, y);
        return p != circle.At(x, y) && p != White && p != Black && p != Red;
    };
}

// r * cos(deg) or r * sin(deg) rounded, worked out in extended precision; a value this
// close to a half would be decided by the dial's own rounding, so it is not used here.
int RoundedOffset(double r, double deg, bool sine) {
    constexpr long double pi = 3.141592653589793238462643383279502884L;
    const long double rad = static_cast<long double>(deg) * pi / 180.0L;
    const long double v = static_cast<long double>(r) * (sine ? std::sin(rad) : std::cos(rad));
    EXPECT_GT(std::fabs(v - std::floor(v) - 0.5L), 1e-6L) << r << " at " << deg << " degrees";
    return static_cast<int>(std::lround(v));
}

TPoint OnRay(TPoint centre, double r, double deg) {
    return Point(centre.X + RoundedOffset(r, deg, false), centre.Y + RoundedOffset(r, deg, true));
}

class GaugeDrawingTest : public TForm1Fixture {
  protected:
    TForm1* Form = nullptr;

    void Create(int dpi = 96) { Form = &CreateForm(dpi); }
    void SetScale(std::int32_t min, std::int32_t max, std::int32_t value) {
        Form->SetMinValue(min);
        Form->SetMaxValue(max);
        Form->SetCurrentValue(value);
    }
    const raster::TPixelBuffer& Paint() { return vcl::PaintWhole(*Form->PaintBox1); }
    // Text cell extent in the dial's font at a point size, measured apart from the dial.
    TPoint Extent(std::int32_t points, const String& text) const {
        TCanvas canvas;
        canvas.Font.Assign(Form->PaintBox1->Font());
        canvas.Font.SetSize(points);
        return Point(canvas.TextWidth(text), canvas.TextHeight(text));
    }
    // The cell of text centred on a point, as labels are placed.
    TRect CentredCell(std::int32_t points, const String& text, TPoint at) const {
        const TPoint e = Extent(points, text);
        const TPoint topLeft = Point(at.X - e.X / 2, at.Y - e.Y / 2);
        return Rect(topLeft.X, topLeft.Y, topLeft.X + e.X, topLeft.Y + e.Y);
    }
    // The cell of text centred on column x with its top at y.
    TRect TopCentredCell(std::int32_t points, const String& text, int x, int y) const {
        const TPoint e = Extent(points, text);
        return Rect(x - e.X / 2, y, x - e.X / 2 + e.X, y + e.Y);
    }
    // The last painted dial is written out when a test fails, or always with
    // VELOMETRA_SAVE_PNG set, to look at.
    void TearDown() override {
        if (Form != nullptr && (HasFailure() || std::getenv("VELOMETRA_SAVE_PNG") != nullptr))
            SavePng(vcl::WholePaintOf(*Form->PaintBox1), CurrentTestName());
        TForm1Fixture::TearDown();
    }
};

// The layout's surface at 96 DPI: 193 x 253, centre (96, 126), Radius 76.
class LayoutDialTest : public GaugeDrawingTest {
  protected:
    void SetUp() override {
        GaugeDrawingTest::SetUp();
        Create();
        ASSERT_EQ(Form->PaintBox1->Width(), 193);
        ASSERT_EQ(Form->PaintBox1->Height(), 253);
    }
    TCircleOnly Circle() const { return TCircleOnly(193, 253, Rect(20, 50, 172, 202)); }
};

TEST_F(LayoutDialTest, CircleFillsItsBoxOnAWhiteArea) {
    // No scale (max below min), so nothing but the circle reaches the box's edges.
    SetScale(1, 0, 0);
    const raster::TPixelBuffer& s = Paint();
    // The whole area is white first; the panel's colour is left only in the title's smoothing.
    EXPECT_EQ(CountColor(s, Px(clBtnFace), 0, 40, 193, 253), 0);
    const TCircleOnly circle = Circle();
    // The outline touches columns 20 and 171 and rows 50 and 201, and goes no further.
    EXPECT_GT(CountColor(s, Black, 20, 50, 21, 202), 0);
    EXPECT_GT(CountColor(s, Black, 171, 50, 172, 202), 0);
    EXPECT_GT(CountColor(s, Black, 20, 50, 172, 51), 0);
    EXPECT_GT(CountColor(s, Black, 20, 201, 172, 202), 0);
    EXPECT_EQ(CountColor(s, Black, 0, 40, 20, 253), 0);
    EXPECT_EQ(CountColor(s, Black, 172, 40, 193, 253), 0);
    EXPECT_EQ(CountColor(s, Black, 0, 40, 193, 50), 0);
    EXPECT_EQ(CountColor(s, Black, 0, 202, 193, 253), 0);
    // Along the middle row the outline is all there is: the inside stays white.
    for (int x = 0; x < 193; ++x) {
        if (x < 85 || x > 100) { // the needle, at 150 degrees, crosses this row near the centre
            EXPECT_EQ(s.At(x, 126), circle.Buffer.At(x, 126)) << "x " << x;
        }
    }
}

struct TNeedleCase {
    const char* Label;
    std::int32_t Value;
    TPoint Tip, Base1, Base2;
    TPoint Beyond; // one pixel past the tip along the needle
};

class NeedleTest : public LayoutDialTest, public ::testing::WithParamInterface<TNeedleCase> {};

TEST_P(NeedleTest, TipAndBaseCornersAreRed) {
    const TNeedleCase& c = GetParam();
    SetScale(0, 100, c.Value);
    const raster::TPixelBuffer& s = Paint();
    EXPECT_EQ(s.At(c.Tip.X, c.Tip.Y), Red) << "tip";
    EXPECT_EQ(s.At(c.Base1.X, c.Base1.Y), Red) << "base corner 1";
    EXPECT_EQ(s.At(c.Base2.X, c.Base2.Y), Red) << "base corner 2";
    EXPECT_EQ(s.At(96, 126), Red) << "the base lies across the centre";
    EXPECT_NE(s.At(c.Beyond.X, c.Beyond.Y), Red) << "past the tip";
}

// The needle at 0 is a row of the density table below.
INSTANTIATE_TEST_SUITE_P(
    Values, NeedleTest,
    ::testing::Values(
        TNeedleCase{"HalfWayRight", 50, {172, 126}, {96, 122}, {96, 130}, {173, 126}},
        TNeedleCase{"AtTheMaximumLowerLeft", 100, {30, 164}, {98, 129}, {94, 123}, {29, 165}},
        // Past the end of the scale the needle points into the gap, straight left at 180.
        TNeedleCase{"PastTheMaximumIntoTheGap", 110, {20, 126}, {96, 130}, {96, 122}, {19, 126}}),
    TRowNames());

TEST_F(LayoutDialTest, LongAndShortTicksAlongTheTop) {
    SetScale(0, 100, 35);
    const raster::TPixelBuffer& s = Paint();
    // Tick 20 is a vertical line from row 65 up to the circle at row 50.
    for (int y = 51; y <= 65; ++y)
        EXPECT_EQ(s.At(96, y), Black) << "row " << y;
    EXPECT_EQ(s.At(96, 66), White);
    // Tick 1 is short: nothing of it between its inner end and where a long one would start.
    EXPECT_EQ(s.At(36, 87), Black);
    EXPECT_EQ(s.At(38, 88), White);
    EXPECT_EQ(s.At(38, 89), White) << "on the path of a long tick 1";
}

TEST_F(LayoutDialTest, ReadOutAndTitleAreCentredOverTheirTops) {
    SetScale(0, 100, 35);
    const raster::TPixelBuffer& s = Paint();
    const TCircleOnly circle = Circle();
    // The scale wrote labels, so the read-out has no box behind it.
    const TRect reading = TopCentredCell(12, u"35", 96, 172);
    ExpectTextCell(s, reading, GlyphShade(s, circle.Buffer));
    EXPECT_EQ(CountColor(s, Red, reading.Left, reading.Top, reading.Right, reading.Bottom), 0);
    EXPECT_EQ(s.At(reading.Left, reading.Top), White);

    const TRect title = TopCentredCell(10, u"Simulazione Contagiri", 96, 15);
    ExpectTextCell(s, title, GlyphShade(s, circle.Buffer));
    EXPECT_GT(CountColor(s, Black, title.Left, title.Top, title.Right, title.Bottom), 0)
        << "the title is black";
}

// The dial's distances grow with the window's density as its fonts do; at 96 DPI they are
// the design's own pixels.
struct TTickPoints {
    std::int32_t I;
    TPoint Inner, Outer, LabelPoint; // label point: the centre of a long tick's label
};

struct TDensityCase {
    const char* Label;
    int CreatedAt; // the DPI the window opened at; it moved to Dpi before the paint
    int Dpi;
    TPoint Size, Centre;
    std::int32_t Radius;
    TRect CircleBox;
    TPoint Tip, Base1, Base2; // at value 0
    std::array<TTickPoints, 6> Ticks;
    TPoint LongTickOne; // where tick 1 would start if it were long: white
    std::int32_t ReadoutTop, TitleTop;
};

// clang-format off
const TDensityCase kAt144 =
    {"At144", 144, 144, {290, 380}, {145, 190}, 115, Rect(30, 75, 260, 305),
     {45, 132}, {141, 196}, {149, 184},
     {{{0, {65, 144}, {45, 133}, {32, 125}}, {1, {55, 132}, {49, 127}, {}},
       {20, {145, 98}, {145, 75}, {145, 60}}, {50, {237, 190}, {260, 190}, {275, 190}},
       {80, {145, 282}, {145, 305}, {145, 320}}, {100, {65, 236}, {45, 247}, {32, 255}}}},
     {68, 140}, 260, 22};
// clang-format on

// A row's geometry for a window that opened at another DPI and moved to the row's.
TDensityCase OpenedAt(TDensityCase row, const char* label, int createdAt) {
    row.Label = label;
    row.CreatedAt = createdAt;
    return row;
}

// clang-format off
const TDensityCase kDensities[] = {
    {"At96", 96, 96, {193, 253}, {96, 126}, 76, Rect(20, 50, 172, 202),
     {30, 88}, {94, 129}, {98, 123},
     {{{0, {43, 96}, {30, 88}, {22, 83}}, {1, {36, 87}, {32, 85}, {}},
       {20, {96, 65}, {96, 50}, {96, 40}}, {50, {157, 126}, {172, 126}, {182, 126}},
       {80, {96, 187}, {96, 202}, {96, 212}}, {100, {43, 156}, {30, 164}, {22, 169}}}},
     {45, 93}, 172, 15},
    {"At120", 120, 120, {241, 316}, {120, 158}, 95, Rect(25, 63, 215, 253),
     {38, 110}, {117, 162}, {123, 154},
     {{{0, {54, 120}, {38, 111}, {26, 104}}, {1, {45, 110}, {40, 106}, {}},
       {20, {120, 82}, {120, 63}, {120, 50}}, {50, {196, 158}, {215, 158}, {228, 158}},
       {80, {120, 234}, {120, 253}, {120, 266}}, {100, {54, 196}, {38, 205}, {26, 212}}}},
     {56, 117}, 215, 19},
    kAt144,
    // Opened at 96 DPI and painted there, then moved to 144: the next paint takes the
    // scaled distances, while the fonts keep the start-up screen's sizes.
    OpenedAt(kAt144, "At144AfterAChangeFrom96", 96),
    {"At192", 192, 192, {386, 506}, {193, 253}, 153, Rect(40, 100, 346, 406),
     {60, 176}, {188, 261}, {198, 245},
     {{{0, {86, 192}, {60, 177}, {43, 167}}, {1, {73, 175}, {65, 170}, {}},
       {20, {193, 130}, {193, 100}, {193, 80}}, {50, {316, 253}, {346, 253}, {366, 253}},
       {80, {193, 376}, {193, 406}, {193, 426}}, {100, {86, 314}, {60, 329}, {43, 339}}}},
     {90, 186}, 346, 30},
};
// clang-format on

class DensityTest : public GaugeDrawingTest, public ::testing::WithParamInterface<TDensityCase> {
  protected:
    // The pixels a text's glyphs touch when drawn with its cell at at: drawn over white in
    // two colours far apart in every channel, as the dial is, so both see the same ink.
    void AddInk(std::vector<bool>& mask, std::int32_t points, const String& text, TPoint at) const {
        const TDensityCase& c = GetParam();
        const auto draw = [&](TColor color, TTestSurface& own) -> const raster::TPixelBuffer& {
            own.Canvas.Brush.SetColor(clWhite);
            own.Canvas.FillRect(Rect(0, 0, c.Size.X, c.Size.Y));
            own.Canvas.Font.Assign(Form->PaintBox1->Font());
            own.Canvas.Font.SetSize(points);
            own.Canvas.Font.SetColor(color);
            own.Canvas.Brush.SetStyle(bsClear);
            own.Canvas.TextOut(at.X, at.Y, text);
            return own.Pixels();
        };
        TTestSurface green(c.Size.X, c.Size.Y, clWhite);
        TTestSurface magenta(c.Size.X, c.Size.Y, clWhite);
        const std::vector<bool> ink = Differences(draw(kGreen, green), draw(kMagenta, magenta));
        for (std::size_t i = 0; i < ink.size(); ++i)
            mask[i] = mask[i] || ink[i];
    }
    // Compares two masks pixel by pixel, naming the first few that differ.
    static void ExpectSameInk(const std::vector<bool>& got, const std::vector<bool>& want,
                              int width, const char* what) {
        int misses = 0;
        for (std::size_t i = 0; i < got.size(); ++i) {
            if (got[i] != want[i] && ++misses <= 5)
                ADD_FAILURE() << what << ": pixel (" << i % width << ", " << i / width << ") "
                              << (got[i] ? "inked, the reference is not" : "not inked");
        }
        EXPECT_EQ(misses, 0) << what;
        EXPECT_GT(std::count(want.begin(), want.end(), true), 20) << what << ": no ink to compare";
    }

    // Window-text colours dark enough to stay on the white face.
    static constexpr TColor kGreen = 0x008000;
    static constexpr TColor kMagenta = 0xC000C0;
};

TEST_P(DensityTest, NeedleCircleAndScaleSitWhereTheScaledDistancesPutThem) {
    const TDensityCase& c = GetParam();
    Create(c.CreatedAt);
    if (c.Dpi != c.CreatedAt) {
        SetScale(0, 100, 0);
        Paint();
        Form->ScaleForPPI(c.Dpi);
    }
    ASSERT_EQ(Form->PaintBox1->Width(), c.Size.X);
    ASSERT_EQ(Form->PaintBox1->Height(), c.Size.Y);

    SetScale(0, 100, 0);
    const raster::TPixelBuffer& s = Paint();
    const TRect& box = c.CircleBox;
    // The outline reaches the box's left and right columns on the middle rows, and nothing
    // lies in the gap before the labels start.
    EXPECT_GT(CountColor(s, Black, box.Left, c.Centre.Y - 5, box.Left + 1, c.Centre.Y + 5), 0);
    EXPECT_EQ(CountColor(s, Black, box.Left - 3, c.Centre.Y - 5, box.Left, c.Centre.Y + 5), 0);
    EXPECT_GT(CountColor(s, Black, box.Right - 1, c.Centre.Y + 5, box.Right, c.Centre.Y + 30), 0);
    EXPECT_EQ(CountColor(s, Black, box.Right, c.Centre.Y - 30, box.Right + 3, c.Centre.Y + 30), 0);
    EXPECT_EQ(s.At(c.Tip.X, c.Tip.Y), Red) << "tip";
    EXPECT_NE(s.At(c.Tip.X - 1, c.Tip.Y - 1), Red) << "past the tip";
    EXPECT_EQ(s.At(c.Base1.X, c.Base1.Y), Red) << "base corner 1";
    EXPECT_EQ(s.At(c.Base2.X, c.Base2.Y), Red) << "base corner 2";
    EXPECT_EQ(s.At(c.Centre.X, c.Centre.Y), Red) << "the base lies across the centre";

    // The needle at -45 degrees stays clear of every tick and text checked below.
    SetScale(0, 100, 35);
    const std::vector<raster::TPixel> green = [&] {
        const TWindowTextColor windowText(kGreen);
        return Copy(Paint());
    }();
    const TCircleOnly circle(c.Size.X, c.Size.Y, box);
    const TWindowTextColor windowText(kMagenta);
    const raster::TPixelBuffer& m = Paint();
    for (const TTickPoints& t : c.Ticks) {
        SCOPED_TRACE("tick " + std::to_string(t.I));
        EXPECT_EQ(m.At(t.Inner.X, t.Inner.Y), Black) << "inner end";
        EXPECT_EQ(m.At(t.Outer.X, t.Outer.Y), circle.Buffer.At(t.Outer.X, t.Outer.Y))
            << "outer end";
        if (t.I % 10 == 0)
            ExpectTextCell(m, CentredCell(8, IntToStr(t.I), t.LabelPoint),
                           GlyphShade(m, circle.Buffer));
    }
    EXPECT_EQ(m.At(c.LongTickOne.X, c.LongTickOne.Y), White) << "tick 1 is short";

    // The labels and the read-out are in the window's text colour, which reads on white here:
    // exactly their glyphs change with it, each at the place its cell was computed for.
    std::vector<bool> want(green.size(), false);
    for (const TTickPoints& t : c.Ticks) {
        if (t.I % 10 != 0)
            continue;
        const String text = IntToStr(t.I);
        const TPoint e = Extent(8, text);
        AddInk(want, 8, text, Point(t.LabelPoint.X - e.X / 2, t.LabelPoint.Y - e.Y / 2));
    }
    AddInk(want, 12, u"35", Point(c.Centre.X - Extent(12, u"35").X / 2, c.ReadoutTop));
    const raster::TPixelBuffer greenBuffer{const_cast<raster::TPixel*>(green.data()), c.Size.X,
                                           c.Size.Y, c.Size.X};
    // Labels for 10, 30, ... are not in the table: leave their neighbourhoods out.
    std::vector<bool> got = Differences(greenBuffer, m);
    for (int y = 0; y < c.Size.Y; ++y) {
        for (int x = 0; x < c.Size.X; ++x) {
            const double d = std::hypot(x - c.Centre.X, y - c.Centre.Y);
            const double deg = std::atan2(y - c.Centre.Y, x - c.Centre.X) * 180.0 / M_PI;
            const bool listed = std::fabs(deg + 150) < 12 || std::fabs(deg + 90) < 12 ||
                                std::fabs(deg) < 12 || std::fabs(deg - 90) < 12 ||
                                std::fabs(deg - 150) < 12;
            if (d > c.Radius && !listed) {
                const std::size_t i = static_cast<std::size_t>(y) * c.Size.X + x;
                got[i] = false;
                want[i] = false;
            }
        }
    }
    ExpectSameInk(got, want, c.Size.X, "labels and read-out");

    // The title is black whatever the window's text colour, centred with its top at TitleTop.
    const std::vector<raster::TPixel> titled = Copy(m);
    Form->SetTitle(u"");
    const raster::TPixelBuffer& untitled = Paint();
    const raster::TPixelBuffer titledBuffer{const_cast<raster::TPixel*>(titled.data()), c.Size.X,
                                            c.Size.Y, c.Size.X};
    std::vector<bool> title(titled.size(), false);
    const String text = u"Simulazione Contagiri";
    AddInk(title, 10, text, Point(c.Centre.X - Extent(10, text).X / 2, c.TitleTop));
    ExpectSameInk(Differences(titledBuffer, untitled), title, c.Size.X, "title");
    TTestSurface black(c.Size.X, c.Size.Y, clWhite);
    black.Canvas.Font.Assign(Form->PaintBox1->Font());
    black.Canvas.Font.SetSize(10);
    black.Canvas.Font.SetColor(clBlack);
    black.Canvas.Brush.SetStyle(bsClear);
    black.Canvas.TextOut(c.Centre.X - Extent(10, text).X / 2, c.TitleTop, text);
    const raster::TPixelBuffer& reference = black.Pixels();
    int notBlack = 0;
    for (std::size_t i = 0; i < title.size(); ++i) {
        const int x = static_cast<int>(i % c.Size.X), y = static_cast<int>(i / c.Size.X);
        notBlack += title[i] && titledBuffer.At(x, y) != reference.At(x, y) ? 1 : 0;
    }
    EXPECT_EQ(notBlack, 0) << "title pixels that differ from black text over white";
}

INSTANTIATE_TEST_SUITE_P(Dial, DensityTest, ::testing::ValuesIn(kDensities), TRowNames());

// Sizes the layout never gives, on a surface of the test's own.
class OddSizeTest : public GaugeDrawingTest {
  protected:
    void SetUp() override {
        GaugeDrawingTest::SetUp();
        Create();
    }
    const raster::TPixelBuffer& PaintSized(int width, int height) {
        Form->PaintBox1->SetBounds(8, 8, width, height);
        return Paint();
    }
};

TEST_F(OddSizeTest, SinglePrecisionAngleDecidesTheTipPixel) {
    // Radius 11 at (31, 31): 11 x sin(-150) lies a hair from -5.5; the angle kept in single
    // precision rounds it to -6.
    SetScale(0, 100, 0);
    const raster::TPixelBuffer& s = PaintSized(63, 63);
    EXPECT_EQ(s.At(21, 25), Red);
    EXPECT_NE(s.At(21, 26), Red);
    EXPECT_NE(s.At(20, 25), Red);
    EXPECT_TRUE(Report.Shown.empty());
}

// The ticks' angles stay in double precision, unlike the needle's. At these ticks an inner
// end lies within a hair of a half: the angle taken through single precision, as the
// needle's tip is, would round that end to the other side of the half.
struct TTickPrecisionCase {
    const char* Label;
    int Dpi;
    std::int32_t I;
    TPoint Inner;       // where the double-precision angle puts the inner end
    TPoint SingleInner; // where a single-precision one would
};

// clang-format off
const TTickPrecisionCase kTickPrecision[] = {
    // Inner radius 61: 61 x sin(-30 degrees) is -30.499999999999996, -30.5000008 in single.
    {"At96Tick40", 96, 40, {149, 96}, {149, 95}},
    {"At96Tick60", 96, 60, {149, 156}, {149, 157}},
    // Inner radius 123: 123 x cos(-60 degrees) is 61.500000000000014, 61.4999969 in single.
    {"At192Tick30", 192, 30, {255, 146}, {254, 146}},
    {"At192Tick70", 192, 70, {255, 360}, {254, 360}},
};
// clang-format on

class TickPrecisionTest : public GaugeDrawingTest,
                          public ::testing::WithParamInterface<TTickPrecisionCase> {};

TEST_P(TickPrecisionTest, TheInnerEndIsWhereTheDoubleAngleRoundsTo) {
    const TTickPrecisionCase& c = GetParam();
    Create(c.Dpi);
    SetScale(0, 100, 35);
    const raster::TPixelBuffer& s = Paint();
    EXPECT_EQ(s.At(c.Inner.X, c.Inner.Y), Black) << "tick " << c.I << "'s inner end";
    EXPECT_EQ(s.At(c.SingleInner.X, c.SingleInner.Y), White)
        << "tick " << c.I << " drawn from a single-precision angle";
}

INSTANTIATE_TEST_SUITE_P(Dial, TickPrecisionTest, ::testing::ValuesIn(kTickPrecision), TRowNames());

TEST_F(OddSizeTest, AWideSurfaceIsSizedFromItsHeight) {
    SetScale(0, 100, 35);
    const raster::TPixelBuffer& s = PaintSized(400, 200);
    // Radius 80 at (200, 100): the circle box is (120, 20, 280, 180).
    EXPECT_GT(CountColor(s, Black, 120, 95, 121, 105), 0);
    EXPECT_EQ(CountColor(s, Black, 0, 95, 120, 105), 0);
    EXPECT_GT(CountColor(s, Black, 279, 105, 280, 115), 0);
    EXPECT_EQ(CountColor(s, Black, 280, 105, 400, 115), 0);
    EXPECT_GT(CountColor(s, Black, 190, 179, 210, 180), 0);
    EXPECT_EQ(CountColor(s, Black, 190, 180, 210, 200), 0);
    // Tick 50 ends at the circle on the middle row; its label is centred 10 pixels out.
    for (int x = 265; x < 280; ++x)
        EXPECT_EQ(s.At(x, 100), Black) << "x " << x;
    const TCircleOnly circle(400, 200, Rect(120, 20, 280, 180));
    ExpectTextCell(s, CentredCell(8, u"50", Point(290, 100)), GlyphShade(s, circle.Buffer));
}

TEST_F(OddSizeTest, ARadiusOfZeroOrLessIsUsedAsComputed) {
    // 100 x 30: Radius 30 div 2 - 20 = -5 at (50, 15), NeedleWidth 0.
    SetScale(0, 100, 0);
    const raster::TPixelBuffer& s = PaintSized(100, 30);
    EXPECT_TRUE(Report.Shown.empty());
    // The swapped circle box (55, 20, 45, 10) outlines the same 10 x 10 box.
    EXPECT_GT(CountColor(s, Black, 45, 10, 46, 20), 0);
    EXPECT_GT(CountColor(s, Black, 54, 10, 55, 20), 0);
    // Tick 50 points the other way: from x = 30 through the centre towards x = 45.
    EXPECT_EQ(s.At(30, 15), Black);
    EXPECT_EQ(s.At(31, 15), Black);
    EXPECT_EQ(s.At(29, 15), White);
}

TEST_F(LayoutDialTest, WidthWrapsAndTheCentreTruncatesTowardZero) {
    // Left + Right = -1 gives the centre column 0, and the width wraps round to -21.
    TTestSurface own(63, 63, clBtnFace);
    EXPECT_NO_THROW(Form->DrawGauge(own.Canvas, Rect(INT_MIN + 10, 0, INT_MAX - 10, 63)));
    const raster::TPixelBuffer& surface = own.Pixels();
    // Radius -21 div 2 - 20 = -30 at (0, 31): the swapped box (30, 61, -30, 1) shows the
    // circle's right half, which reaches column 29.
    EXPECT_GT(CountColor(surface, Black, 29, 26, 30, 37), 0);
    EXPECT_EQ(CountColor(surface, White, 40, 0, 63, 25), 23 * 25) << "white first";
}

TEST_F(LayoutDialTest, ARangeWithoutMultiplesOfTenHasShortTicksNoLabelsAndARedReadOut) {
    SetScale(1, 9, 5); // the needle points right, along the middle row
    const raster::TPixelBuffer& s = Paint();
    const TPoint centre = Point(96, 126);
    int checked = 0;
    for (int i = 1; i <= 9; ++i) {
        const double deg = -150.0 + (i - 1) * 37.5;
        if (i == 1 || i == 9)
            continue; // 71 x sin(150) is a half: a tie left to the dial's own rounding
        const TPoint inner = OnRay(centre, 71, deg);
        EXPECT_EQ(s.At(inner.X, inner.Y), Black) << "tick " << i;
        ++checked;
    }
    EXPECT_EQ(checked, 7);
    // No long tick: nothing black between radius 60 and 69 off the needle's row.
    for (int y = 0; y < 253; ++y) {
        for (int x = 0; x < 193; ++x) {
            const double d = std::hypot(x - 96.0, y - 126.0);
            if (d > 60 && d < 69 && std::abs(y - 126) > 8) {
                ASSERT_NE(s.At(x, y), Black) << x << ", " << y;
            }
        }
    }
    // No labels: outside the circle there is only the title.
    const TCircleOnly circle = Circle();
    const TRect title = TopCentredCell(10, u"Simulazione Contagiri", 96, 15);
    for (int y = 0; y < 253; ++y) {
        for (int x = 0; x < 193; ++x) {
            const bool inTitle =
                x >= title.Left && x < title.Right && y >= title.Top && y < title.Bottom;
            if (std::hypot(x - 95.5, y - 125.5) > 77 && !inTitle) {
                ASSERT_EQ(s.At(x, y), circle.Buffer.At(x, y)) << x << ", " << y;
            }
        }
    }
    // The read-out stands on the needle's solid red brush, exactly over its text cell.
    const TRect reading = TopCentredCell(12, u"5", 96, 172);
    EXPECT_EQ(s.At(reading.Left, reading.Top), Red);
    EXPECT_EQ(s.At(reading.Right - 1, reading.Bottom - 1), Red);
    EXPECT_EQ(CountColor(s, Red, reading.Left - 1, reading.Top - 1, reading.Right + 1,
                         reading.Bottom + 1),
              CountColor(s, Red, reading.Left, reading.Top, reading.Right, reading.Bottom));
}

TEST_F(LayoutDialTest, MaximumBelowMinimumDrawsNoScale) {
    // The divisor is negative: 50 on the scale 100 down to 0 puts the needle at 0 degrees.
    SetScale(100, 0, 50);
    const raster::TPixelBuffer& s = Paint();
    EXPECT_EQ(s.At(172, 126), Red) << "needle tip";
    const TCircleOnly circle = Circle();
    const TRect reading = TopCentredCell(12, u"50", 96, 172);
    const TRect title = TopCentredCell(10, u"Simulazione Contagiri", 96, 15);
    int differences = 0;
    for (int y = 0; y < 253; ++y) {
        for (int x = 0; x < 193; ++x) {
            const bool inText =
                (x >= reading.Left && x < reading.Right && y >= reading.Top &&
                 y < reading.Bottom) ||
                (x >= title.Left && x < title.Right && y >= title.Top && y < title.Bottom);
            const bool onNeedle = s.At(x, y) == Red && y >= 120 && y <= 132;
            if (!inText && !onNeedle && s.At(x, y) != circle.Buffer.At(x, y))
                ++differences;
        }
    }
    EXPECT_EQ(differences, 0) << "no tick and no label";
    EXPECT_EQ(s.At(reading.Left, reading.Top), Red) << "the read-out's box";
}

TEST_F(LayoutDialTest, NegativeMultiplesOfTenAreLabelledWithTheirSign) {
    SetScale(-20, 0, -20); // -20 at the upper left, -10 on the right, 0 at the lower left
    const raster::TPixelBuffer& s = Paint();
    const TCircleOnly circle = Circle();
    ExpectTextCell(s, CentredCell(8, u"-20", Point(22, 83)), GlyphShade(s, circle.Buffer));
    ExpectTextCell(s, CentredCell(8, u"-10", Point(182, 126)), GlyphShade(s, circle.Buffer));
    ExpectTextCell(s, CentredCell(8, u"0", Point(22, 169)), GlyphShade(s, circle.Buffer));
    // -5, at 75 degrees, keeps a short tick: its remainder is -5, not 0.
    const TPoint centre = Point(96, 126);
    const TPoint shortInner = OnRay(centre, 71, 75);
    const TPoint longOnly = OnRay(centre, 65, 75);
    EXPECT_EQ(s.At(shortInner.X, shortInner.Y), Black);
    EXPECT_EQ(s.At(longOnly.X, longOnly.Y), White);
    // -10 has a long one.
    EXPECT_EQ(s.At(157, 126), Black);
}

TEST_F(LayoutDialTest, AScaleEndingAtTheLargestIntegerEnds) {
    SetScale(INT_MAX - 20, INT_MAX, INT_MAX);
    const raster::TPixelBuffer& s = Paint();
    EXPECT_TRUE(Report.Shown.empty());
    const TCircleOnly circle = Circle();
    // The last pass drew the short tick of the maximum at 150 degrees, where 100 usually is.
    EXPECT_GT(CountColor(s, Black, 32, 159, 37, 164) -
                  CountColor(circle.Buffer, Black, 32, 159, 37, 164),
              0);
    // 2147483630 is 3 twentieths along the scale: -105 degrees, clear of the long read-out.
    ExpectTextCell(s, CentredCell(8, IntToStr(INT_MAX - 17), OnRay(Point(96, 126), 86, -105)),
                   GlyphShade(s, circle.Buffer));
}

struct TFailureCase {
    const char* Label;
    std::int32_t Min, Max, Value;
    const char16_t* Text;
};

class FailedPaintTest : public LayoutDialTest,
                        public ::testing::WithParamInterface<TFailureCase> {};

TEST_P(FailedPaintTest, StopsAfterTheCircleAndReportsOnce) {
    const TFailureCase& c = GetParam();
    SetScale(c.Min, c.Max, c.Value);
    const raster::TPixelBuffer& s = Paint();
    EXPECT_TRUE(SamePixels(s, Circle().Buffer)) << "only the white area and the circle";
    EXPECT_EQ(CountColor(s, Red), 0);
    ASSERT_EQ(Report.Shown.size(), 1u);
    EXPECT_EQ(Report.Shown[0].Title, u"Velometra");
    EXPECT_EQ(Report.Shown[0].Text, c.Text);

    // Repeated paints fail again, but only one report is open at a time.
    EXPECT_TRUE(SamePixels(Paint(), Circle().Buffer));
    EXPECT_EQ(Report.Shown.size(), 1u);
    Report.DismissAll();
    Paint();
    ASSERT_EQ(Report.Shown.size(), 2u);
    EXPECT_EQ(Report.Shown[1].Text, c.Text);
}

INSTANTIATE_TEST_SUITE_P(Cases, FailedPaintTest,
                         ::testing::Values(TFailureCase{"EqualEndsValueElsewhere", 50, 50, 0,
                                                        u"Floating point division by zero."},
                                           TFailureCase{"EqualEndsValueOnThem", 50, 50, 50,
                                                        u"Invalid floating point operation."},
                                           TFailureCase{"ScaleWiderThanAnInteger", INT_MIN, INT_MAX,
                                                        0, u"Integer overflow."},
                                           TFailureCase{"ValueFurtherThanAnIntegerFromTheMinimum",
                                                        -10, 10, INT_MAX, u"Integer overflow."}),
                         TRowNames());

// The ticks' directions are kept from one paint to the next; whatever scale came before, a
// paint equals the one the same form makes with nothing kept. The scales follow each other:
// another end, a paint that fails before its scale, one too long to keep, then ones kept
// before.
TEST_F(LayoutDialTest, AScaleDrawsAsIfNothingWereKeptWhateverCameBefore) {
    const struct {
        const char* Label;
        std::int32_t Min, Max, Value;
    } scales[] = {
        {"first", 0, 100, 30},
        {"again", 0, 100, 30},
        {"other maximum", 0, 50, 30},
        {"other minimum", -20, 50, 30},
        {"no span", 50, 50, 0},
        {"after a failure", -20, 50, 30},
        {"too long to keep", 0, 5000, 30},
        {"back to the first", 0, 100, 70},
        {"at the largest integer", INT_MAX - 30, INT_MAX, INT_MAX - 5},
        {"maximum below minimum", 10, 0, 5},
        {"the first once more", 0, 100, 70},
    };
    for (const auto& scale : scales) {
        SCOPED_TRACE(scale.Label);
        SetScale(scale.Min, scale.Max, scale.Value);
        const std::vector<raster::TPixel> kept = Copy(Paint());
        TForm1Access::ForgetScaleDirections(*Form);
        const std::vector<raster::TPixel> fresh = Copy(Paint());
        EXPECT_TRUE(kept == fresh);
        Report.DismissAll();
    }
}

// A text renderer that fails to measure one text and hands every other call to the running
// one.
class TFailingOn final : public testing_support::TForwardingRenderer {
  public:
    TFailingOn(vcl::ITextRenderer& inner, vcl::String text)
        : TForwardingRenderer(inner), FText(std::move(text)) {}
    vcl::TPoint Extent(const vcl::TFont& font, const vcl::String& text) override {
        if (text == FText)
            throw std::runtime_error("no measure");
        return TForwardingRenderer::Extent(font, text);
    }

  private:
    vcl::String FText;
};

// A paint that fails halfway along the scale keeps none of its directions: the next paint of
// the same scale equals one made with nothing kept.
TEST_F(LayoutDialTest, APaintFailingHalfwayAlongTheScaleKeepsNothing) {
    SetScale(0, 100, 30);
    {
        TFailingOn failing(*Services().TextRenderer, u"50");
        TServices services = Services();
        services.TextRenderer = &failing;
        const TServicesOverride installed(services);
        Paint();
        ASSERT_EQ(Report.Shown.size(), 1u) << "the paint did not fail";
        Report.DismissAll();
    }
    const std::vector<raster::TPixel> kept = Copy(Paint());
    TForm1Access::ForgetScaleDirections(*Form);
    EXPECT_TRUE(kept == Copy(Paint()));
    EXPECT_EQ(Report.Shown.size(), 1u);
}

TEST_F(LayoutDialTest, EachPaintRedrawsFromTheFields) {
    const raster::TPixelBuffer& before = Paint();
    EXPECT_EQ(before.At(30, 88), Red);
    Form->ButtonContagiri->Click();
    ASSERT_TRUE(Timers.Fire(*Form->Timer1));
    ASSERT_EQ(Form->CurrentValue(), 2);
    // At 2 the needle is at -144 degrees: tip (35, 81).
    const raster::TPixelBuffer& after = Paint();
    EXPECT_EQ(after.At(35, 81), Red);
    EXPECT_NE(after.At(30, 88), Red);
    const TRect reading = TopCentredCell(12, u"2", 96, 172);
    const TCircleOnly circle = Circle();
    ExpectTextCell(after, reading, GlyphShade(after, circle.Buffer));
}

} // namespace

// Where the dial's circle, scale, texts and needle lie, worked out without drawing a pixel.
#include "Fixture.h"

#include <ios>
#include <ostream>
#include <string>

using namespace vcl;
using namespace testing_support;

namespace {

struct TGeometryCase {
    const char* Label;
    int Dpi;
    TRect Area;
    std::int32_t Value; // on the scale 0 to 100
    TGaugeGeometry Want;
    TNeedleCorners Needle;
};

void PrintTo(const TGeometryCase& c, std::ostream* out) {
    *out << c.Label;
}

class GaugeGeometryTest : public TForm1Fixture,
                          public ::testing::WithParamInterface<TGeometryCase> {};

TEST_P(GaugeGeometryTest, CircleTicksTextsAndNeedleFollowTheAreaDensityAndValue) {
    const TGeometryCase& c = GetParam();
    TForm1& form = CreateForm(c.Dpi);
    form.SetMinValue(0);
    form.SetMaxValue(100);
    form.SetCurrentValue(c.Value);
    const TGaugeGeometry got = form.GaugeGeometry(c.Area);
    EXPECT_EQ(got.Center, c.Want.Center);
    EXPECT_EQ(got.Radius, c.Want.Radius);
    EXPECT_EQ(got.LongTickLength, c.Want.LongTickLength);
    EXPECT_EQ(got.ShortTickLength, c.Want.ShortTickLength);
    EXPECT_EQ(got.LabelRadius, c.Want.LabelRadius);
    EXPECT_EQ(got.ReadoutRise, c.Want.ReadoutRise);
    EXPECT_EQ(got.TitleRise, c.Want.TitleRise);
    const TNeedleCorners needle = form.NeedleCorners(got);
    EXPECT_EQ(needle.Tip, c.Needle.Tip);
    EXPECT_EQ(needle.Base1, c.Needle.Base1);
    EXPECT_EQ(needle.Base2, c.Needle.Base2);
}

// Geometry: centre, radius, long and short tick, label radius, read-out and title rise. Above
// 96 DPI each distance is scaled and rounded on its own, halves away from zero: 15 at 144 DPI
// is 22.5, hence 23.
constexpr TGaugeGeometry kLayoutAt96{{96, 126}, 76, 15, 5, 86, 30, 35};

// clang-format off
const TGeometryCase kGeometries[] = {
    {"LayoutMinimumUpperLeft", 96, Rect(0, 0, 193, 253), 0, kLayoutAt96,
     {{30, 88}, {94, 129}, {98, 123}}},
    {"LayoutHalfWayRight", 96, Rect(0, 0, 193, 253), 50, kLayoutAt96,
     {{172, 126}, {96, 122}, {96, 130}}},
    {"LayoutMaximumLowerLeft", 96, Rect(0, 0, 193, 253), 100, kLayoutAt96,
     {{30, 164}, {98, 129}, {94, 123}}},
    {"LayoutPastTheMaximumLeft", 96, Rect(0, 0, 193, 253), 110, kLayoutAt96,
     {{20, 126}, {96, 130}, {96, 122}}},
    // Below 96 DPI the distances stay the design's own.
    {"LayoutAt72", 72, Rect(0, 0, 193, 253), 0, kLayoutAt96,
     {{30, 88}, {94, 129}, {98, 123}}},
    {"LayoutAt120", 120, Rect(0, 0, 241, 316), 0, {{120, 158}, 95, 19, 6, 108, 38, 44},
     {{38, 110}, {117, 162}, {123, 154}}},
    {"LayoutAt144", 144, Rect(0, 0, 290, 380), 0, {{145, 190}, 115, 23, 8, 130, 45, 53},
     {{45, 132}, {141, 196}, {149, 184}}},
    // Centred in a wide area and sized from its height.
    {"Wide", 96, Rect(0, 0, 400, 200), 50, {{200, 100}, 80, 15, 5, 90, 30, 35},
     {{280, 100}, {200, 95}, {200, 105}}},
    // Away from the origin the centre is the middle of the area's edges.
    {"Offset", 96, Rect(10, 20, 203, 273), 50, {{106, 146}, 76, 15, 5, 86, 30, 35},
     {{182, 146}, {106, 142}, {106, 150}}},
    // Radius 11: 11 * cos(-150 degrees) lies a hair from a half, and the tip's angle in single
    // precision puts it at 21, not 22. The base is narrower than a pixel.
    {"SinglePrecisionTip", 96, Rect(0, 0, 63, 63), 0, {{31, 31}, 11, 15, 5, 21, 30, 35},
     {{21, 25}, {31, 31}, {31, 31}}},
    // Too small for the margin: the negative radius is used as computed, so the needle points
    // through the centre to the other side.
    {"TooSmall", 96, Rect(0, 0, 30, 50), 50, {{15, 25}, -5, 15, 5, 5, 30, 35},
     {{10, 25}, {15, 25}, {15, 25}}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Areas, GaugeGeometryTest, ::testing::ValuesIn(kGeometries),
                         [](const auto& row) { return std::string(row.param.Label); });

// A scale without span has no needle angle: 0/0 is an invalid operation, anything else / 0 a
// division by zero.
class NeedleWithoutSpanTest : public TForm1Fixture {};

TEST_F(NeedleWithoutSpanTest, FailsAsTheDrawingDoes) {
    TForm1& form = CreateForm();
    const TGaugeGeometry dial = form.GaugeGeometry(Rect(0, 0, 193, 253));
    form.SetMinValue(50);
    form.SetMaxValue(50);
    form.SetCurrentValue(60);
    EXPECT_THROW(form.NeedleCorners(dial), EZeroDivide);
    form.SetCurrentValue(50);
    EXPECT_THROW(form.NeedleCorners(dial), EInvalidOp);
}

// The scale's angle with its product rounded before the sum. At these values the exact product
// lies a hair from a whole number of degrees and rounds onto it; fused into one rounding with
// the sum (what GCC does where the target has fused multiply-add, unless told not to) the
// angle ends one unit in the last place off, which a tick or the needle near a half pixel
// would show.
struct TAngleCase {
    const char* Label;
    std::int32_t Value, First, Last;
    double Angle;
};

void PrintTo(const TAngleCase& c, std::ostream* out) {
    *out << c.Label;
}

class ScaleAngleTest : public ::testing::TestWithParam<TAngleCase> {};

TEST_P(ScaleAngleTest, TheProductIsRoundedBeforeTheSum) {
    const TAngleCase& c = GetParam();
    const double angle = ScaleAngle(c.Value, c.First, c.Last);
    EXPECT_EQ(angle, c.Angle) << std::hexfloat << angle << " for " << c.Angle;
}

// Fused, these come out as -50.000000000000007, -29.999999999999993, 29.999999999999993,
// 90.000000000000014 and 21.42857142857142.
INSTANTIATE_TEST_SUITE_P(Scales, ScaleAngleTest,
                         ::testing::Values(TAngleCase{"OneThird", 1, 0, 3, -50.0},
                                           TAngleCase{"TwoFifths", 2, 0, 5, -30.0},
                                           TAngleCase{"ThreeFifths", 13, 10, 15, 30.0},
                                           TAngleCase{"FourFifths", -1, -5, 0, 90.0},
                                           TAngleCase{"FourSevenths", 4, 0, 7,
                                                      0x1.56db6db6db6d8p+4}),
                         [](const auto& row) { return std::string(row.param.Label); });

} // namespace

// Where the dial's circle, scale, texts and needle lie, worked out without drawing a pixel.
#include "Fixture.h"

#include <ostream>
#include <string>

using namespace vcl;
using namespace testing_support;

namespace {

struct TGeometryCase {
    const char* Label;
    int Dpi;
    TRect Area;
    TGaugeGeometry Want;
};

void PrintTo(const TGeometryCase& c, std::ostream* out) {
    *out << c.Label;
}

class GaugeGeometryTest : public TForm1Fixture,
                          public ::testing::WithParamInterface<TGeometryCase> {};

TEST_P(GaugeGeometryTest, CircleTicksAndTextDistancesFollowTheAreaAndTheDensity) {
    const TGeometryCase& c = GetParam();
    const TGaugeGeometry got = CreateForm(c.Dpi).GaugeGeometry(c.Area);
    EXPECT_EQ(got.Center, c.Want.Center);
    EXPECT_EQ(got.Radius, c.Want.Radius);
    EXPECT_EQ(got.LongTickLength, c.Want.LongTickLength);
    EXPECT_EQ(got.ShortTickLength, c.Want.ShortTickLength);
    EXPECT_EQ(got.LabelRadius, c.Want.LabelRadius);
    EXPECT_EQ(got.ReadoutRise, c.Want.ReadoutRise);
    EXPECT_EQ(got.TitleRise, c.Want.TitleRise);
}

// At densities above 96 DPI each distance is scaled and rounded on its own, halves away from
// zero: 15 at 144 DPI is 22.5, hence 23.
INSTANTIATE_TEST_SUITE_P(
    Areas, GaugeGeometryTest,
    ::testing::Values(
        TGeometryCase{"LayoutAt96", 96, Rect(0, 0, 193, 253), {{96, 126}, 76, 15, 5, 86, 30, 35}},
        TGeometryCase{
            "LayoutAt120", 120, Rect(0, 0, 241, 316), {{120, 158}, 95, 19, 6, 108, 38, 44}},
        TGeometryCase{
            "LayoutAt144", 144, Rect(0, 0, 290, 380), {{145, 190}, 115, 23, 8, 130, 45, 53}},
        // Centred in a wide area and sized from its height.
        TGeometryCase{"Wide", 96, Rect(0, 0, 400, 200), {{200, 100}, 80, 15, 5, 90, 30, 35}},
        // An area away from the origin: the centre is the middle of its edges.
        TGeometryCase{"Offset", 96, Rect(10, 20, 203, 273), {{106, 146}, 76, 15, 5, 86, 30, 35}},
        // Below 96 DPI the distances stay the design's own.
        TGeometryCase{"At72", 72, Rect(0, 0, 193, 253), {{96, 126}, 76, 15, 5, 86, 30, 35}},
        // Too small for the margin: the radius is negative and is used as computed.
        TGeometryCase{"TooSmall", 96, Rect(0, 0, 30, 50), {{15, 25}, -5, 15, 5, 5, 30, 35}}),
    [](const auto& row) { return std::string(row.param.Label); });

struct TNeedleCornersCase {
    const char* Label;
    int Dpi;
    TRect Area;
    std::int32_t Value;
    TNeedleCorners Want;
};

void PrintTo(const TNeedleCornersCase& c, std::ostream* out) {
    *out << c.Label;
}

class NeedleCornersTest : public TForm1Fixture,
                          public ::testing::WithParamInterface<TNeedleCornersCase> {};

TEST_P(NeedleCornersTest, TipAndBaseOnTheScale0To100) {
    const TNeedleCornersCase& c = GetParam();
    TForm1& form = CreateForm(c.Dpi);
    form.SetMinValue(0);
    form.SetMaxValue(100);
    form.SetCurrentValue(c.Value);
    const TNeedleCorners got = form.NeedleCorners(form.GaugeGeometry(c.Area));
    EXPECT_EQ(got.Tip, c.Want.Tip);
    EXPECT_EQ(got.Base1, c.Want.Base1);
    EXPECT_EQ(got.Base2, c.Want.Base2);
}

INSTANTIATE_TEST_SUITE_P(
    Values, NeedleCornersTest,
    ::testing::Values(
        TNeedleCornersCase{
            "MinimumUpperLeft", 96, Rect(0, 0, 193, 253), 0, {{30, 88}, {94, 129}, {98, 123}}},
        TNeedleCornersCase{
            "HalfWayRight", 96, Rect(0, 0, 193, 253), 50, {{172, 126}, {96, 122}, {96, 130}}},
        TNeedleCornersCase{
            "MaximumLowerLeft", 96, Rect(0, 0, 193, 253), 100, {{30, 164}, {98, 129}, {94, 123}}},
        TNeedleCornersCase{
            "PastTheMaximumLeft", 96, Rect(0, 0, 193, 253), 110, {{20, 126}, {96, 130}, {96, 122}}},
        TNeedleCornersCase{
            "MinimumAt144", 144, Rect(0, 0, 290, 380), 0, {{45, 132}, {141, 196}, {149, 184}}},
        // Radius 11: 11 * cos(-150 degrees) lies a hair from a half, and the tip's angle in
        // single precision puts it at 21, not 22. The base is narrower than a pixel.
        TNeedleCornersCase{
            "SinglePrecisionTip", 96, Rect(0, 0, 63, 63), 0, {{21, 25}, {31, 31}, {31, 31}}}),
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

} // namespace

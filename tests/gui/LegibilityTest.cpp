// Text on the dial's white face stays readable whatever window-text colour the desktop gives.
#include "Fixture.h"
#include "Pixels.h"

#include "platform/WholePaint.h"
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

using namespace vcl;
using namespace testing_support;

namespace {

struct TInkCase {
    const char* Label;
    TColor Color; // $00BBGGRR
    bool Legible;
};

void PrintTo(const TInkCase& c, std::ostream* out) {
    *out << c.Label;
}

// Contrast with white, (1.05) / (L + 0.05), against the threshold 4.5.
const TInkCase kInks[] = {
    {"Black", clBlack, true},                  // 21 : 1
    {"PureBlue", clBlue, true},                // 8.6 : 1
    {"PureRedFails", clRed, false},            // 4.0 : 1; read as $RRGGBB it would be blue
    {"DarkBlue", 0x8B0000, true},              // #00008B, 15.3 : 1
    {"Grey767676JustPasses", 0x767676, true},  // 4.54 : 1; with gamma 2.2 it would fail
    {"Grey777777JustFails", 0x777777, false},  // 4.48 : 1
    {"White", clWhite, false},                 // High Contrast Black's window text
    {"Yellow", 0x00FFFF, false},               // 1.07 : 1
    {"DarkSchemeGreyDCDCDC", 0xDCDCDC, false}, // a dark desktop palette's window text
    {"PureGreenFails", 0x00FF00, false},       // 1.37 : 1
    {"DarkGreenPasses", 0x008000, true},       // 5.1 : 1
};

class LegibleOnWhiteTest : public ::testing::TestWithParam<TInkCase> {};

TEST_P(LegibleOnWhiteTest, PlainColourAndWindowTextResolvedToIt) {
    const TInkCase& c = GetParam();
    EXPECT_EQ(LegibleOnWhite(c.Color), c.Legible);
    // A system colour is judged by what it stands for now.
    const TWindowTextColor windowText(c.Color);
    ASSERT_EQ(ColorToRGB(clWindowText), c.Color);
    EXPECT_EQ(LegibleOnWhite(clWindowText), c.Legible);
}

INSTANTIATE_TEST_SUITE_P(Inks, LegibleOnWhiteTest, ::testing::ValuesIn(kInks),
                         [](const auto& row) { return std::string(row.param.Label); });

struct TDialInkCase {
    const char* Label;
    int Dpi;
    std::int32_t Min, Max, Value; // 1 to 9 writes no label: the read-out stands on red
    TInkCase Ink;
};

void PrintTo(const TDialInkCase& c, std::ostream* out) {
    *out << c.Label;
}

class DialInkTest : public TForm1Fixture, public ::testing::WithParamInterface<TDialInkCase> {
  protected:
    // The dial as painted under the row's colour is written out when a test fails, or always
    // with VELOMETRA_SAVE_PNG set, to look at.
    void TearDown() override {
        if (Form1 != nullptr && (HasFailure() || std::getenv("VELOMETRA_SAVE_PNG") != nullptr))
            SavePng(vcl::WholePaintOf(*Form1->PaintBox1), CurrentTestName());
        TForm1Fixture::TearDown();
    }
    // The dial painted while the desktop gives color as its window text.
    static std::vector<raster::TPixel> PaintUnder(TForm1& form, TColor color) {
        const TWindowTextColor windowText(color);
        return Copy(vcl::PaintWhole(*form.PaintBox1));
    }
    static std::ptrdiff_t Differing(const std::vector<raster::TPixel>& a,
                                    const std::vector<raster::TPixel>& b) {
        std::ptrdiff_t count = 0;
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
            count += a[i] != b[i] ? 1 : 0;
        return count;
    }
};

TEST_P(DialInkTest, LabelsAndReadOutKeepALegibleWindowTextElseTurnBlack) {
    const TDialInkCase& c = GetParam();
    TForm1& form = CreateForm(c.Dpi);
    form.SetMinValue(c.Min);
    form.SetMaxValue(c.Max);
    form.SetCurrentValue(c.Value);
    const std::vector<raster::TPixel> black = PaintUnder(form, clBlack);
    const std::vector<raster::TPixel> inked = PaintUnder(form, c.Ink.Color);
    ASSERT_EQ(inked.size(), black.size());
    if (c.Ink.Legible) {
        EXPECT_GT(Differing(inked, black), 0) << "the texts keep the window's colour";
        EXPECT_GT(std::count(inked.begin(), inked.end(), Px(c.Ink.Color)), 0)
            << "no pixel fully in the window's colour";
    } else {
        EXPECT_EQ(Differing(inked, black), 0) << "pixels unlike those under black window text";
    }
}

// clang-format off
const TDialInkCase kDialInks[] = {
    {"WhiteAt96", 96, 0, 100, 35, {"White", clWhite, false}},
    {"DarkSchemeGreyAt96", 96, 0, 100, 35, {"DCDCDC", 0xDCDCDC, false}},
    {"YellowAt144", 144, 0, 100, 35, {"Yellow", 0x00FFFF, false}},
    {"Grey777777At120", 120, 0, 100, 35, {"777777", 0x777777, false}},
    {"WhiteOnTheRedReadOutBox", 96, 1, 9, 5, {"White", clWhite, false}},
    {"DarkBlueKeptAt96", 96, 0, 100, 35, {"DarkBlue", 0x8B0000, true}},
    {"DarkGreenKeptAt144", 144, 0, 100, 35, {"DarkGreen", 0x008000, true}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Dial, DialInkTest, ::testing::ValuesIn(kDialInks),
                         [](const auto& row) { return std::string(row.param.Label); });

} // namespace

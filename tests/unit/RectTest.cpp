// The rectangle operations the layer and the program share: what two rectangles have in
// common, what holds both, what lies within, and the checked centre and inset the drawings
// use (their traps are with the other checked arithmetic's).
#include "RectPrint.h"
#include "TestNames.h"
#include "platform/SysUtils.h"
#include "platform/Types.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

using namespace vcl;

namespace {

using testing_support::TRowNames;

struct TPairCase {
    const char* Name;
    TRect A, B;
    TRect Intersected; // A.Intersected(B), which is also B.Intersected(A)
    TRect United;      // A.United(B), likewise
    bool AContainsB;
};

class RectPairTest : public ::testing::TestWithParam<TPairCase> {};

TEST_P(RectPairTest, IntersectUniteAndContain) {
    const TPairCase& c = GetParam();
    EXPECT_EQ(c.A.Intersected(c.B), c.Intersected);
    EXPECT_EQ(c.B.Intersected(c.A), c.Intersected);
    EXPECT_EQ(c.A.United(c.B), c.United);
    EXPECT_EQ(c.B.United(c.A), c.United);
    EXPECT_EQ(c.A.Contains(c.B), c.AContainsB);
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, RectPairTest,
    ::testing::Values(
        TPairCase{
            "Overlapping", {0, 0, 10, 10}, {5, 3, 20, 8}, {5, 3, 10, 8}, {0, 0, 20, 10}, false},
        TPairCase{"Nested", {0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}, {0, 0, 10, 10}, true},
        TPairCase{"Same", {1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}, true},
        // Sharing an edge is not meeting: rectangles are half-open.
        TPairCase{"Touching", {0, 0, 10, 10}, {10, 0, 20, 10}, {}, {0, 0, 20, 10}, false},
        TPairCase{"Apart", {0, 0, 2, 2}, {5, 6, 7, 8}, {}, {0, 0, 7, 8}, false},
        // An empty rectangle adds nothing to a union, wherever it lies.
        TPairCase{"EmptyFarAway", {0, 0, 4, 4}, {100, 100, 100, 200}, {}, {0, 0, 4, 4}, false},
        TPairCase{"Inverted", {0, 0, 4, 4}, {3, 3, 1, 1}, {}, {0, 0, 4, 4}, true},
        TPairCase{"WholeRange",
                  {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
                  {-5, -5, 5, 5},
                  {-5, -5, 5, 5},
                  {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
                  true}),
    TRowNames());

TEST(RectTest, AreaAndSmallerSide) {
    EXPECT_EQ((TRect{0, 0, 10, 4}.Area()), 40);
    EXPECT_EQ((TRect{-3, -2, 3, 2}.Area()), 24);
    EXPECT_EQ((TRect{3, 3, 1, 9}.Area()), 0) << "an inverted rectangle covers nothing";
    EXPECT_EQ((TRect{0, 0, 65536, 65536}.Area()), std::int64_t{1} << 32) << "past 32 bits";
    EXPECT_EQ((TRect{0, 0, 193, 253}.SmallerSide()), 193);
    EXPECT_EQ((TRect{0, 0, 381, 253}.SmallerSide()), 253);
}

TEST(CheckedRectTest, CentreAndInset) {
    EXPECT_EQ(CheckedCenter(TRect{0, 0, 193, 253}), (TPoint{96, 126}));
    EXPECT_EQ(CheckedCenter(TRect{-7, -4, 0, 0}), (TPoint{-3, -2})) << "div rounds towards zero";
    EXPECT_EQ(CheckedInset(TRect{0, 0, 381, 253}, 50, 20), (TRect{50, 20, 331, 233}));
    EXPECT_EQ(CheckedInset(TRect{10, 10, 20, 20}, -5, -1), (TRect{5, 9, 25, 21}));
}

} // namespace

namespace {

struct TDifferenceCase {
    const char* Name;
    TRect A, B;
};

class RectDifferenceTest : public ::testing::TestWithParam<TDifferenceCase> {};

// Every pixel of A outside B lies in exactly one piece, and no piece holds a pixel of B or
// one outside A: checked pixel by pixel over the rectangles' neighbourhood.
TEST_P(RectDifferenceTest, PiecesCoverWhatLiesOutsideOnceAndNothingElse) {
    const TDifferenceCase& c = GetParam();
    std::vector<TRect> pieces{Rect(100, 100, 101, 101)}; // appended to, never cleared
    AddDifference(c.A, c.B, pieces);
    pieces.erase(pieces.begin());
    EXPECT_LE(pieces.size(), 4u);
    for (const TRect& piece : pieces)
        EXPECT_FALSE(piece.Empty()) << "an empty piece";
    for (std::int32_t y = -2; y < 22; ++y) {
        for (std::int32_t x = -2; x < 22; ++x) {
            const TRect pixel = Rect(x, y, x + 1, y + 1);
            const int expected = c.A.Contains(pixel) && !c.B.Contains(pixel) ? 1 : 0;
            int found = 0;
            for (const TRect& piece : pieces)
                found += piece.Contains(pixel) ? 1 : 0;
            ASSERT_EQ(found, expected) << "pixel (" << x << ", " << y << ")";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RectDifferenceTest,
    ::testing::Values(TDifferenceCase{"Apart", {0, 0, 5, 5}, {10, 10, 15, 15}},
                      TDifferenceCase{"Touching", {0, 0, 5, 5}, {5, 0, 10, 5}},
                      TDifferenceCase{"HoleInside", {0, 0, 20, 20}, {5, 6, 9, 12}},
                      TDifferenceCase{"CoveredWhole", {5, 5, 8, 8}, {0, 0, 20, 20}},
                      TDifferenceCase{"Same", {3, 3, 9, 9}, {3, 3, 9, 9}},
                      TDifferenceCase{"Corner", {0, 0, 10, 10}, {6, 7, 15, 15}},
                      TDifferenceCase{"BandAcross", {0, 0, 10, 10}, {-5, 4, 15, 6}},
                      TDifferenceCase{"ColumnDown", {0, 0, 10, 10}, {3, -5, 4, 15}},
                      TDifferenceCase{"EdgeBite", {0, 0, 10, 10}, {8, 2, 12, 5}},
                      TDifferenceCase{"EmptyA", {4, 4, 4, 9}, {0, 0, 2, 2}},
                      TDifferenceCase{"EmptyB", {0, 0, 6, 6}, {3, 3, 3, 3}}),
    TRowNames());

} // namespace

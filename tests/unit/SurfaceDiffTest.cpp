// What a repaint hands the window system: the rectangles of a new picture that differ from
// the one on screen.
#include "platform/SurfaceDiff.h"
#include "PaddedBuffer.h"
#include "TestNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace vcl {
// Rectangles read as (Left, Top, Right, Bottom) in failure messages.
void PrintTo(const TRect& r, std::ostream* out) {
    *out << "(" << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << ")";
}
} // namespace vcl

namespace {

using testing_support::PrintTo;
using testing_support::TRowNames;

using raster::TPixel;
using raster::TPixelBuffer;
using vcl::Rect;
using vcl::TRect;

constexpr TPixel kBack = 0xFFF0F0F0;
constexpr TPixel kInk = 0xFF0000FF;
// A picture with padded rows, so a comparison that reads the padding is caught.
struct TPicture : testing_support::TPaddedBuffer {
    TPicture(int width, int height) : TPaddedBuffer(width, height, kBack, 5) {}
    void Fill(const TRect& r, TPixel color) {
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x)
                At(x, y) = color;
    }
};

bool Inside(const TRect& r, int x, int y) {
    return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
}

bool Overlap(const TRect& a, const TRect& b) {
    return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

// Every changed pixel is in some rectangle, the rectangles lie inside the picture and do not
// overlap, and there are no more than allowed.
void ExpectCovers(TPicture& shown, TPicture& next, const std::vector<TRect>& rects,
                  std::size_t maxRects) {
    EXPECT_LE(rects.size(), maxRects);
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const TRect& r = rects[i];
        EXPECT_TRUE(r.Left >= 0 && r.Top >= 0 && r.Right <= next.Width() &&
                    r.Bottom <= next.Height() && r.Left < r.Right && r.Top < r.Bottom)
            << "rect " << i;
        for (std::size_t j = i + 1; j < rects.size(); ++j)
            EXPECT_FALSE(Overlap(r, rects[j])) << "rects " << i << " and " << j;
    }
    for (int y = 0; y < next.Height(); ++y) {
        for (int x = 0; x < next.Width(); ++x) {
            if (shown.At(x, y) == next.At(x, y))
                continue;
            bool covered = false;
            for (const TRect& r : rects)
                covered = covered || Inside(r, x, y);
            ASSERT_TRUE(covered) << "changed pixel " << x << ", " << y << " left out";
        }
    }
}

struct TDiffCase {
    const char* Label;
    std::vector<TRect> Changes; // areas painted with ink in the new picture
    std::vector<TRect> Expected;
};

class ChangedRectsTest : public ::testing::TestWithParam<TDiffCase> {};

TEST_P(ChangedRectsTest, AreTheTightBandsAroundWhatChanged) {
    TPicture shown(120, 90);
    TPicture next(120, 90);
    for (const TRect& r : GetParam().Changes)
        next.Fill(r, kInk);
    const std::vector<TRect> rects = vcl::ChangedRects(shown.Buffer(), next.Buffer());
    EXPECT_EQ(rects, GetParam().Expected);
    ExpectCovers(shown, next, rects, 4);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, ChangedRectsTest,
    ::testing::Values(TDiffCase{"NothingChanged", {}, {}},
                      TDiffCase{"OnePixel", {Rect(7, 9, 8, 10)}, {Rect(7, 9, 8, 10)}},
                      TDiffCase{"FirstAndLastColumnOfARow",
                                {Rect(0, 3, 1, 4), Rect(119, 3, 120, 4)},
                                {Rect(0, 3, 120, 4)}},
                      TDiffCase{"Corners",
                                {Rect(0, 0, 1, 1), Rect(119, 89, 120, 90)},
                                {Rect(0, 0, 1, 1), Rect(119, 89, 120, 90)}},
                      // A fill line near the bottom and a read-out near the top stay apart.
                      TDiffCase{"ReadOutAndFillLine",
                                {Rect(10, 2, 60, 14), Rect(20, 70, 100, 71)},
                                {Rect(10, 2, 60, 14), Rect(20, 70, 100, 71)}},
                      // Overlapping row ranges become one band as wide as both.
                      TDiffCase{"TwoShapesSharingRows",
                                {Rect(10, 20, 20, 40), Rect(50, 30, 60, 50)},
                                {Rect(10, 20, 60, 50)}},
                      // Two bands a row apart cost a rectangle more than the row between them.
                      TDiffCase{"NearlyTouchingBands",
                                {Rect(30, 10, 40, 20), Rect(30, 21, 40, 30)},
                                {Rect(30, 10, 40, 30)}},
                      TDiffCase{"Everything", {Rect(0, 0, 120, 90)}, {Rect(0, 0, 120, 90)}}),
    TRowNames());

TEST(ChangedRectsLimitTest, ManyBandsAreMergedDownToTheLimitCheapestFirst) {
    TPicture shown(100, 200);
    TPicture next(100, 200);
    // Six lines across the picture; merging the two closest pairs wastes the fewest pixels.
    const int rows[] = {0, 40, 44, 120, 124, 199};
    for (const int y : rows)
        next.Fill(Rect(0, y, 100, y + 1), kInk);
    const std::vector<TRect> rects = vcl::ChangedRects(shown.Buffer(), next.Buffer(), 4);
    EXPECT_EQ(rects, (std::vector<TRect>{Rect(0, 0, 100, 1), Rect(0, 40, 100, 45),
                                         Rect(0, 120, 100, 125), Rect(0, 199, 100, 200)}));
    for (const std::size_t limit : {std::size_t{0}, std::size_t{1}, std::size_t{2}}) {
        const std::vector<TRect> fewer = vcl::ChangedRects(shown.Buffer(), next.Buffer(), limit);
        ExpectCovers(shown, next, fewer, limit == 0 ? 1 : limit);
    }
}

TEST(ChangedRectsLimitTest, PicturesOfOtherSizesDifferEverywhere) {
    TPicture shown(30, 20);
    TPicture next(30, 21);
    EXPECT_EQ(vcl::ChangedRects(shown.Buffer(), next.Buffer()),
              (std::vector<TRect>{Rect(0, 0, 30, 21)}));
    EXPECT_EQ(vcl::ChangedRects(TPixelBuffer{}, next.Buffer()),
              (std::vector<TRect>{Rect(0, 0, 30, 21)}));
    EXPECT_TRUE(vcl::ChangedRects(next.Buffer(), TPixelBuffer{}).empty());
}

TEST(ChangedRectsLimitTest, PaddingBeyondTheRowsIsNotPartOfThePicture) {
    TPicture shown(30, 20);
    TPicture next(30, 20);
    next.At(30, 5) = kInk; // the first padding pixel of row 5
    EXPECT_TRUE(vcl::ChangedRects(shown.Buffer(), next.Buffer()).empty());
}

// Random scribbles: whatever the limit, every changed pixel is covered, and copying the
// rectangles onto the old picture gives the new one.
TEST(ChangedRectsLimitTest, CopyingTheRectanglesMakesThePicturesEqual) {
    std::mt19937 random(20261215);
    for (int round = 0; round < 200; ++round) {
        TPicture shown(64, 48);
        TPicture next(64, 48);
        const int marks = std::uniform_int_distribution<int>(0, 12)(random);
        for (int i = 0; i < marks; ++i) {
            const int x = std::uniform_int_distribution<int>(0, 63)(random);
            const int y = std::uniform_int_distribution<int>(0, 47)(random);
            const int w = std::uniform_int_distribution<int>(1, 64 - x)(random);
            const int h = std::uniform_int_distribution<int>(1, std::min(6, 48 - y))(random);
            next.Fill(Rect(x, y, x + w, y + h), kInk + static_cast<TPixel>(i));
        }
        const std::size_t limit = std::uniform_int_distribution<std::size_t>(1, 5)(random);
        const std::vector<TRect> rects = vcl::ChangedRects(shown.Buffer(), next.Buffer(), limit);
        ExpectCovers(shown, next, rects, limit);
        vcl::CopyRects(next.Buffer(), shown.Buffer(), rects);
        ASSERT_EQ(shown.Storage(), next.Storage()) << "round " << round;
        ASSERT_EQ(shown.DamagedGuard(), "") << "round " << round;
    }
}

} // namespace

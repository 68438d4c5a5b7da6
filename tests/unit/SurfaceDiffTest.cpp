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

const TDiffCase kDiffCases[] = {
    {"NothingChanged", {}, {}},
    {"OnePixel", {Rect(7, 9, 8, 10)}, {Rect(7, 9, 8, 10)}},
    {"FirstAndLastColumnOfARow", {Rect(0, 3, 1, 4), Rect(119, 3, 120, 4)}, {Rect(0, 3, 120, 4)}},
    {"Corners",
     {Rect(0, 0, 1, 1), Rect(119, 89, 120, 90)},
     {Rect(0, 0, 1, 1), Rect(119, 89, 120, 90)}},
    // A fill line near the bottom and a read-out near the top stay apart.
    {"ReadOutAndFillLine",
     {Rect(10, 2, 60, 14), Rect(20, 70, 100, 71)},
     {Rect(10, 2, 60, 14), Rect(20, 70, 100, 71)}},
    // Overlapping row ranges become one band as wide as both.
    {"TwoShapesSharingRows", {Rect(10, 20, 20, 40), Rect(50, 30, 60, 50)}, {Rect(10, 20, 60, 50)}},
    // Two bands a row apart cost a rectangle more than the row between them.
    {"NearlyTouchingBands", {Rect(30, 10, 40, 20), Rect(30, 21, 40, 30)}, {Rect(30, 10, 40, 30)}},
    {"Everything", {Rect(0, 0, 120, 90)}, {Rect(0, 0, 120, 90)}},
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

INSTANTIATE_TEST_SUITE_P(Pictures, ChangedRectsTest, ::testing::ValuesIn(kDiffCases), TRowNames());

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

// Rows of several widths compared in wide pieces: one pixel that differs is found wherever it
// is, in any piece or in the rest after the last, in a flat run or among varied pixels.
class OnePixelTest : public ::testing::TestWithParam<int> {};

TEST_P(OnePixelTest, IsFoundAtEveryColumn) {
    const int width = GetParam();
    for (const bool varied : {false, true}) {
        TPicture shown(width, 3);
        if (varied) {
            for (int x = 0; x < width; ++x)
                shown.At(x, 1) = 0xFF000000 | static_cast<TPixel>(x * 7919);
        }
        vcl::TRunPicture kept;
        kept.Assign(shown.Buffer());
        for (int x = 0; x < width; ++x) {
            TPicture next = shown;
            next.At(x, 1) ^= 0x00010000;
            const std::vector<TRect> expected{Rect(x, 1, x + 1, 2)};
            EXPECT_EQ(vcl::ChangedRects(shown.Buffer(), next.Buffer()), expected)
                << "column " << x << (varied ? ", varied" : ", flat");
            vcl::TRunPicture copy = kept;
            EXPECT_EQ(copy.Update(next.Buffer()), expected)
                << "column " << x << (varied ? ", varied" : ", flat");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, OnePixelTest, ::testing::Values(1, 15, 16, 17, 33, 64, 101));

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

// The compact picture of what is on screen finds the same rectangles as a comparison with the
// whole picture, and holds the new picture afterwards.
class RunPictureTest : public ::testing::TestWithParam<TDiffCase> {};

void ExpectHolds(const vcl::TRunPicture& kept, TPicture& picture) {
    ASSERT_EQ(kept.Width(), picture.Width());
    ASSERT_EQ(kept.Height(), picture.Height());
    int wrong = 0;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            wrong += kept.At(x, y) != picture.At(x, y) ? 1 : 0;
    EXPECT_EQ(wrong, 0) << "pixels the compact picture holds wrongly";
}

TEST_P(RunPictureTest, FindsWhatTheWholeComparisonFinds) {
    TPicture shown(120, 90);
    TPicture next(120, 90);
    for (const TRect& r : GetParam().Changes)
        next.Fill(r, kInk);
    vcl::TRunPicture kept;
    kept.Assign(shown.Buffer());
    EXPECT_EQ(kept.Update(next.Buffer()), GetParam().Expected);
    ExpectHolds(kept, next);
    EXPECT_TRUE(kept.Update(next.Buffer()).empty()) << "the same picture again changed something";
}

INSTANTIATE_TEST_SUITE_P(Pictures, RunPictureTest, ::testing::ValuesIn(kDiffCases), TRowNames());

// Rows of short runs, single pixels and runs cut by the row's ends, changed a little at a time
// many times over: every update agrees with ChangedRects on the pictures themselves.
TEST(RunPictureUpdateTest, AgreesWithTheWholeComparisonOverManyPaints) {
    std::mt19937 random(20261216);
    const TPixel palette[] = {kBack, kInk, 0xFF000000, 0xFFFF0000, 0xFF7F7F7F};
    const auto colour = [&] { return palette[std::uniform_int_distribution<int>(0, 4)(random)]; };
    TPicture shown(57, 31);
    for (int y = 0; y < shown.Height(); ++y) {
        for (int x = 0; x < shown.Width();) {
            const int length = std::uniform_int_distribution<int>(1, 7)(random);
            const TPixel c = colour();
            for (int k = 0; k < length && x < shown.Width(); ++k, ++x)
                shown.At(x, y) = c;
        }
    }
    vcl::TRunPicture kept;
    kept.Assign(shown.Buffer());
    ExpectHolds(kept, shown);
    for (int round = 0; round < 300; ++round) {
        TPicture next = shown;
        const int marks = std::uniform_int_distribution<int>(0, 6)(random);
        for (int i = 0; i < marks; ++i) {
            const int x = std::uniform_int_distribution<int>(0, 56)(random);
            const int y = std::uniform_int_distribution<int>(0, 30)(random);
            const int w = std::uniform_int_distribution<int>(1, std::min(5, 57 - x))(random);
            const int h = std::uniform_int_distribution<int>(1, std::min(3, 31 - y))(random);
            next.Fill(Rect(x, y, x + w, y + h), colour());
        }
        const std::size_t limit = std::uniform_int_distribution<std::size_t>(1, 5)(random);
        ASSERT_EQ(kept.Update(next.Buffer(), limit),
                  vcl::ChangedRects(shown.Buffer(), next.Buffer(), limit))
            << "round " << round;
        ExpectHolds(kept, next);
        ASSERT_FALSE(HasFailure()) << "round " << round;
        shown = next;
    }
}

TEST(RunPictureUpdateTest, AnotherSizeOrNoPictureYetIsAllChanged) {
    TPicture small(30, 20);
    TPicture taller(30, 21);
    vcl::TRunPicture kept;
    EXPECT_TRUE(kept.Empty());
    EXPECT_EQ(kept.Update(small.Buffer()), (std::vector<TRect>{Rect(0, 0, 30, 20)}));
    ExpectHolds(kept, small);
    EXPECT_EQ(kept.Update(taller.Buffer()), (std::vector<TRect>{Rect(0, 0, 30, 21)}));
    ExpectHolds(kept, taller);
    EXPECT_TRUE(kept.Update(TPixelBuffer{}).empty());
    EXPECT_TRUE(kept.Empty());
}

TEST(RunPictureUpdateTest, PaddingBeyondTheRowsIsNotPartOfThePicture) {
    TPicture shown(30, 20);
    TPicture next(30, 20);
    vcl::TRunPicture kept;
    kept.Assign(shown.Buffer());
    next.At(30, 5) = kInk; // the first padding pixel of row 5
    EXPECT_TRUE(kept.Update(next.Buffer()).empty());
}

// What the compact picture is for: an instrument's face, flat colour with a few lines and
// marks, takes a small part of the room of its pixels.
TEST(RunPictureUpdateTest, AFaceOfFlatColourTakesLittleRoom) {
    TPicture face(381, 253);
    face.Fill(Rect(50, 20, 330, 230), 0xFFFFFFFF);
    for (int y = 20; y < 230; y += 21)
        face.Fill(Rect(330, y, 340, y + 1), 0xFF000000);
    face.Fill(Rect(51, 200, 329, 229), kInk);
    vcl::TRunPicture kept;
    kept.Assign(face.Buffer());
    ExpectHolds(kept, face);
    const std::size_t pixelBytes = std::size_t{381} * 253 * sizeof(TPixel);
    EXPECT_LT(kept.Bytes(), pixelBytes / 10);
}

} // namespace

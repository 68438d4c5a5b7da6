// Clipped drawing: a primitive drawn on a buffer with a clip rectangle sets, inside the clip,
// exactly the pixels the same draw sets without one, and nothing outside it.
//
// Each primitive has a table of shapes (ordinary, swapped corners, coordinates near the ends
// of the int range, degenerate, partly outside the buffer) that runs against every clip of
// one table (inside the buffer, crossing each of its edges, one pixel, empty, inverted,
// beyond the buffer). The buffer starts with a pattern in which no two pixels are alike, so a
// pixel written with the wrong colour, or a pixel written where it should not be, shows.
#include "ClipCheck.h"
#include "PaddedBuffer.h"
#include "TestNames.h"
#include "platform/raster/Raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace {

using testing_support::PrintTo;

using raster::TClipRect;
using raster::TPixel;
using raster::TPixelBuffer;
using raster::TVertex;

constexpr int kWidth = 24;
constexpr int kHeight = 20;
constexpr TPixel kInk = 0xFF102030;
constexpr TPixel kFill = 0xFF405060;

// Pattern pixels have an alpha of 0x7F, which no drawing colour here has.
TPixel Pattern(int x, int y) {
    return 0x7F000000u | static_cast<TPixel>(y * kWidth + x + 1);
}

class TPatterned : public testing_support::TPaddedBuffer {
  public:
    TPatterned() : TPaddedBuffer(kWidth, kHeight, 0, 3) {
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                At(x, y) = Pattern(x, y);
    }

    bool Untouched() const {
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (At(x, y) != Pattern(x, y))
                    return false;
        return true;
    }
};

// One shape of one primitive; DrawsOnBuffer says whether its unclipped draw sets any pixel of
// the buffer, so that a table cannot quietly turn into one that draws nothing.
struct TShape {
    const char* Label;
    std::function<void(const TPixelBuffer&)> Draw;
    bool DrawsOnBuffer = true;
};

struct TClip {
    const char* Label;
    TClipRect Rect;
};

const std::vector<TClip> kClips = {
    {"Everywhere", {}},
    {"Inside", {6, 5, 18, 15}},
    {"LeftOf", {INT_MIN, INT_MIN, 9, INT_MAX}},
    {"RightOf", {15, INT_MIN, INT_MAX, INT_MAX}},
    {"Above", {INT_MIN, INT_MIN, INT_MAX, 7}},
    {"Below", {INT_MIN, 12, INT_MAX, INT_MAX}},
    {"OnePixel", {11, 9, 12, 10}},
    {"OneColumn", {7, INT_MIN, 8, INT_MAX}},
    {"OneRow", {INT_MIN, 13, INT_MAX, 14}},
    {"EmptyWidth", {10, 3, 10, 17}},
    {"EmptyHeight", {3, 8, 20, 8}},
    {"Inverted", {18, 15, 6, 5}},
    {"InvertedFarApart", {INT_MAX, INT_MAX, INT_MIN, INT_MIN}},
    {"BeyondBuffer", {-50, -40, 100, 90}},
    {"OverTopLeftCorner", {-7, -5, 5, 6}},
    {"OverBottomRightCorner", {20, 16, 40, 40}},
    {"OutsideBuffer", {30, -10, 60, 40}},
    {"FarOutside", {INT_MIN, INT_MIN, INT_MIN + 1, INT_MIN + 1}},
};

using TCase = std::tuple<TShape, TClip>;

struct TCaseNames {
    std::string operator()(const testing::TestParamInfo<TCase>& info) const {
        return std::string(std::get<0>(info.param).Label) + "_" + std::get<1>(info.param).Label;
    }
};

class ClipTest : public testing::TestWithParam<TCase> {};

TEST_P(ClipTest, ClippedDrawIsTheUnclippedDrawInsideTheClipAndNothingOutside) {
    const auto& [shape, clip] = GetParam();
    TPatterned whole;
    shape.Draw(whole.Buffer());
    ASSERT_EQ(whole.DamagedGuard(), "");
    ASSERT_EQ(!whole.Untouched(), shape.DrawsOnBuffer) << "the shape's unclipped draw";

    TPatterned clipped;
    shape.Draw(clipped.Buffer().ClippedTo(clip.Rect));
    EXPECT_EQ(clipped.DamagedGuard(), "");
    EXPECT_EQ(testing_support::ClipMismatches(
                  kWidth, kHeight, clip.Rect, [&](int x, int y) { return clipped.At(x, y); },
                  [&](int x, int y) { return whole.At(x, y); }, Pattern),
              "");
}

// A buffer holding only a part of the picture (the clip's rectangle within it), placed where
// that part lies, gets exactly the whole draw's pixels there, and nothing outside its own.
TEST_P(ClipTest, APartPlacedWhereItLiesGetsTheWholeDrawsPixels) {
    const auto& [shape, clip] = GetParam();
    TPatterned whole;
    shape.Draw(whole.Buffer());

    const int left = std::clamp(clip.Rect.Left, 0, kWidth);
    const int top = std::clamp(clip.Rect.Top, 0, kHeight);
    const int right = std::clamp(clip.Rect.Right, left, kWidth);
    const int bottom = std::clamp(clip.Rect.Bottom, top, kHeight);
    testing_support::TPaddedBuffer part(right - left, bottom - top, 0, 2);
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            part.At(x - left, y - top) = Pattern(x, y);
    shape.Draw(part.Buffer().PlacedAt(left, top));
    EXPECT_EQ(part.DamagedGuard(), "");
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            ASSERT_EQ(part.At(x - left, y - top), whole.At(x, y)) << "(" << x << ", " << y << ")";
}

auto Clips() {
    return testing::ValuesIn(kClips);
}

// ---------------------------------------------------------------------------------------
// The shapes, one table per primitive.

TShape FillRectShape(const char* label, int left, int top, int right, int bottom,
                     bool draws = true) {
    return {label,
            [=](const TPixelBuffer& b) { raster::FillRect(b, left, top, right, bottom, kInk); },
            draws};
}

INSTANTIATE_TEST_SUITE_P(
    FillRect, ClipTest,
    testing::Combine(testing::Values(FillRectShape("Ordinary", 3, 2, 20, 17),
                                     FillRectShape("Inverted", 20, 17, 3, 2, false),
                                     FillRectShape("WholeIntRange", INT_MIN, INT_MIN, INT_MAX,
                                                   INT_MAX),
                                     FillRectShape("FarOffBand", INT_MIN, 5, 12, INT_MAX),
                                     FillRectShape("ZeroWidth", 8, 0, 8, 20, false),
                                     FillRectShape("OnePixel", 11, 9, 12, 10),
                                     FillRectShape("OverTopLeft", -5, -5, 10, 8),
                                     FillRectShape("OverBottomRight", 15, 12, 40, 40),
                                     FillRectShape("OutsideBuffer", 24, 0, 30, 20, false)),
                     Clips()),
    TCaseNames());

TShape FrameRectShape(const char* label, int left, int top, int right, int bottom,
                      bool draws = true) {
    return {label,
            [=](const TPixelBuffer& b) { raster::FrameRect(b, left, top, right, bottom, kInk); },
            draws};
}

INSTANTIATE_TEST_SUITE_P(
    FrameRect, ClipTest,
    testing::Combine(testing::Values(FrameRectShape("Ordinary", 3, 2, 20, 17),
                                     FrameRectShape("SwappedCorners", 20, 17, 3, 2),
                                     FrameRectShape("SwappedHorizontally", 20, 2, 3, 17),
                                     // Only its far sides cross the buffer.
                                     FrameRectShape("FarOff", INT_MIN, INT_MIN, 10, 12),
                                     FrameRectShape("WholeIntRange", INT_MIN, INT_MIN, INT_MAX,
                                                    INT_MAX, false),
                                     FrameRectShape("OneWide", 9, 1, 10, 19),
                                     FrameRectShape("TwoHigh", 1, 9, 23, 11),
                                     FrameRectShape("Empty", 9, 4, 9, 15, false),
                                     FrameRectShape("OverTopLeft", -5, -5, 10, 8),
                                     FrameRectShape("OverBottomRight", 15, 12, 40, 40)),
                     Clips()),
    TCaseNames());

// Which part of an ellipse reaches the buffer unclipped: in the largest boxes only the fill
// covers it, the outline passing far outside.
enum class TReach { Both, FillOnly, None };

std::vector<TShape> EllipseShapes(const TPixel* fill) {
    const auto shape = [fill](const char* label, int x1, int y1, int x2, int y2,
                              TReach reach = TReach::Both) {
        return TShape{
            label, [=](const TPixelBuffer& b) { raster::Ellipse(b, x1, y1, x2, y2, kInk, fill); },
            reach == TReach::Both || (reach == TReach::FillOnly && fill != nullptr)};
    };
    return {
        shape("Ordinary", 2, 1, 22, 19),
        shape("SwappedCorners", 22, 19, 2, 1),
        shape("Circle", 4, 2, 20, 18),
        shape("Thin", 3, 8, 21, 11),
        shape("OneWide", 10, 2, 11, 18),
        shape("TwoHigh", 1, 9, 23, 11),
        // Far wider than the exact integer test covers: its rows come from floating point.
        shape("FarOffFlat", -1000000000, 2, 1000000000, 17),
        shape("WholeIntRange", INT_MIN, INT_MIN, INT_MAX, INT_MAX, TReach::FillOnly),
        // A far-off box whose left end reaches into the buffer.
        shape("FarOffLeftEnd", 5, -1000, INT_MAX, 1030),
        shape("Empty", 5, 5, 5, 15, TReach::None),
        shape("OverTopLeft", -10, -6, 12, 10),
        shape("OverBottomRight", 12, 9, 40, 33),
    };
}

INSTANTIATE_TEST_SUITE_P(EllipseOutline, ClipTest,
                         testing::Combine(testing::ValuesIn(EllipseShapes(nullptr)), Clips()),
                         TCaseNames());

INSTANTIATE_TEST_SUITE_P(EllipseFilled, ClipTest,
                         testing::Combine(testing::ValuesIn(EllipseShapes(&kFill)), Clips()),
                         TCaseNames());

TShape LineShape(const char* label, int x1, int y1, int x2, int y2, bool draws = true) {
    return {label, [=](const TPixelBuffer& b) { raster::Line(b, x1, y1, x2, y2, kInk); }, draws};
}

// Lines whose start lies outside a clip must still walk the pixels the unclipped line
// walks: shallow and steep slopes show any restart at a clip edge as a shifted step.
INSTANTIATE_TEST_SUITE_P(
    Line, ClipTest,
    testing::Combine(
        testing::Values(LineShape("Shallow", 1, 3, 23, 14),
                        LineShape("ShallowBackwards", 23, 14, 1, 3),
                        LineShape("Steep", 4, 1, 15, 19), LineShape("SteepBackwards", 15, 19, 4, 1),
                        LineShape("Rising", 0, 19, 23, 5), LineShape("Diagonal", 2, 2, 20, 20),
                        LineShape("Horizontal", 2, 9, 22, 9), LineShape("Vertical", 11, 0, 11, 20),
                        LineShape("FarOffDiagonal", INT_MIN, INT_MIN, INT_MAX, INT_MAX),
                        LineShape("FarOffShallow", INT_MIN, 7, INT_MAX, 13),
                        LineShape("FarOffSteep", 3, INT_MAX, 19, INT_MIN),
                        LineShape("StartFarAway", -1000, -990, 30, 25),
                        LineShape("Point", 5, 5, 5, 5, false),
                        LineShape("OverTwoEdges", -8, 3, 30, 18)),
        Clips()),
    TCaseNames());

std::vector<TShape> PolygonShapes(const TPixel* fill) {
    const auto shape = [fill](const char* label, std::vector<TVertex> points, bool draws = true) {
        return TShape{label,
                      [=](const TPixelBuffer& b) {
                          raster::Polygon(b, points.data(), points.size(), kInk, fill);
                      },
                      draws};
    };
    return {
        shape("Triangle", {{2, 1}, {22, 6}, {7, 18}}),
        shape("TriangleOtherWay", {{7, 18}, {22, 6}, {2, 1}}),
        // A needle: long, thin and slanted, so every row crosses two close edges.
        shape("Needle", {{3, 17}, {20, 2}, {21, 3}, {4, 18}}),
        // Self-intersecting: the even-odd rule leaves the middle out.
        shape("Star", {{12, 0}, {17, 19}, {1, 6}, {23, 6}, {6, 19}}),
        shape("FarOffVertices", {{INT_MIN, 0}, {INT_MAX, 10}, {5, INT_MAX}}),
        shape("FarOffWedge", {{-2000000000, -1000000000}, {20, 10}, {-2000000000, 1000000000}}),
        shape("OnePoint", {{9, 9}}),
        shape("CoincidentPoints", {{9, 9}, {9, 9}, {9, 9}}),
        shape("Collinear", {{1, 1}, {10, 10}, {20, 20}}),
        shape("OverTopLeft", {{-10, -6}, {12, -2}, {4, 9}}),
        shape("OverBottomRight", {{15, 12}, {40, 14}, {18, 40}}),
        shape("NoPoints", {}, false),
    };
}

INSTANTIATE_TEST_SUITE_P(PolygonOutline, ClipTest,
                         testing::Combine(testing::ValuesIn(PolygonShapes(nullptr)), Clips()),
                         TCaseNames());

INSTANTIATE_TEST_SUITE_P(PolygonFilled, ClipTest,
                         testing::Combine(testing::ValuesIn(PolygonShapes(&kFill)), Clips()),
                         TCaseNames());

// Clipping a clipped buffer again keeps only what both clips let through.
TEST(ClippedToTest, NarrowingTwiceKeepsTheIntersection) {
    TPatterned twice;
    raster::FillRect(twice.Buffer().ClippedTo({2, 3, 15, 12}).ClippedTo({9, -5, 40, 7}), INT_MIN,
                     INT_MIN, INT_MAX, INT_MAX, kInk);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            ASSERT_EQ(twice.At(x, y), x >= 9 && x < 15 && y >= 3 && y < 7 ? kInk : Pattern(x, y))
                << "(" << x << ", " << y << ")";
}

} // namespace

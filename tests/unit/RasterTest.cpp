// Pixel-exact tests of the raster primitives.
//
// Every picture is drawn into a small buffer whose rows are padded (Stride > Width) and which
// has a guard row above and below; every test also checks that no guard pixel changed, so a
// write past the visible area is caught even where AddressSanitizer could not see it.
#include "platform/raster/Raster.h"
#include "PaddedBuffer.h"
#include "TestNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using testing_support::PrintTo;
using testing_support::TRowNames;

using raster::TPixel;
using raster::TPixelBuffer;
using raster::TVertex;

constexpr TPixel kBlank = 0x00000000;
constexpr TPixel kInk = 0xFF102030;
constexpr TPixel kFill = 0xFF405060;

// A padded, guarded picture with the raster tests' own way of reading it.
class TGuardedPicture : public testing_support::TPaddedBuffer {
  public:
    TGuardedPicture(int width, int height) : TPaddedBuffer(width, height, kBlank, 3) {}

    int GetWidth() const { return Width(); }
    int GetHeight() const { return Height(); }
    bool Is(int x, int y, TPixel color) const { return Contains(x, y) && At(x, y) == color; }

    // '.' blank, '#' ink (outlines, lines), 'o' fill, '?' anything else.
    std::string Picture() const {
        std::string text;
        for (int y = 0; y < Height(); ++y) {
            for (int x = 0; x < Width(); ++x) {
                const TPixel pixel = At(x, y);
                text += pixel == kBlank ? '.' : pixel == kInk ? '#' : pixel == kFill ? 'o' : '?';
            }
            text += '\n';
        }
        return text;
    }
};

void ExpectPicture(const TGuardedPicture& canvas, const std::string& expected) {
    const std::string actual = canvas.Picture();
    EXPECT_TRUE(actual == expected) << "actual:\n" << actual << "expected:\n" << expected;
    EXPECT_EQ(canvas.DamagedGuard(), "");
}

// A fixed linear congruential generator, so that the "random" cases are the same everywhere.
class TRandom {
  public:
    explicit TRandom(std::uint64_t seed) : State(seed) {}
    int Between(int low, int high) {
        State = State * 6364136223846793005ULL + 1442695040888963407ULL;
        const auto range = static_cast<std::uint64_t>(std::int64_t{high} - low + 1);
        return static_cast<int>(low + static_cast<std::int64_t>((State >> 33) % range));
    }

  private:
    std::uint64_t State;
};

// ---------------------------------------------------------------------------------------
// Exact pictures: one table per primitive, all run by the same test. Each expected picture
// is a raw string whose first line is empty; its rows give the canvas size.

struct TPictureCase {
    const char* Name;
    std::function<void(const TPixelBuffer&)> Draw;
    const char* Expected;
};

// Lets GoogleTest name a failing case instead of dumping its bytes.
class PictureTest : public testing::TestWithParam<TPictureCase> {};

TEST_P(PictureTest, MatchesExpectedPixels) {
    const TPictureCase& param = GetParam();
    const std::string expected = std::string(param.Expected).substr(1);
    const auto width = static_cast<int>(expected.find('\n'));
    const auto height = static_cast<int>(std::count(expected.begin(), expected.end(), '\n'));
    ASSERT_GT(width, 0);
    TGuardedPicture canvas(width, height);
    param.Draw(canvas.Buffer());
    ExpectPicture(canvas, expected);
}

auto FillRectCall(int left, int top, int right, int bottom) {
    return [=](const TPixelBuffer& buffer) {
        raster::FillRect(buffer, left, top, right, bottom, kInk);
    };
}

constexpr const char* kBlank6x4 = R"(
......
......
......
......
)";

INSTANTIATE_TEST_SUITE_P(
    FillRect, PictureTest,
    testing::Values(
        TPictureCase{"HalfOpen", FillRectCall(1, 1, 4, 3), R"(
......
.###..
.###..
......
)"},
        TPictureCase{"ZeroWidth", FillRectCall(2, 0, 2, 4), kBlank6x4},
        TPictureCase{"ZeroHeight", FillRectCall(0, 2, 6, 2), kBlank6x4},
        TPictureCase{"InvertedIsEmpty", FillRectCall(4, 3, 1, 1), kBlank6x4},
        TPictureCase{"InvertedHorizontallyIsEmpty", FillRectCall(4, 1, 1, 3), kBlank6x4},
        TPictureCase{"PartlyLeft", FillRectCall(-5, 1, 2, 3), R"(
......
##....
##....
......
)"},
        TPictureCase{"PartlyRight", FillRectCall(4, 1, 100, 3), R"(
......
....##
....##
......
)"},
        TPictureCase{"PartlyAbove", FillRectCall(1, -7, 3, 1), R"(
.##...
......
......
......
)"},
        TPictureCase{"PartlyBelow", FillRectCall(1, 3, 3, 50), R"(
......
......
......
.##...
)"},
        TPictureCase{"WhollyLeft", FillRectCall(-5, 0, 0, 4), kBlank6x4},
        TPictureCase{"WhollyRight", FillRectCall(6, 0, 9, 4), kBlank6x4},
        TPictureCase{"WhollyAbove", FillRectCall(0, -3, 6, 0), kBlank6x4},
        TPictureCase{"WhollyBelow", FillRectCall(0, 4, 6, 9), kBlank6x4},
        TPictureCase{"WholeIntRange", FillRectCall(INT_MIN, INT_MIN, INT_MAX, INT_MAX),
                     R"(
######
######
######
######
)"},
        TPictureCase{"WholeIntRangeInverted", FillRectCall(INT_MAX, INT_MAX, INT_MIN, INT_MIN),
                     kBlank6x4},
        TPictureCase{"FarOutside", FillRectCall(INT_MAX - 5, 0, INT_MAX, 4), kBlank6x4}),
    TRowNames());

auto FrameRectCall(int left, int top, int right, int bottom) {
    return [=](const TPixelBuffer& buffer) {
        raster::FrameRect(buffer, left, top, right, bottom, kInk);
    };
}

constexpr const char* kFrame1155 = R"(
........
.#####..
.#...#..
.#...#..
.#####..
........
)";

constexpr const char* kBlank8x6 = R"(
........
........
........
........
........
........
)";

INSTANTIATE_TEST_SUITE_P(
    FrameRect, PictureTest,
    testing::Values(TPictureCase{"HalfOpen", FrameRectCall(1, 1, 6, 5), kFrame1155},
                    TPictureCase{"SwappedCorners", FrameRectCall(6, 5, 1, 1), kFrame1155},
                    TPictureCase{"SwappedHorizontally", FrameRectCall(6, 1, 1, 5), kFrame1155},
                    TPictureCase{"SwappedVertically", FrameRectCall(1, 5, 6, 1), kFrame1155},
                    TPictureCase{"OneWideIsColumn", FrameRectCall(2, 1, 3, 5), R"(
........
..#.....
..#.....
..#.....
..#.....
........
)"},
                    TPictureCase{"OneHighIsRow", FrameRectCall(1, 2, 6, 3), R"(
........
........
.#####..
........
........
........
)"},
                    TPictureCase{"OnePixelSwapped", FrameRectCall(4, 3, 3, 4), R"(
........
........
........
...#....
........
........
)"},
                    TPictureCase{"TwoByTwo", FrameRectCall(1, 1, 3, 3), R"(
........
.##.....
.##.....
........
........
........
)"},
                    TPictureCase{"TwoWide", FrameRectCall(1, 1, 3, 5), R"(
........
.##.....
.##.....
.##.....
.##.....
........
)"},
                    TPictureCase{"ZeroWidth", FrameRectCall(2, 1, 2, 5), kBlank8x6},
                    TPictureCase{"ZeroHeight", FrameRectCall(1, 3, 6, 3), kBlank8x6},
                    TPictureCase{"LeftSideClipped", FrameRectCall(-3, 1, 4, 5), R"(
........
####....
...#....
...#....
####....
........
)"},
                    TPictureCase{"BufferBorder", FrameRectCall(0, 0, 8, 6), R"(
########
#......#
#......#
#......#
#......#
########
)"},
                    TPictureCase{"JustAroundBuffer", FrameRectCall(-1, -1, 9, 7), kBlank8x6},
                    TPictureCase{"WholeIntRange", FrameRectCall(INT_MIN, INT_MIN, INT_MAX, INT_MAX),
                                 kBlank8x6},
                    TPictureCase{"HugeWithTwoSidesVisible", FrameRectCall(INT_MIN, 1, 3, INT_MAX),
                                 R"(
........
###.....
..#.....
..#.....
..#.....
..#.....
)"}),
    TRowNames());

auto LineCall(int x1, int y1, int x2, int y2) {
    return [=](const TPixelBuffer& buffer) { raster::Line(buffer, x1, y1, x2, y2, kInk); };
}

constexpr const char* kBlank8x8 = R"(
........
........
........
........
........
........
........
........
)";

INSTANTIATE_TEST_SUITE_P(
    Line, PictureTest,
    testing::Values(
        TPictureCase{"Horizontal", LineCall(1, 1, 6, 1), R"(
........
.#####..
........
)"},
        TPictureCase{"HorizontalBackwards", LineCall(6, 1, 1, 1), R"(
........
..#####.
........
)"},
        TPictureCase{"Vertical", LineCall(1, 0, 1, 3), R"(
.#.
.#.
.#.
...
)"},
        TPictureCase{"VerticalBackwards", LineCall(1, 3, 1, 0), R"(
...
.#.
.#.
.#.
)"},
        TPictureCase{"ZeroLength", LineCall(1, 1, 1, 1), R"(
...
...
...
)"},
        TPictureCase{"OneStep", LineCall(1, 1, 2, 2), R"(
...
.#.
...
)"},
        // Halfway between two rows the line takes the smaller one, both ways.
        TPictureCase{"ShallowTieTakesUpperRow", LineCall(0, 0, 6, 1), R"(
####....
....##..
)"},
        TPictureCase{"ShallowTieTakesUpperRowBackwards", LineCall(6, 1, 0, 0), R"(
.###....
....###.
)"},
        TPictureCase{"SteepTieTakesLeftColumn", LineCall(0, 0, 1, 6), R"(
#.
#.
#.
#.
.#
.#
..
)"},
        TPictureCase{"SteepTieTakesLeftColumnBackwards", LineCall(1, 6, 0, 0), R"(
..
#.
#.
#.
.#
.#
.#
)"},
        TPictureCase{"ClippedEntryAndExit", LineCall(10, 2, -10, 4), R"(
........
........
.....###
#####...
........
)"},
        TPictureCase{"ClippedDiagonal", LineCall(-3, -3, 4, 4), R"(
#.....
.#....
..#...
...#..
......
)"},
        TPictureCase{"WholeIntRangeDiagonal", LineCall(INT_MIN, INT_MIN, INT_MAX, INT_MAX), R"(
#.......
.#......
..#.....
...#....
....#...
.....#..
......#.
.......#
)"},
        TPictureCase{"WholeIntRangeAntiDiagonal",
                     LineCall(INT_MIN + 7, INT_MAX, INT_MAX, INT_MIN + 7), R"(
......#.
.....#..
....#...
...#....
..#.....
.#......
#.......
........
)"},
        // Over 2^32 columns the line rises one row just before x = 0, which only
        // exact arithmetic gets right.
        TPictureCase{"WholeIntRangeShallow", LineCall(INT_MIN, 0, INT_MAX, 1), R"(
........
########
........
)"},
        TPictureCase{"WholeIntRangeShallowBackwards", LineCall(INT_MAX, 1, INT_MIN, 0), R"(
........
########
........
)"},
        TPictureCase{"WholeIntRangeSteep", LineCall(0, INT_MIN, 1, INT_MAX), R"(
.#.
.#.
.#.
.#.
.#.
)"},
        TPictureCase{"HugeAntiDiagonalThroughMiddle",
                     LineCall(-1000000000, 1000000008, 1000000008, -1000000000), R"(
........
.......#
......#.
.....#..
....#...
...#....
..#.....
.#......
)"},
        TPictureCase{"HugeJustMissingCorner",
                     LineCall(-1000000000, 999999999, 999999999, -1000000000), kBlank8x8},
        TPictureCase{"HugeOffscreenAbove", LineCall(INT_MIN, INT_MIN, INT_MAX, -1), kBlank8x8},
        TPictureCase{"HugeOffscreenRight", LineCall(8, INT_MIN, INT_MAX, INT_MAX), kBlank8x8}),
    TRowNames());

auto EllipseCall(int x1, int y1, int x2, int y2, bool filled) {
    return [=](const TPixelBuffer& buffer) {
        raster::Ellipse(buffer, x1, y1, x2, y2, kInk, filled ? &kFill : nullptr);
    };
}

constexpr const char* kCircle8 = R"(
..####..
.#....#.
#......#
#......#
#......#
#......#
.#....#.
..####..
)";

INSTANTIATE_TEST_SUITE_P(
    Ellipse, PictureTest,
    testing::Values(
        TPictureCase{"OnePixel", EllipseCall(1, 1, 2, 2, true), R"(
...
.#.
...
)"},
        TPictureCase{"OneWideIsColumn", EllipseCall(1, 1, 2, 5, true), R"(
...
.#.
.#.
.#.
.#.
...
)"},
        TPictureCase{"OneHighIsRow", EllipseCall(1, 1, 5, 2, true), R"(
......
.####.
......
)"},
        TPictureCase{"TwoByTwo", EllipseCall(1, 1, 3, 3, true), R"(
....
.##.
.##.
....
)"},
        TPictureCase{"TwoWide", EllipseCall(1, 1, 3, 6, true), R"(
....
.##.
.##.
.##.
.##.
.##.
....
)"},
        TPictureCase{"ThreeByThree", EllipseCall(1, 1, 4, 4, true), R"(
.....
.###.
.#o#.
.###.
.....
)"},
        TPictureCase{"FiveByFive", EllipseCall(0, 0, 5, 5, true), R"(
.###.
#ooo#
#ooo#
#ooo#
.###.
)"},
        TPictureCase{"EightByEightOutlineOnly", EllipseCall(0, 0, 8, 8, false), kCircle8},
        TPictureCase{"SwappedCorners", EllipseCall(8, 8, 0, 0, false), kCircle8},
        TPictureCase{"WideFlat", EllipseCall(0, 0, 12, 5, true), R"(
..########..
.#oooooooo#.
#oooooooooo#
.#oooooooo#.
..########..
)"},
        TPictureCase{"VeryFlatKeepsEnds", EllipseCall(0, 0, 16, 2, true), R"(
################
################
)"},
        TPictureCase{"ClippedTopLeft", EllipseCall(-3, -3, 5, 5, true), R"(
oooo#.
oooo#.
oooo#.
ooo#..
###...
......
)"},
        TPictureCase{"WholeIntRangeFilled", EllipseCall(INT_MIN, INT_MIN, INT_MAX, INT_MAX, true),
                     R"(
oooo
oooo
oooo
)"},
        TPictureCase{"WholeIntRangeOutlineOnly",
                     EllipseCall(INT_MIN, INT_MIN, INT_MAX, INT_MAX, false), R"(
....
....
....
)"},
        TPictureCase{"HugeTopEdgeVisible", EllipseCall(INT_MIN, 0, INT_MAX, INT_MAX, true), R"(
########
oooooooo
oooooooo
)"},
        TPictureCase{"HugeTallSidesVisible", EllipseCall(0, INT_MIN, 6, INT_MAX, true), R"(
#oooo#
#oooo#
#oooo#
)"},
        TPictureCase{"HugeOffscreen", EllipseCall(INT_MIN, INT_MIN, -1, INT_MAX, true), R"(
....
....
....
)"}),
    TRowNames());

auto PolygonCall(std::vector<TVertex> points, bool filled) {
    return [points = std::move(points), filled](const TPixelBuffer& buffer) {
        raster::Polygon(buffer, points.data(), points.size(), kInk, filled ? &kFill : nullptr);
    };
}

constexpr const char* kSquareOutline = R"(
.......
.#####.
.#...#.
.#...#.
.#...#.
.#####.
.......
)";

INSTANTIATE_TEST_SUITE_P(
    Polygon, PictureTest,
    testing::Values(
        // Fill covers rows and columns 1 .. 4 (each edge owns its top row and left column);
        // the outline draws over the first and closes off row and column 5.
        TPictureCase{"Square", PolygonCall({{1, 1}, {5, 1}, {5, 5}, {1, 5}}, true), R"(
.......
.#####.
.#ooo#.
.#ooo#.
.#ooo#.
.#####.
.......
)"},
        TPictureCase{"SquareWithoutFill", PolygonCall({{1, 1}, {5, 1}, {5, 5}, {1, 5}}, false),
                     kSquareOutline},
        // Even-odd: the pentagon in the middle of the star is crossed twice and stays empty.
        // The fill samples the same points the outline runs through, so it stays inside it.
        TPictureCase{"PentagramHasEmptyCentre",
                     PolygonCall({{8, 0}, {13, 15}, {0, 5}, {16, 5}, {3, 15}}, true), R"(
........#.......
........#.......
.......#o#......
.......#o#......
.......#o#......
################
.#oooo#...#oooo#
..##oo#...#oo##.
....##.....##...
.....#.....#....
.....###.###....
....#ooo#ooo#...
....#oo#.#oo#...
....###...###...
...##.......##..
...#.........#..
)"},
        // A thin triangle: the fill meets the outline on every row, with no gap between them.
        TPictureCase{"ThinTriangleFillMeetsOutline", PolygonCall({{1, 3}, {14, 1}, {13, 6}}, true),
                     R"(
................
...........####.
.....######ooo#.
.####ooooooooo#.
....####ooooo#..
........####o#..
............##..
................
)"},
        // Going round the same square twice crosses every row twice on each side.
        TPictureCase{
            "SquareTracedTwiceStaysEmpty",
            PolygonCall({{1, 1}, {5, 1}, {5, 5}, {1, 5}, {1, 1}, {5, 1}, {5, 5}, {1, 5}}, true),
            kSquareOutline},
        // The lobes touch at (4, 4), where two crossings of row 4 coincide; the outline covers
        // that pixel, so the picture is symmetric.
        TPictureCase{"BowTie", PolygonCall({{0, 0}, {8, 8}, {8, 0}, {0, 8}}, true), R"(
#.......#
##.....##
#o#...#o#
#oo#.#oo#
#ooo#ooo#
#oo#.#oo#
#o#...#o#
##.....##
#.......#
)"},
        TPictureCase{"NoPoints", PolygonCall({}, true), R"(
...
...
...
)"},
        TPictureCase{"OnePointIsItsPixel", PolygonCall({{1, 2}}, true), R"(
...
...
.#.
)"},
        TPictureCase{"CoincidentPointsAreOnePixel", PolygonCall({{2, 0}, {2, 0}, {2, 0}}, true),
                     R"(
..#
...
...
)"},
        TPictureCase{"OnePointOffscreen", PolygonCall({{INT_MIN, 1}}, true), R"(
...
...
...
)"},
        TPictureCase{"TwoPointsIsSegmentWithBothEnds", PolygonCall({{1, 1}, {4, 1}}, true), R"(
......
.####.
......
)"},
        TPictureCase{"CollinearHasNoFill", PolygonCall({{0, 0}, {2, 2}, {5, 5}}, true), R"(
#.....
.#....
..#...
...#..
....#.
.....#
)"},
        TPictureCase{
            "HugeRectangleFillsBuffer",
            PolygonCall(
                {{INT_MIN, INT_MIN}, {INT_MAX, INT_MIN}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MAX}},
                true),
            R"(
oooo
oooo
oooo
)"},
        // The long edge is the exact diagonal and ends the fill's spans: the fill takes the
        // pixels left of it, the outline the diagonal itself.
        TPictureCase{
            "HugeTriangleDiagonalEdge",
            PolygonCall({{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MAX}}, true),
            R"(
#.....
o#....
oo#...
ooo#..
oooo#.
ooooo#
)"},
        // The long edge crosses every row a hair right of a whole pixel, closer than double
        // precision can tell; the outline takes that pixel and the fill starts right of it.
        TPictureCase{
            "HugeEdgeCrossingJustPastPixels",
            PolygonCall({{INT_MAX, INT_MIN}, {-2147483632, INT_MAX}, {INT_MAX, INT_MAX}}, true),
            R"(
.......#
......#o
.....#oo
....#ooo
...#oooo
..#ooooo
.#oooooo
#ooooooo
)"}),
    TRowNames());

// ---------------------------------------------------------------------------------------
// Lines: properties checked over many lines.

std::vector<TVertex> InkedPixels(const TGuardedPicture& canvas) {
    std::vector<TVertex> pixels;
    for (int y = 0; y < canvas.GetHeight(); ++y) {
        for (int x = 0; x < canvas.GetWidth(); ++x) {
            if (canvas.At(x, y) == kInk) {
                pixels.push_back({x, y});
            }
        }
    }
    return pixels;
}

// A line from the middle of a canvas to points in every octant, on the axes and on the
// diagonals: one pixel per step of the longer axis, starting at the start point, never
// reaching the end point, each pixel at most half a pixel (measured along the shorter axis)
// from the ideal line, and a tie going to the smaller coordinate.
TEST(LineTest, EveryDirectionSetsStartNotEndAndStaysNearestTheIdealLine) {
    const TVertex start{8, 8};
    const std::vector<TVertex> ends = {{15, 11}, {11, 15}, {5, 15}, {1, 11}, {1, 5},   {5, 1},
                                       {11, 1},  {15, 5},  {15, 8}, {8, 15}, {1, 8},   {8, 1},
                                       {15, 15}, {1, 15},  {1, 1},  {15, 1}, {14, 11}, {2, 5}};
    for (const TVertex& end : ends) {
        SCOPED_TRACE("to (" + std::to_string(end.X) + ", " + std::to_string(end.Y) + ")");
        TGuardedPicture canvas(17, 17);
        raster::Line(canvas.Buffer(), start.X, start.Y, end.X, end.Y, kInk);
        EXPECT_EQ(canvas.DamagedGuard(), "");
        EXPECT_TRUE(canvas.Is(start.X, start.Y, kInk));
        EXPECT_FALSE(canvas.Is(end.X, end.Y, kInk));

        const int dx = end.X - start.X;
        const int dy = end.Y - start.Y;
        const bool xMajor = std::abs(dx) >= std::abs(dy);
        const int major = xMajor ? dx : dy;
        const int minor = xMajor ? dy : dx;
        const std::vector<TVertex> pixels = InkedPixels(canvas);
        EXPECT_EQ(pixels.size(), static_cast<std::size_t>(std::abs(major)));
        for (int step = 0; step != major; step += major > 0 ? 1 : -1) {
            int hits = 0;
            for (const TVertex& pixel : pixels) {
                const int u = (xMajor ? pixel.X - start.X : pixel.Y - start.Y);
                const int v = (xMajor ? pixel.Y - start.Y : pixel.X - start.X);
                if (u != step) {
                    continue;
                }
                ++hits;
                // Distance along the minor axis, times |major|: v - step * minor / major.
                const int scaledError = v * major - step * minor;
                const int scaledHalf = std::abs(major);
                const int signedError = major > 0 ? scaledError : -scaledError;
                EXPECT_LE(std::abs(2 * signedError), scaledHalf) << "step " << step;
                EXPECT_NE(2 * signedError, scaledHalf)
                    << "a tie must go to the smaller coordinate, step " << step;
            }
            EXPECT_EQ(hits, 1) << "step " << step;
        }
    }
}

// Every line between two points of a 9 x 9 grid: drawn either way it sets the same pixels,
// apart from the start pixel of each direction.
TEST(LineTest, BothDirectionsSetTheSamePixelsApartFromTheEnds) {
    const int size = 9;
    for (int from = 0; from < size * size; ++from) {
        for (int to = 0; to < size * size; ++to) {
            const TVertex a{from % size, from / size};
            const TVertex b{to % size, to / size};
            TGuardedPicture forwards(size, size);
            TGuardedPicture backwards(size, size);
            raster::Line(forwards.Buffer(), a.X, a.Y, b.X, b.Y, kInk);
            raster::Line(backwards.Buffer(), b.X, b.Y, a.X, a.Y, kInk);
            if (from != to) {
                // Complete both with the pixel each leaves out.
                raster::FillRect(forwards.Buffer(), b.X, b.Y, b.X + 1, b.Y + 1, kInk);
                raster::FillRect(backwards.Buffer(), a.X, a.Y, a.X + 1, a.Y + 1, kInk);
            }
            const std::string there = forwards.Picture();
            const std::string back = backwards.Picture();
            ASSERT_TRUE(there == back)
                << "(" << a.X << ", " << a.Y << ") - (" << b.X << ", " << b.Y << ")\nforwards:\n"
                << there << "backwards:\n"
                << back;
        }
    }
}

// Clipping must not move a single pixel: a line drawn on a small canvas equals the same line
// drawn on a canvas big enough that nothing is clipped, cropped to the small one. Lines
// start and end on every side of the small canvas and cross it at every angle.
TEST(LineTest, ClippedLineMatchesUnclippedLineCropped) {
    const int size = 16;
    const int margin = 48;
    TRandom random(20240501);
    for (int i = 0; i < 3000; ++i) {
        const int x1 = random.Between(-margin + 1, size + margin - 2);
        const int y1 = random.Between(-margin + 1, size + margin - 2);
        const int x2 = random.Between(-margin + 1, size + margin - 2);
        const int y2 = random.Between(-margin + 1, size + margin - 2);
        TGuardedPicture small(size, size);
        TGuardedPicture big(size + 2 * margin, size + 2 * margin);
        raster::Line(small.Buffer(), x1, y1, x2, y2, kInk);
        raster::Line(big.Buffer(), x1 + margin, y1 + margin, x2 + margin, y2 + margin, kInk);
        ASSERT_EQ(small.DamagedGuard(), "");
        bool same = true;
        for (int y = 0; y < size && same; ++y) {
            for (int x = 0; x < size && same; ++x) {
                same = small.At(x, y) == big.At(x + margin, y + margin);
            }
        }
        ASSERT_TRUE(same) << "(" << x1 << ", " << y1 << ") - (" << x2 << ", " << y2
                          << ")\nclipped:\n"
                          << small.Picture();
    }
}

// Far-away end points cannot be drawn unclipped, but the pixels that reach the canvas must
// not depend on where the canvas is cut: a 16 x 16 canvas shows exactly the middle of a
// 48 x 48 one that looks at the same place. End points up to 2^31 away exercise the exact
// wide arithmetic and the search for the first visible pixel.
TEST(LineTest, FarEndPointsClipConsistently) {
    const int size = 16;
    const int border = 16;
    TRandom random(77);
    const std::array<int, 5> reaches = {1 << 10, 1 << 20, 1 << 30, INT_MAX / 2, INT_MAX};
    for (int i = 0; i < 2000; ++i) {
        const int reach = reaches[static_cast<std::size_t>(i) % reaches.size()];
        // Pick one end near the canvas and aim through it so that most lines are visible.
        const int nearX = random.Between(-4, size + 3);
        const int nearY = random.Between(-4, size + 3);
        // Keep room to shift every end point by the border.
        const int x2 = random.Between(-reach + border, reach - border);
        const int y2 = random.Between(-reach + border, reach - border);
        const int x1 = static_cast<int>(std::clamp<std::int64_t>(
            2 * std::int64_t{nearX} - x2, INT_MIN + border, INT_MAX - border));
        const int y1 = static_cast<int>(std::clamp<std::int64_t>(
            2 * std::int64_t{nearY} - y2, INT_MIN + border, INT_MAX - border));
        TGuardedPicture small(size, size);
        TGuardedPicture wide(size + 2 * border, size + 2 * border);
        raster::Line(small.Buffer(), x1, y1, x2, y2, kInk);
        raster::Line(wide.Buffer(), x1 + border, y1 + border, x2 + border, y2 + border, kInk);
        ASSERT_EQ(small.DamagedGuard(), "");
        bool same = true;
        for (int y = 0; y < size && same; ++y) {
            for (int x = 0; x < size && same; ++x) {
                same = small.At(x, y) == wide.At(x + border, y + border);
            }
        }
        ASSERT_TRUE(same) << "(" << x1 << ", " << y1 << ") - (" << x2 << ", " << y2 << ")";
    }
}

// ---------------------------------------------------------------------------------------
// Ellipses: shape properties for every box size up to 16 x 16, each size a named case.

struct TRegionMarks {
    std::vector<bool> Outside; // reached from beyond the canvas without crossing the outline
    int Components = 0;        // 8-connected pieces of the outline
};

TRegionMarks MarkRegions(const TGuardedPicture& canvas) {
    const int width = canvas.GetWidth();
    const int height = canvas.GetHeight();
    const auto index = [width](int x, int y) { return static_cast<std::size_t>(y * width + x); };
    TRegionMarks marks;
    marks.Outside.assign(static_cast<std::size_t>(width * height), false);

    // 4-connected flood from the canvas border through everything that is not outline: an
    // 8-connected closed outline stops it.
    std::vector<TVertex> pending;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if ((x == 0 || y == 0 || x == width - 1 || y == height - 1) &&
                canvas.At(x, y) != kInk) {
                marks.Outside[index(x, y)] = true;
                pending.push_back({x, y});
            }
        }
    }
    while (!pending.empty()) {
        const TVertex p = pending.back();
        pending.pop_back();
        const std::array<TVertex, 4> next = {
            {{p.X + 1, p.Y}, {p.X - 1, p.Y}, {p.X, p.Y + 1}, {p.X, p.Y - 1}}};
        for (const TVertex& n : next) {
            if (canvas.Contains(n.X, n.Y) && canvas.At(n.X, n.Y) != kInk &&
                !marks.Outside[index(n.X, n.Y)]) {
                marks.Outside[index(n.X, n.Y)] = true;
                pending.push_back(n);
            }
        }
    }

    std::vector<bool> seen(static_cast<std::size_t>(width * height), false);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (canvas.At(x, y) != kInk || seen[index(x, y)]) {
                continue;
            }
            ++marks.Components;
            seen[index(x, y)] = true;
            pending.push_back({x, y});
            while (!pending.empty()) {
                const TVertex p = pending.back();
                pending.pop_back();
                for (int ny = p.Y - 1; ny <= p.Y + 1; ++ny) {
                    for (int nx = p.X - 1; nx <= p.X + 1; ++nx) {
                        if (canvas.Is(nx, ny, kInk) && !seen[index(nx, ny)]) {
                            seen[index(nx, ny)] = true;
                            pending.push_back({nx, ny});
                        }
                    }
                }
            }
        }
    }
    return marks;
}

class EllipseShapeTest : public testing::TestWithParam<std::tuple<int, int>> {
  protected:
    static constexpr int kOffset = 2;
    static constexpr int kCanvas = 20;
};

std::string BoxSizeName(const testing::TestParamInfo<std::tuple<int, int>>& info) {
    return std::to_string(std::get<0>(info.param)) + "x" + std::to_string(std::get<1>(info.param));
}

TEST_P(EllipseShapeTest, TouchesBoxIsSymmetricConnectedAndEnclosesItsFill) {
    const auto [width, height] = GetParam();
    const int left = kOffset;
    const int top = kOffset;
    const int right = left + width;
    const int bottom = top + height;
    TGuardedPicture canvas(kCanvas, kCanvas);
    raster::Ellipse(canvas.Buffer(), left, top, right, bottom, kInk, &kFill);
    SCOPED_TRACE("picture:\n" + canvas.Picture());
    EXPECT_EQ(canvas.DamagedGuard(), "");

    bool touchesLeft = false;
    bool touchesRight = false;
    bool touchesTop = false;
    bool touchesBottom = false;
    for (int y = 0; y < kCanvas; ++y) {
        for (int x = 0; x < kCanvas; ++x) {
            const TPixel pixel = canvas.At(x, y);
            const bool inBox = x >= left && x < right && y >= top && y < bottom;
            if (!inBox) {
                ASSERT_EQ(pixel, kBlank) << "outside the box at " << x << ", " << y;
                continue;
            }
            touchesLeft |= pixel == kInk && x == left;
            touchesRight |= pixel == kInk && x == right - 1;
            touchesTop |= pixel == kInk && y == top;
            touchesBottom |= pixel == kInk && y == bottom - 1;
            const int mirrorX = left + right - 1 - x;
            const int mirrorY = top + bottom - 1 - y;
            ASSERT_EQ(pixel, canvas.At(mirrorX, y)) << "left-right mirror at " << x << ", " << y;
            ASSERT_EQ(pixel, canvas.At(x, mirrorY)) << "top-bottom mirror at " << x << ", " << y;
        }
    }
    EXPECT_TRUE(touchesLeft && touchesRight && touchesTop && touchesBottom);

    const TRegionMarks marks = MarkRegions(canvas);
    EXPECT_EQ(marks.Components, 1) << "outline has gaps";
    for (int y = 0; y < kCanvas; ++y) {
        for (int x = 0; x < kCanvas; ++x) {
            const bool outside = marks.Outside[static_cast<std::size_t>(y * kCanvas + x)];
            const TPixel pixel = canvas.At(x, y);
            if (pixel != kInk) {
                // Fill exactly where the outline encloses: nothing leaks out, nothing is missed.
                ASSERT_EQ(pixel == kFill, !outside) << "at " << x << ", " << y;
            }
        }
    }

    // The fill changes no outline pixel: without it the outline is the same.
    TGuardedPicture bare(kCanvas, kCanvas);
    raster::Ellipse(bare.Buffer(), left, top, right, bottom, kInk, nullptr);
    for (int y = 0; y < kCanvas; ++y) {
        for (int x = 0; x < kCanvas; ++x) {
            ASSERT_EQ(bare.At(x, y) == kInk, canvas.At(x, y) == kInk) << "at " << x << ", " << y;
            ASSERT_NE(bare.At(x, y), kFill);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BoxSizes, EllipseShapeTest,
                         testing::Combine(testing::Range(1, 17), testing::Range(1, 17)),
                         BoxSizeName);

TEST(EllipseTest, AnyCornerOrderDrawsTheSameEllipse) {
    const std::vector<std::array<int, 4>> boxes = {{1, 2, 11, 9}, {0, 0, 12, 12}, {3, 1, 6, 11}};
    for (const auto& box : boxes) {
        const auto [l, t, r, b] = box;
        TGuardedPicture reference(12, 12);
        raster::Ellipse(reference.Buffer(), l, t, r, b, kInk, &kFill);
        const std::array<std::array<int, 4>, 3> swapped = {
            {{r, t, l, b}, {l, b, r, t}, {r, b, l, t}}};
        for (const auto& corners : swapped) {
            SCOPED_TRACE("corners " + std::to_string(corners[0]) + ", " +
                         std::to_string(corners[1]) + ", " + std::to_string(corners[2]) + ", " +
                         std::to_string(corners[3]));
            TGuardedPicture canvas(12, 12);
            raster::Ellipse(canvas.Buffer(), corners[0], corners[1], corners[2], corners[3], kInk,
                            &kFill);
            ExpectPicture(canvas, reference.Picture());
        }
    }
}

// A circle must look round: every outline pixel centre lies within half a pixel of the
// circle through the centres of the outermost pixels, and the picture is unchanged by
// mirroring about the diagonal, which a row-by-row construction does not give for free.
TEST(EllipseTest, CirclesAreRound) {
    for (const int size : {1, 2, 3, 5, 8, 13, 20, 31, 40, 64, 101, 152}) {
        SCOPED_TRACE("size " + std::to_string(size));
        const int margin = 2;
        TGuardedPicture canvas(size + 2 * margin, size + 2 * margin);
        raster::Ellipse(canvas.Buffer(), margin, margin, margin + size, margin + size, kInk,
                        &kFill);
        EXPECT_EQ(canvas.DamagedGuard(), "");
        const double centre = margin + size / 2.0;
        const double radius = (size - 1) / 2.0;
        int outlinePixels = 0;
        for (int y = 0; y < canvas.GetHeight(); ++y) {
            for (int x = 0; x < canvas.GetWidth(); ++x) {
                ASSERT_EQ(canvas.At(x, y), canvas.At(y, x))
                    << "diagonal mirror at " << x << ", " << y;
                if (canvas.At(x, y) != kInk) {
                    continue;
                }
                ++outlinePixels;
                const double distance = std::hypot(x + 0.5 - centre, y + 0.5 - centre);
                EXPECT_LE(std::abs(distance - radius), 0.5 + 1e-9) << "at " << x << ", " << y;
            }
        }
        // A thin 8-connected circle has about 4 * sqrt(2) * radius pixels; a doubled or
        // ragged outline has clearly more.
        if (size >= 20) {
            EXPECT_LE(outlinePixels, 6.0 * radius);
        }
    }
}

// ---------------------------------------------------------------------------------------
// Polygons against a plain crossing-number test of each pixel's own point.

// Even-odd membership of the point (x, y), taken as lying a hair right of and a far smaller
// hair below it: count the edges crossed by row y at or left of x, in exact integers.
bool SampleInside(const std::vector<TVertex>& points, int x, int y) {
    bool inside = false;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const TVertex& a = points[i];
        const TVertex& b = points[(i + 1) % points.size()];
        // Just below row y: the edge must have one end at or above it and one below it.
        const bool aAbove = a.Y <= y;
        const bool bAbove = b.Y <= y;
        if (aAbove == bAbove) {
            continue;
        }
        const TVertex& upper = aAbove ? a : b;
        const TVertex& lower = aAbove ? b : a;
        const std::int64_t dy = std::int64_t{lower.Y} - upper.Y;
        const std::int64_t dx = std::int64_t{lower.X} - upper.X;
        // crossing x = upper.X + (y - upper.Y) * dx / dy <= x, times dy.
        if (dy * upper.X + (std::int64_t{y} - upper.Y) * dx <= std::int64_t{x} * dy) {
            inside = !inside;
        }
    }
    return inside;
}

std::string Describe(const std::vector<TVertex>& points) {
    // Appended piece by piece: `"(" + std::to_string(...)` trips GCC 12's -Wrestrict false
    // positive at -O3.
    std::string text;
    for (const TVertex& point : points) {
        text += '(';
        text += std::to_string(point.X);
        text += ", ";
        text += std::to_string(point.Y);
        text += ") ";
    }
    return text;
}

// Random polygons, many self-intersecting, with vertices on every side of the canvas: the
// outline pixels are exactly those of the edges drawn as lines, every vertex on the canvas is
// one of them, and every other pixel is filled exactly when its own point is inside by the
// even-odd rule. Most have 3 to 9 vertices; every tenth has dozens, beyond what the fill
// keeps on the stack.
TEST(PolygonTest, FillsPixelsByEvenOddAndOutlinesEveryEdge) {
    const int size = 16;
    TRandom random(4242);
    for (int i = 0; i < 1500; ++i) {
        const int count = i % 10 == 0 ? random.Between(33, 80) : random.Between(3, 9);
        std::vector<TVertex> points(static_cast<std::size_t>(count));
        std::generate(points.begin(), points.end(), [&random] {
            return TVertex{random.Between(-8, size + 8), random.Between(-8, size + 8)};
        });
        TGuardedPicture canvas(size, size);
        TGuardedPicture edges(size, size);
        raster::Polygon(canvas.Buffer(), points.data(), points.size(), kInk, &kFill);
        for (std::size_t k = 0; k < points.size(); ++k) {
            const TVertex& a = points[k];
            const TVertex& b = points[(k + 1) % points.size()];
            raster::Line(edges.Buffer(), a.X, a.Y, b.X, b.Y, kInk);
        }
        SCOPED_TRACE("polygon " + Describe(points) + "\n" + canvas.Picture());
        ASSERT_EQ(canvas.DamagedGuard(), "");
        for (const TVertex& point : points) {
            if (canvas.Contains(point.X, point.Y)) {
                ASSERT_EQ(canvas.At(point.X, point.Y), kInk);
            }
        }
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const TPixel expected = edges.At(x, y) == kInk       ? kInk
                                        : SampleInside(points, x, y) ? kFill
                                                                     : kBlank;
                ASSERT_EQ(canvas.At(x, y), expected) << "at " << x << ", " << y;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------
// Polygons: the fill lines up with the outline drawn through the vertices.

// Draws the polygon twice, outline alone and filled, and compares the fill with the region the
// outline encloses (the pixels the 4-connected flood from the canvas border cannot reach
// through non-outline pixels): the fill changes no outline pixel and never shows outside the
// outline, and, for a convex polygon, leaves no enclosed pixel unfilled.
testing::AssertionResult FillMatchesOutline(const std::vector<TVertex>& points, int size,
                                            bool convex) {
    TGuardedPicture bare(size, size);
    TGuardedPicture filled(size, size);
    raster::Polygon(bare.Buffer(), points.data(), points.size(), kInk, nullptr);
    raster::Polygon(filled.Buffer(), points.data(), points.size(), kInk, &kFill);
    const TRegionMarks marks = MarkRegions(bare);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const bool outline = bare.At(x, y) == kInk;
            const bool outside = marks.Outside[static_cast<std::size_t>(y * size + x)];
            const TPixel pixel = filled.At(x, y);
            const char* fault = nullptr;
            if (outline != (pixel == kInk)) {
                fault = "the fill changed the outline";
            } else if (pixel == kFill && outside) {
                fault = "fill outside the outline";
            } else if (convex && !outline && !outside && pixel != kFill) {
                fault = "hole inside the outline";
            } else if (pixel != kInk && pixel != kFill && pixel != kBlank) {
                fault = "stray colour";
            }
            if (fault != nullptr) {
                return testing::AssertionFailure() << fault << " at " << x << ", " << y << "\n"
                                                   << filled.Picture();
            }
        }
    }
    if (!filled.DamagedGuard().empty()) {
        return testing::AssertionFailure() << filled.DamagedGuard();
    }
    return testing::AssertionSuccess();
}

// The dial's needle: a long thin triangle from a tip on the rim to a narrow base across the
// hub, its corners rounded to whole pixels, at every angle round the circle, in a few sizes.
TEST(PolygonFillTest, NeedleAtEveryAngleFillsExactlyWhatItsOutlineEncloses) {
    struct TNeedle {
        double Length;
        double HalfBase;
    };
    constexpr double kDegree = 3.14159265358979323846 / 180.0;
    for (const TNeedle& size : {TNeedle{76, 4}, TNeedle{30, 2}, TNeedle{120, 7}}) {
        const int centre = static_cast<int>(size.Length) + 4;
        const auto at = [centre](double length, double angle) {
            return TVertex{static_cast<int>(std::lround(centre + length * std::cos(angle))),
                           static_cast<int>(std::lround(centre + length * std::sin(angle)))};
        };
        for (int step = 0; step < 144; ++step) {
            const double degrees = step * 2.5;
            const double angle = degrees * kDegree;
            const std::vector<TVertex> needle = {at(size.Length, angle),
                                                 at(size.HalfBase, angle - 90.0 * kDegree),
                                                 at(size.HalfBase, angle + 90.0 * kDegree)};
            EXPECT_TRUE(FillMatchesOutline(needle, 2 * centre + 1, true))
                << "length " << size.Length << ", half base " << size.HalfBase << ", " << degrees
                << " degrees: " << Describe(needle);
        }
    }
}

// The cross product of the turn at b, from a -> b to b -> c.
std::int64_t Turn(const TVertex& a, const TVertex& b, const TVertex& c) {
    return (std::int64_t{b.X} - a.X) * (std::int64_t{c.Y} - b.Y) -
           (std::int64_t{b.Y} - a.Y) * (std::int64_t{c.X} - b.X);
}

// Convex, possibly degenerate: no two turns bend opposite ways.
bool IsConvex(const std::vector<TVertex>& points) {
    bool left = false;
    bool right = false;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const std::int64_t turn =
            Turn(points[i], points[(i + 1) % points.size()], points[(i + 2) % points.size()]);
        left |= turn > 0;
        right |= turn < 0;
    }
    return !(left && right);
}

// Random triangles, thin needle-like triangles at arbitrary angles and random quadrilaterals,
// convex, concave and self-crossing. Fill outside the outline is wrong for every one of them;
// holes are checked where the polygon is convex.
TEST(PolygonFillTest, RandomTrianglesAndQuadrilateralsFillExactlyWhatTheirOutlinesEnclose) {
    constexpr int kSize = 40;
    constexpr int kMargin = 2;
    TRandom random(9001);
    const auto anywhere = [&random] {
        return TVertex{random.Between(kMargin, kSize - 1 - kMargin),
                       random.Between(kMargin, kSize - 1 - kMargin)};
    };
    for (int i = 0; i < 3000; ++i) {
        std::vector<TVertex> points;
        switch (i % 3) {
        case 0:
            points = {anywhere(), anywhere(), anywhere()};
            break;
        case 1: {
            // A tip anywhere and a base at most a few pixels wide somewhere else.
            const TVertex tip = anywhere();
            const TVertex hub = anywhere();
            const double length = std::hypot(tip.X - hub.X, tip.Y - hub.Y);
            const double halfBase = random.Between(0, 50) / 10.0;
            const double across = length > 0 ? halfBase / length : 0.0;
            const double nx = -(tip.Y - hub.Y) * across;
            const double ny = (tip.X - hub.X) * across;
            const auto corner = [&](double sign) {
                return TVertex{
                    std::clamp(static_cast<int>(std::lround(hub.X + sign * nx)), 0, kSize - 1),
                    std::clamp(static_cast<int>(std::lround(hub.Y + sign * ny)), 0, kSize - 1)};
            };
            points = {tip, corner(1.0), corner(-1.0)};
            break;
        }
        default:
            points = {anywhere(), anywhere(), anywhere(), anywhere()};
            break;
        }
        ASSERT_TRUE(FillMatchesOutline(points, kSize, IsConvex(points))) << Describe(points);
    }
}

// ---------------------------------------------------------------------------------------
// Buffers that cannot be drawn on.

TEST(BufferTest, EmptyOrMalformedBuffersAreLeftAlone) {
    std::array<TPixel, 16> pixels{};
    const TVertex triangle[] = {{0, 0}, {3, 0}, {0, 3}};
    const std::vector<std::pair<const char*, TPixelBuffer>> buffers = {
        {"NoPixels", {nullptr, 4, 4, 4}},
        {"ZeroWidth", {pixels.data(), 0, 4, 4}},
        {"ZeroHeight", {pixels.data(), 4, 0, 4}},
        {"NegativeSize", {pixels.data(), -4, -4, 4}},
        {"StrideShorterThanRow", {pixels.data(), 4, 4, 2}}};
    for (const auto& [name, buffer] : buffers) {
        SCOPED_TRACE(name);
        raster::FillRect(buffer, 0, 0, 4, 4, kInk);
        raster::FrameRect(buffer, 0, 0, 4, 4, kInk);
        raster::Line(buffer, 0, 0, 3, 2, kInk);
        raster::Ellipse(buffer, 0, 0, 4, 4, kInk, &kFill);
        raster::Polygon(buffer, triangle, 3, kInk, &kFill);
        EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(),
                                [](TPixel pixel) { return pixel == kBlank; }));
    }
}

} // namespace

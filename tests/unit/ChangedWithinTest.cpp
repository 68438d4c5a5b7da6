// The rectangle a put-up sends after a damaged rectangle was rasterised again: the smallest
// one around every pixel that differs from before, found without looking at every pixel.
#include "PaddedBuffer.h"
#include "RectPrint.h"
#include "platform/Presentation.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using raster::TPixel;
using testing_support::TPaddedBuffer;
using vcl::TRect;

constexpr TPixel kOld = 0xFF102030;
constexpr TPixel kNew = 0xFF405060;

// rect's pixels of picture, row after row, as a put-up keeps them before rasterising.
std::vector<TPixel> Before(const TPaddedBuffer& picture, const TRect& rect) {
    std::vector<TPixel> kept;
    for (int y = rect.Top; y < rect.Bottom; ++y)
        for (int x = rect.Left; x < rect.Right; ++x)
            kept.push_back(picture.At(x, y));
    return kept;
}

// Every pixel looked at, one by one.
TRect Expected(const TPaddedBuffer& picture, const TRect& rect, const std::vector<TPixel>& before) {
    TRect found{rect.Right, rect.Bottom, rect.Left, rect.Top};
    for (int y = rect.Top; y < rect.Bottom; ++y) {
        for (int x = rect.Left; x < rect.Right; ++x) {
            const auto i =
                static_cast<std::size_t>((y - rect.Top) * rect.Width() + (x - rect.Left));
            if (picture.At(x, y) != before[i])
                found = {std::min(found.Left, x), std::min(found.Top, y),
                         std::max(found.Right, x + 1), std::max(found.Bottom, y + 1)};
        }
    }
    return found.Empty() ? TRect{} : found;
}

// Rows in the order they are searched: the first differing row sets the columns, and later
// ones may only widen them, on either side, or lie within them.
TEST(ChangedWithinTest, FindsTheSmallestRectangleAroundWhatChanged) {
    struct TCase {
        const char* Label;
        std::vector<std::pair<int, int>> Changed; // (x, y) within the 12 x 6 rectangle
    };
    const TCase cases[] = {
        {"nothing", {}},
        {"one pixel", {{5, 2}}},
        {"first and last column of one row", {{0, 3}, {11, 3}}},
        {"first column only", {{0, 0}, {0, 5}}},
        {"last column only", {{11, 1}}},
        {"a later row inside the columns found", {{2, 1}, {9, 1}, {5, 4}}},
        {"a later row widens to the left", {{6, 0}, {7, 0}, {3, 2}}},
        {"a later row widens to the right", {{3, 0}, {4, 1}, {10, 5}}},
        {"a later row widens both ways", {{5, 1}, {1, 3}, {11, 3}}},
        {"a later row both inside and further right", {{4, 0}, {6, 0}, {5, 2}, {8, 2}}},
        {"only the last row", {{7, 5}}},
    };
    // The rectangle sits inside a larger picture, so its rows are not the picture's.
    const TRect rect{3, 2, 15, 8};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Label);
        TPaddedBuffer picture(20, 10, kOld, 3);
        const std::vector<TPixel> before = Before(picture, rect);
        for (const auto& [x, y] : c.Changed)
            picture.At(rect.Left + x, rect.Top + y) = kNew;
        EXPECT_EQ(vcl::ChangedWithin(picture.Buffer(), rect, before.data()),
                  Expected(picture, rect, before));
    }
}

TEST(ChangedWithinTest, AgreesWithLookingAtEveryPixelOnRandomChanges) {
    std::mt19937 random(20261217u);
    const auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    for (int round = 0; round < 2000; ++round) {
        const int width = pick(1, 24);
        const int height = pick(1, 12);
        TPaddedBuffer picture(width, height, kOld, pick(0, 3));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                picture.At(x, y) = static_cast<TPixel>(pick(0, 3));
        const int left = pick(0, width - 1);
        const int top = pick(0, height - 1);
        const TRect rect{left, top, pick(left + 1, width), pick(top + 1, height)};
        const std::vector<TPixel> before = Before(picture, rect);
        // A few pixels anywhere in the picture change, some outside the rectangle.
        for (int n = pick(0, 6); n > 0; --n)
            picture.At(pick(0, width - 1), pick(0, height - 1)) ^= 0xFF000000;
        ASSERT_EQ(vcl::ChangedWithin(picture.Buffer(), rect, before.data()),
                  Expected(picture, rect, before))
            << "round " << round;
        ASSERT_EQ(picture.DamagedGuard(), "") << "round " << round;
    }
}

} // namespace

// Text drawn by the toolkit's engine into a clipped buffer: inside the clip the very pixels of
// the unclipped draw, outside it nothing, also where glyphs overhang their cell.
#include "ClippedText.h"
#include "platform/Graphics.h"
#include "platform/qt/QtServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using raster::TPixel;
using raster::TPixelBuffer;
using testing_support::TClippedText;

class ClippedTextTest : public ::testing::TestWithParam<TClippedText::TCase> {};

// Two renderers take the same steps, one drawing unclipped and one clipped, so both go
// through the first-draw and the prepared-text paths; after each clipped draw the clipped one
// draws unclipped on the same buffer while it still paints there, which must not keep the
// clip. A third draws into a buffer that holds only a part of the picture.
TEST_P(ClippedTextTest, EqualsTheUnclippedDrawInsideTheClipAndInAPlacedPart) {
    const auto& [text, clip] = GetParam();
    const vcl::TFont font = TClippedText::FontOf(text);
    const vcl::String string = text.Text;
    vcl::qt::TQtTextRenderer reference;
    vcl::qt::TQtTextRenderer clipped;
    vcl::qt::TQtTextRenderer placed;
    const std::vector<TPixel> background = TClippedText::Background();
    const raster::TClipRect placedPart = TClippedText::PartOf(clip.Rect);

    for (int round = 0; round < 3; ++round) {
        std::vector<TPixel> expected = background;
        const TPixelBuffer expectedBuffer = TClippedText::BufferOf(expected);
        reference.Extent(font, string);
        reference.Draw(expectedBuffer, text.X, text.Y, font, string);
        reference.Release(expectedBuffer);
        ASSERT_NE(expected, background) << "the text must show for the comparison to mean much";

        std::vector<TPixel> actual = background;
        const TPixelBuffer buffer = TClippedText::BufferOf(actual);
        clipped.Extent(font, string);
        clipped.Draw(buffer.ClippedTo(clip.Rect), text.X, text.Y, font, string);
        ASSERT_EQ(TClippedText::Mismatches(actual, expected, background, clip.Rect), "")
            << "round " << round;

        std::copy(background.begin(), background.end(), actual.begin());
        clipped.Draw(buffer, text.X, text.Y, font, string);
        clipped.Release(buffer);
        ASSERT_EQ(actual, expected) << "round " << round << ": unclipped after clipped";

        // A buffer holding only the part of the picture inside the clip, placed where that
        // part lies, gets the whole draw's pixels there: a paint rasterised band by band.
        std::vector<TPixel> part = TClippedText::Cut(background, placedPart);
        const TPixelBuffer partBuffer = TClippedText::PlacedBufferOf(part, placedPart);
        placed.Draw(partBuffer, text.X, text.Y, font, string);
        placed.Release(partBuffer);
        ASSERT_EQ(part, TClippedText::Cut(expected, placedPart)) << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, ClippedTextTest, TClippedText::Cases(), TClippedText::Name);

// A paint's damage takes a text's ink bounds for every pixel it may change: a pixel outside
// them would stay stale on screen when the text changes.
class TextInkTest : public ::testing::TestWithParam<TClippedText::TText> {};

TEST_P(TextInkTest, EveryPixelDrawnLiesInsideTheInkBounds) {
    // The bounds of a text just measured come from its shaped glyphs.
    vcl::qt::TQtTextRenderer renderer;
    EXPECT_EQ(TClippedText::InkOutsideBounds(renderer, GetParam()), "");
}

TEST_P(TextInkTest, BoundsAskedAfterAnotherTextWasMeasuredHoldToo) {
    // Another text measured in between: the bounds come from the font's metrics instead.
    vcl::qt::TQtTextRenderer renderer;
    EXPECT_EQ(TClippedText::InkOutsideBounds(
                  renderer, GetParam(),
                  [&](const vcl::TFont& font) { renderer.Extent(font, u"another text"); }),
              "");
}

INSTANTIATE_TEST_SUITE_P(Texts, TextInkTest, TClippedText::Texts(), TClippedText::TextName);

} // namespace

// Text drawn through GDI into a clipped buffer: inside the clip the very pixels of the
// unclipped draw, outside it nothing; and into a buffer holding a part of the picture.
#include "ClippedText.h"
#include "platform/Platform.h"
#include "platform/win32/Win32Backend.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using raster::TPixel;
using raster::TPixelBuffer;
using testing_support::TClippedText;

// The platform started as the program starts it, so that texts come out in the program's
// faces (the bundled one where "Segoe UI" is missing).
template <class TParam> class TWithPlatform : public ::testing::TestWithParam<TParam> {
  protected:
    std::unique_ptr<vcl::TPlatform> Platform;
    void SetUp() override { Platform = std::make_unique<vcl::TPlatform>("Velometra.exe"); }
    void TearDown() override { Platform.reset(); }
};

using Win32ClippedTextTest = TWithPlatform<TClippedText::TCase>;

// Also a buffer holding only the part of the picture inside the clip, placed where that part
// lies, gets the whole draw's pixels there: a paint rasterised band by band.
TEST_P(Win32ClippedTextTest, EqualsTheUnclippedDrawInsideTheClipAndInAPlacedPart) {
    const auto& [text, clip] = GetParam();
    const vcl::TFont font = TClippedText::FontOf(text);
    const vcl::String string = text.Text;
    vcl::win32::TGdiTextRenderer renderer;
    const std::vector<TPixel> background = TClippedText::Background();

    std::vector<TPixel> expected = background;
    renderer.Draw(TClippedText::BufferOf(expected), text.X, text.Y, font, string);
    ASSERT_NE(expected, background) << "the text must show for the comparison to mean much";

    std::vector<TPixel> actual = background;
    const TPixelBuffer buffer = TClippedText::BufferOf(actual);
    renderer.Draw(buffer.ClippedTo(clip.Rect), text.X, text.Y, font, string);
    EXPECT_EQ(TClippedText::Mismatches(actual, expected, background, clip.Rect), "");

    const raster::TClipRect part = TClippedText::PartOf(clip.Rect);
    std::vector<TPixel> placed = TClippedText::Cut(background, part);
    renderer.Draw(TClippedText::PlacedBufferOf(placed, part), text.X, text.Y, font, string);
    EXPECT_EQ(placed, TClippedText::Cut(expected, part)) << "drawn into a placed part";
}

INSTANTIATE_TEST_SUITE_P(Texts, Win32ClippedTextTest, TClippedText::Cases(), TClippedText::Name);

// A paint's damage takes a text's ink bounds for every pixel it may change: a pixel outside
// them would stay stale on screen when the text changes.
using Win32TextInkTest = TWithPlatform<TClippedText::TText>;

TEST_P(Win32TextInkTest, EveryPixelDrawnLiesInsideTheInkBounds) {
    vcl::win32::TGdiTextRenderer renderer;
    EXPECT_EQ(TClippedText::InkOutsideBounds(renderer, GetParam()), "");
}

INSTANTIATE_TEST_SUITE_P(Texts, Win32TextInkTest, TClippedText::Texts(), TClippedText::TextName);

} // namespace

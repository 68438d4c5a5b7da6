// Text through GDI: drawn into a clipped buffer, inside the clip the very pixels of the
// unclipped draw, outside it nothing, and into a buffer holding a part of the picture; its
// ink within the bounds the damage takes; its extents kept per face, height and text, as GDI
// measures them.
#include "ClippedText.h"
#include "platform/Platform.h"
#include "platform/win32/Win32Backend.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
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

struct TExtentCase {
    const char* Name;
    const char16_t* Text;
};

// The platform's own renderer, as the program measures with it.
class Win32TextExtentTest : public TWithPlatform<TExtentCase> {
  protected:
    vcl::win32::TGdiTextRenderer* Renderer = nullptr;
    void SetUp() override {
        TWithPlatform::SetUp();
        Renderer = dynamic_cast<vcl::win32::TGdiTextRenderer*>(vcl::TextRenderer());
        ASSERT_NE(Renderer, nullptr);
    }

    // What GDI measures for text in font, on a screen DC of its own.
    static vcl::TPoint Gdi(const vcl::TFont& font, const vcl::String& text) {
        HDC dc = GetDC(nullptr);
        HGDIOBJ old = SelectObject(dc, vcl::win32::FontHandle(font));
        SIZE size{};
        if (!text.empty())
            GetTextExtentPoint32W(dc, vcl::win32::WideOf(text), static_cast<int>(text.size()),
                                  &size);
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
        return {size.cx, metrics.tmAscent + metrics.tmDescent};
    }
};

TEST_P(Win32TextExtentTest, KeptExtentsAreGdisForTheSameFontAndTextAndNewForAnotherFont) {
    const vcl::String text = GetParam().Text;
    vcl::TFont small;
    small.SetHeight(-12);
    vcl::TFont large;
    large.SetHeight(-20);
    const vcl::TPoint first = Renderer->Extent(small, text);
    EXPECT_EQ(first, Gdi(small, text));
    const std::size_t kept = Renderer->KeptExtents();
    EXPECT_EQ(Renderer->Extent(small, text), first);
    EXPECT_EQ(Renderer->KeptExtents(), kept) << "the same font and text measured again";

    const vcl::TPoint other = Renderer->Extent(large, text);
    EXPECT_EQ(other, Gdi(large, text));
    EXPECT_EQ(Renderer->KeptExtents(), kept + 1);
    EXPECT_GT(other.Y, first.Y);
    if (!text.empty()) {
        EXPECT_GT(other.X, first.X) << "the larger font's width is the smaller's";
    }
    // The first font's extent was not replaced by the second's.
    EXPECT_EQ(Renderer->Extent(small, text), first);
}

INSTANTIATE_TEST_SUITE_P(Texts, Win32TextExtentTest,
                         ::testing::Values(TExtentCase{"Reading", u"Livello del serbatoio: 106 L"},
                                           TExtentCase{"ScaleLabel", u"800 L"},
                                           TExtentCase{"Title", u"Simulazione Contagiri"},
                                           TExtentCase{"Accented", u"Perch\u00e9 \u00e8 cos\u00ec"},
                                           TExtentCase{"Empty", u""}),
                         [](const auto& row) { return std::string(row.param.Name); });

} // namespace

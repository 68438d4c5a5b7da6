// Texts copied from the text cache against the same texts drawn by the toolkit's engine: the
// very same pixels, at every place, size and colour the instruments use.
#include "Pixels.h"
#include "platform/Graphics.h"
#include "platform/TextCache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using raster::TPixel;

struct TTextCase {
    const char* Name;
    std::int32_t Height;
    vcl::TColor Colour;
    const char16_t* Text;
    int X, Y;
};

class KeptTextTest : public ::testing::TestWithParam<TTextCase> {};

TEST_P(KeptTextTest, MatchesTheEngine) {
    const TTextCase& c = GetParam();
    vcl::ITextRenderer* engine = vcl::TextRenderer();
    ASSERT_NE(engine, nullptr);
    vcl::TFont font;
    font.SetHeight(c.Height);
    font.SetColor(c.Colour);
    const vcl::String text = c.Text;
    const vcl::TPoint extent = engine->Extent(font, text);
    constexpr int kWidth = 120, kHeight = 60;
    constexpr TPixel kFace = 0xFFF0F0F0;

    std::vector<TPixel> expected(kWidth * kHeight, kFace);
    const raster::TPixelBuffer expectedBuffer{expected.data(), kWidth, kHeight, kWidth};
    engine->Draw(expectedBuffer, c.X, c.Y, font, text);
    engine->Release(expectedBuffer);
    ASSERT_NE(std::count(expected.begin(), expected.end(), kFace),
              static_cast<std::ptrdiff_t>(expected.size()))
        << "the text must show somewhere for the comparison to mean anything";

    vcl::TTextCache cache;
    for (int round = 0; round < 3; ++round) {
        std::vector<TPixel> actual(kWidth * kHeight, kFace);
        const raster::TPixelBuffer buffer{actual.data(), kWidth, kHeight, kWidth};
        cache.Draw(*engine, buffer, c.X, c.Y, font, text, extent);
        engine->Release(buffer);
        ASSERT_EQ(actual, expected) << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Labels, KeptTextTest,
    ::testing::Values(TTextCase{"ScaleLabel", -13, 0x000000, u"100", 20, 20},
                      TTextCase{"ColouredReading", -16, 0x800000, u"46", 7, 9},
                      TTextCase{"TankLabelCutOnTheRight", -13, 0x000000, u"800 L", 95, 20},
                      TTextCase{"TitleCutOnTheLeft", -20, 0x000000, u"Contagiri", -9, 5},
                      TTextCase{"CutAtTheTop", -13, 0x0000FF, u"Lg80", 30, -6},
                      TTextCase{"CutAtTheBottom", -19, 0x000000, u"gyL", 50, 47},
                      TTextCase{"Large", -30, 0x004000, u"720 L", 3, 12}),
    [](const ::testing::TestParamInfo<TTextCase>& row) { return std::string(row.param.Name); });

} // namespace

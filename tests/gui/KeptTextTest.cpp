// Texts copied from the text cache against the same texts drawn by the toolkit's engine: the
// very same pixels, at every place, size and colour the instruments use.
#include "Pixels.h"
#include "TestNames.h"
#include "platform/Graphics.h"
#include "platform/TextCache.h"
#include "platform/qt/QtSupport.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testing_support::PrintTo;
using testing_support::TRowNames;

using raster::TPixel;

// Checks that text drawn by the shorter routes matches the toolkit's pixel for pixel. The
// parameterised test draws a text straight through the engine, then repeatedly through a
// TTextCache, into buffers of the same size and background, and compares them. The second test
// measures and draws with the engine and compares the results with QFontMetrics and QPainter. The
// engine is thus the reference in the first test and is itself held against Qt in the second.
struct TTextCase {
    const char* Name;
    // Negative, with the font's size in pixels as its magnitude: -13 asks for 13 pixels.
    std::int32_t Height;
    vcl::TColor Colour;
    const char16_t* Text;
    // The text's upper left corner, not its baseline. It may lie outside the 120 x 60 image, which
    // cuts the text at that edge.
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
    // One cache serves all the rounds, so whatever it keeps from one draw is there for the next.
    // The buffer is new each time: pixels missing from a later draw cannot be covered by those of
    // an earlier one.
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
    TRowNames());

// A text's first draw reuses the shaping done to measure it; measure and pixels must be the
// toolkit's own, as QFontMetrics and QPainter::drawText give them.
TEST(FirstDrawTest, MeasuresAndDrawsAsTheToolkitDoes) {
    vcl::ITextRenderer* engine = vcl::TextRenderer();
    ASSERT_NE(engine, nullptr);
    constexpr int kWidth = 420, kHeight = 60;
    for (const std::int32_t height : {-11, -13, -16, -20, -24, -32}) {
        vcl::TFont font;
        font.SetHeight(height);
        font.SetColor(0x000080);
        const QFont qfont = vcl::qt::ToQFont(font);
        const QFontMetrics metrics(qfont);
        // Texts no other test draws, so that each is new to the renderer here.
        for (const int n : {0, 7, 41, 388, 799, 1234567}) {
            // The no-break space at the end leaves no ink but still counts in the advance, and
            // letter pairs such as AV are ones that fonts often kern, so adding up single glyph
            // widths could miss the total.
            for (const QString& text :
                 {QStringLiteral("Livello del serbatoio: %1 L").arg(n),
                  QStringLiteral("%1 L\u00A0").arg(n), QStringLiteral("AVAToVf %1").arg(n)}) {
                const vcl::String s = text.toStdU16String();
                const vcl::TPoint extent = engine->Extent(font, s);
                EXPECT_EQ(extent.X, metrics.horizontalAdvance(text)) << text.toStdString();
                QImage expected(kWidth, kHeight, QImage::Format_RGB32);
                expected.fill(0xFFF0F0F0);
                {
                    QPainter painter(&expected);
                    painter.setFont(qfont);
                    painter.setPen(vcl::qt::ToQColor(font.Color()));
                    // drawText takes the baseline while the engine's Draw takes the top of the
                    // text, so the ascent is added to 9 to put both at the same height.
                    painter.drawText(QPoint(3, 9 + metrics.ascent()), text);
                }
                QImage actual(kWidth, kHeight, QImage::Format_RGB32);
                actual.fill(0xFFF0F0F0);
                // The stride is in pixels. A 32-bit QImage row has no padding, so it equals the
                // width.
                const raster::TPixelBuffer buffer{reinterpret_cast<TPixel*>(actual.bits()), kWidth,
                                                  kHeight, kWidth};
                engine->Draw(buffer, 3, 9, font, s);
                engine->Release(buffer);
                EXPECT_EQ(actual, expected) << text.toStdString() << " at " << -height << " px";
            }
        }
    }
}

} // namespace

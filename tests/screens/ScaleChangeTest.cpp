// Screens of whole device pixel ratio R (a Wayland output's scale): the form works at R × 96
// DPI in device pixels, the toolkit's widgets get logical pixels (device / R), and the
// instruments come out pixel for pixel as on a screen of that DPI and ratio 1.
#include "Fixture.h"
#include "platform/qt/QtWidgets.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <string>

using namespace vcl;
using namespace testing_support;

namespace {

// Device rectangles in logical pixels: the smallest cover, exact when the edges divide.
struct TLogicalCase {
    int Ratio;
    TRect Device;
    QRect Logical;
};

class ToLogicalTest : public ::testing::TestWithParam<TLogicalCase> {};

TEST_P(ToLogicalTest, CoversTheDeviceRectangle) {
    const TLogicalCase& c = GetParam();
    EXPECT_EQ(qt::ToLogical(c.Device, c.Ratio), c.Logical);
    // Back in device pixels the cover holds the rectangle.
    const QRegion device = qt::ToDevice(QRegion(c.Logical), c.Ratio);
    const QRect original(c.Device.Left, c.Device.Top, c.Device.Width(), c.Device.Height());
    EXPECT_EQ(device.intersected(original), QRegion(original));
    EXPECT_EQ(qt::ToLogical(QRegion(original), c.Ratio), QRegion(c.Logical));
}

INSTANTIATE_TEST_SUITE_P(
    Ratios, ToLogicalTest,
    ::testing::Values(TLogicalCase{1, TRect{3, 5, 10, 11}, QRect(3, 5, 7, 6)},
                      TLogicalCase{2, TRect{16, 16, 402, 522}, QRect(8, 8, 193, 253)},
                      TLogicalCase{2, TRect{3, 5, 10, 11}, QRect(1, 2, 4, 4)},
                      TLogicalCase{3, TRect{48, 48, 627, 807}, QRect(16, 16, 193, 253)},
                      TLogicalCase{3, TRect{4, 2, 5, 7}, QRect(1, 0, 1, 3)},
                      TLogicalCase{2, TRect{-3, -1, 1, 1}, QRect(-2, -1, 3, 2)}),
    [](const auto& param) { return "Case" + std::to_string(param.index); });

TEST(WholeRatioTest, FractionalAndSmallRatiosCountAsOne) {
    EXPECT_EQ(qt::WholeRatio(1.0), 1);
    EXPECT_EQ(qt::WholeRatio(2.0), 2);
    EXPECT_EQ(qt::WholeRatio(3.0), 3);
    EXPECT_EQ(qt::WholeRatio(1.25), 1);
    EXPECT_EQ(qt::WholeRatio(1.5), 1);
    EXPECT_EQ(qt::WholeRatio(0.5), 1);
}

QScreen* NamedScreen(const QString& name) {
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->name() == name)
            return screen;
    }
    return nullptr;
}

// A move of the window from a screen of one ratio to one of another.
struct TScaleCase {
    const char* Label;
    int From;
    int To;
};

class ScaleChangeTest : public TCreatedForm1Fixture,
                        public ::testing::WithParamInterface<TScaleCase> {
  protected:
    QWidget* Window() const { return qt::Widget(*Form); }

    void SetUp() override {
        TCreatedForm1Fixture::SetUp();
        ASSERT_NE(NamedScreen(QStringLiteral("Scale2")), nullptr)
            << "the scaled offscreen configuration is not in use";
        ASSERT_EQ(NamedScreen(QStringLiteral("Scale2"))->devicePixelRatio(), 2.0)
            << "the offscreen platform ignores the screens' ratio";
        Form->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window()));
    }
    void MoveTo(const QString& screenName, int dpi) {
        Window()->windowHandle()->setScreen(NamedScreen(screenName));
        ASSERT_TRUE(QTest::qWaitFor([&] { return Form->PixelsPerInch() == dpi; }))
            << "the form is at " << Form->PixelsPerInch() << " DPI on " << screenName.toStdString();
        QTest::qWait(50);
    }
    // Both instruments' panels as the toolkit draws them, in device pixels.
    QImage Panels() const {
        const QPixmap panel1 = qt::Widget(*Form->Panel1)->grab();
        const QPixmap panel2 = qt::Widget(*Form->Panel2)->grab();
        QImage both(panel1.width() + panel2.width(), std::max(panel1.height(), panel2.height()),
                    QImage::Format_RGB32);
        both.fill(Qt::black);
        QImage first = panel1.toImage().convertToFormat(QImage::Format_RGB32);
        QImage second = panel2.toImage().convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < first.height(); ++y)
            for (int x = 0; x < first.width(); ++x)
                both.setPixel(x, y, first.pixel(x, y));
        for (int y = 0; y < second.height(); ++y)
            for (int x = 0; x < second.width(); ++x)
                both.setPixel(first.width() + x, y, second.pixel(x, y));
        return both;
    }
};

TEST_P(ScaleChangeTest, WorksInDevicePixelsAndDrawsAsAtThatDpi) {
    const TScaleCase& c = GetParam();
    const auto screenOf = [](int ratio) { return QStringLiteral("Scale%1").arg(ratio); };
    if (c.From != 1)
        MoveTo(screenOf(c.From), 96 * c.From);
    MoveTo(screenOf(c.To), 96 * c.To);
    const int r = c.To;
    ASSERT_EQ(qt::WholeRatio(Window()->devicePixelRatio()), r);

    // The layout in device pixels, the widgets in logical ones: the 96-DPI numbers.
    EXPECT_EQ(Form->ClientWidth(), 685 * r);
    EXPECT_EQ(Form->ClientHeight(), 356 * r);
    EXPECT_EQ(Window()->size(), QSize(685, 356));
    EXPECT_EQ(qt::Widget(*Form->Panel2)->geometry(), QRect(246, 8, 423, 273));
    EXPECT_EQ(Form->Panel2->BoundsRect(), (TRect{246 * r, 8 * r, 669 * r, 281 * r}));
    QWidget* button = qt::Widget(*Form->Button2);
    EXPECT_EQ(button->geometry(), QRect(336, 287, 97, 37));
    // The button's text: its device height over the ratio, in logical pixels.
    const int fontHeight = -Form->Button2->Font().Height();
    const QFont font = button->font();
    const double logicalHeight =
        font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * button->logicalDpiY() / 72.0;
    EXPECT_NEAR(logicalHeight * r, fontHeight, 0.01);

    // Pixel for pixel what a screen of r × 96 DPI and ratio 1 shows.
    const QImage scaled = Panels();
    EXPECT_EQ(scaled.size(), QSize((213 + 423) * r, 273 * r));
    if (r > 1) {
        MoveTo(QStringLiteral("Dpi%1").arg(96 * r), 96 * r);
        ASSERT_EQ(Window()->devicePixelRatio(), 1.0);
        const QImage plain = Panels();
        EXPECT_TRUE(scaled == plain)
            << "the instruments at ratio " << r << " differ from " << 96 * r << " DPI";
    }
}

INSTANTIATE_TEST_SUITE_P(Moves, ScaleChangeTest,
                         ::testing::Values(TScaleCase{"StaysAt1", 1, 1},
                                           TScaleCase{"From1To2", 1, 2},
                                           TScaleCase{"From2To1", 2, 1},
                                           TScaleCase{"From1To3", 1, 3},
                                           TScaleCase{"From3To2", 3, 2}),
                         [](const auto& param) { return std::string(param.param.Label); });

} // namespace

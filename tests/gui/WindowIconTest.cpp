// The window's icon comes from pixels built into the program; they are the icon's PNG, and
// the window shows them as the PNG would.
#include "Fixture.h"
#include "platform/qt/QtIconPixels.h"
#include "platform/qt/QtWidgets.h"

#include <QIcon>
#include <QImage>
#include <QWidget>

#include <cstdint>

using namespace vcl;
using namespace testing_support;

namespace {

// The PNG that packaging installs as the program's icon, decoded by the toolkit.
QImage IconPng() {
    return QImage(QStringLiteral(VELOMETRA_ICON_PNG)).convertToFormat(QImage::Format_ARGB32);
}

int DifferingPixels(const QImage& a, const QImage& b) {
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            differing += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return differing;
}

TEST(WindowIconTest, TheBuiltInPixelsAreThePng) {
    const QImage png = IconPng();
    ASSERT_FALSE(png.isNull()) << VELOMETRA_ICON_PNG;
    ASSERT_EQ(png.width(), vcl::qt::kIconWidth);
    ASSERT_EQ(png.height(), vcl::qt::kIconHeight);
    int differing = 0, translucent = 0;
    for (int y = 0; y < png.height(); ++y) {
        for (int x = 0; x < png.width(); ++x) {
            const std::uint32_t built = vcl::qt::kIconPixels[y * vcl::qt::kIconWidth + x];
            differing += built != png.pixel(x, y) ? 1 : 0;
            translucent += (built >> 24) != 0xFF ? 1 : 0;
        }
    }
    EXPECT_EQ(differing, 0) << "the icon changed: run scripts/icon-pixels.py again";
    // The corners are see-through: the alpha channel made it into the pixels.
    EXPECT_GT(translucent, 0);
}

class WindowIconFormTest : public TForm1Fixture {};

TEST_F(WindowIconFormTest, TheWindowShowsTheIconAtItsOwnSize) {
    TForm1& form = CreateForm();
    const QIcon icon = vcl::qt::Widget(form)->windowIcon();
    ASSERT_EQ(icon.availableSizes(), QList<QSize>{QSize(32, 32)});
    // Compared premultiplied, as the window system is handed them.
    const QImage shown =
        icon.pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage png = IconPng().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(shown.size(), png.size());
    EXPECT_EQ(DifferingPixels(shown, png), 0);
}

} // namespace

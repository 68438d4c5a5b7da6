// The window's icon comes from pixels built into the program; they are the icon's PNGs, and
// the window shows them as the PNGs would, at every size it carries.
#include "Fixture.h"
#include "platform/qt/QtIconPixels.h"
#include "platform/qt/QtWidgets.h"

#include <QIcon>
#include <QImage>
#include <QWidget>

#include <cstdint>
#include <string>

using namespace vcl;
using namespace testing_support;

namespace {

// The PNG of one size that packaging installs as the program's icon, decoded by the toolkit.
QImage IconPng(int size) {
    const std::string path = std::string(VELOMETRA_ICON_DIR) + "/" + std::to_string(size) + "x" +
                             std::to_string(size) + "/velometra.png";
    return QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_ARGB32);
}

int DifferingPixels(const QImage& a, const QImage& b) {
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            differing += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return differing;
}

class BuiltInIconTest : public ::testing::TestWithParam<vcl::qt::TIconImage> {};

TEST_P(BuiltInIconTest, ThePixelsAreThePngOfTheirSize) {
    const int size = GetParam().Size;
    const QImage png = IconPng(size);
    ASSERT_FALSE(png.isNull()) << size;
    ASSERT_EQ(png.size(), QSize(size, size));
    int differing = 0, translucent = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const std::uint32_t built = GetParam().Pixels[y * size + x];
            differing += built != png.pixel(x, y) ? 1 : 0;
            translucent += (built >> 24) != 0xFF ? 1 : 0;
        }
    }
    EXPECT_EQ(differing, 0) << "the icon changed: run scripts/make-icons.sh again";
    // The corners are see-through: the alpha channel made it into the pixels.
    EXPECT_GT(translucent, 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, BuiltInIconTest, ::testing::ValuesIn(vcl::qt::kIconImages),
                         [](const auto& row) { return "Size" + std::to_string(row.param.Size); });

class WindowIconFormTest : public TForm1Fixture {};

TEST_F(WindowIconFormTest, TheWindowCarriesEverySizeAsItsPng) {
    TForm1& form = CreateForm();
    const QIcon icon = vcl::qt::Widget(form)->windowIcon();
    const QList<QSize> sizes{QSize(16, 16), QSize(24, 24), QSize(32, 32), QSize(48, 48),
                             QSize(64, 64)};
    ASSERT_EQ(icon.availableSizes(), sizes);
    for (const QSize& size : sizes) {
        // Compared premultiplied, as the window system is handed them.
        const QImage shown =
            icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QImage png =
            IconPng(size.width()).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        ASSERT_EQ(shown.size(), png.size());
        EXPECT_EQ(DifferingPixels(shown, png), 0) << size.width();
    }
}

} // namespace

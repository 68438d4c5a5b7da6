// The window moved to a screen of another DPI: the toolkit's screen change reaches the form,
// which rescales from the size the window has and is painted again in full.
#include "Fixture.h"
#include "TestNames.h"
#include "platform/qt/QtWidgets.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <optional>
#include <ostream>
#include <string>

using namespace vcl;
using namespace testing_support;

namespace {

using testing_support::PrintTo;
using testing_support::TRowNames;

struct TScreenChangeCase {
    const char* Label;
    std::optional<QSize> UserSize; // the size the user gave the window before the move
    bool Maximised;
    bool MoveByHand; // dragged across rather than sent to the screen by the system
};

class ScreenChangeTest : public TCreatedForm1Fixture,
                         public ::testing::WithParamInterface<TScreenChangeCase> {
  protected:
    QScreen* Left = nullptr;
    QScreen* Right = nullptr;
    int Paints1 = 0;
    int Paints2 = 0;

    void SetUp() override {
        TCreatedForm1Fixture::SetUp();
        const auto screens = QGuiApplication::screens();
        ASSERT_EQ(screens.size(), 2) << "the two-screen offscreen configuration is not in use";
        Left = screens[0];
        Right = screens[1];
        ASSERT_EQ(Left->logicalDotsPerInch(), 96);
        ASSERT_EQ(Right->logicalDotsPerInch(), 144);
        Count(Form->PaintBox1, Paints1);
        Count(Form->PaintBox2, Paints2);
    }
    static void Count(TPaintBox* box, int& paints) {
        TNotifyEvent original = box->OnPaint();
        box->SetOnPaint([original, &paints](TObject* sender) {
            ++paints;
            original(sender);
        });
    }
    QWidget* Window() const { return qt::Widget(*Form); }
};

TEST_P(ScreenChangeTest, RescalesFromTheCurrentSizeAndRepaintsEverything) {
    const TScreenChangeCase& c = GetParam();
    Form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window()));
    if (c.UserSize) {
        Window()->resize(*c.UserSize);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Window()->size() == *c.UserSize; }));
    }
    if (c.Maximised) {
        Window()->showMaximized();
        ASSERT_TRUE(QTest::qWaitFor([&] { return Window()->isMaximized(); }));
    }
    QTest::qWait(50);
    ASSERT_EQ(Form->PixelsPerInch(), 96);
    const QSize before = Window()->size();
    ASSERT_EQ(QSize(Form->ClientWidth(), Form->ClientHeight()), before)
        << "the form does not know the size the window has";
    const int paints1 = Paints1;
    const int paints2 = Paints2;
    // Where and how large the system made the window on the new screen: recorded as the
    // screen change is announced, before the form's queued rescale runs.
    std::optional<QRect> placed;
    const QMetaObject::Connection watch =
        QObject::connect(Window()->windowHandle(), &QWindow::screenChanged, [&] {
            if (!placed)
                placed = Window()->geometry();
        });

    if (c.MoveByHand)
        Window()->move(Right->geometry().x() + 100, 50);
    else
        Window()->windowHandle()->setScreen(Right);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form->PixelsPerInch() == 144; }))
        << "the screen change did not reach the form";
    QObject::disconnect(watch);
    ASSERT_TRUE(placed) << "the window never heard of its new screen";
    // Repainted in full: both surfaces, at their new sizes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Paints1 > paints1 && Paints2 > paints2; }));
    QTest::qWait(50);

    // A maximised window keeps what the system gave it there; any other grows from the size
    // it had when it arrived.
    const QSize arrived = placed->size();
    const QSize expected =
        c.Maximised ? arrived
                    : QSize(MulDiv(arrived.width(), 144, 96), MulDiv(arrived.height(), 144, 96));
    if (!c.Maximised) {
        EXPECT_EQ(arrived, before) << "the system resized the window on the way";
    }
    EXPECT_EQ(Window()->size(), expected);
    EXPECT_EQ(QSize(Form->ClientWidth(), Form->ClientHeight()), expected);
    EXPECT_EQ(Window()->isMaximized(), c.Maximised);
    if (c.Maximised) {
        EXPECT_EQ(Window()->size(), Right->availableGeometry().size())
            << "a maximised window fills its new screen";
    }
    EXPECT_EQ(Window()->pos(), placed->topLeft()) << "the window must stay where the system put it";
    if (c.MoveByHand) {
        EXPECT_EQ(Window()->pos(), QPoint(Right->geometry().x() + 100, 50));
    }

    // The controls at their 144-DPI places, and the surfaces painted at that size.
    EXPECT_EQ(Form->Panel1->BoundsRect(), Rect(12, 12, 332, 422));
    EXPECT_EQ(Form->PaintBox1->BoundsRect(), Rect(12, 12, 302, 392));
    EXPECT_EQ(Form->Button4->BoundsRect(), Rect(842, 431, 987, 486));
    EXPECT_EQ(Form->Font().Height(), -18);
    EXPECT_EQ(Form->PaintBox1->Shown().Width, 290);
    EXPECT_EQ(Form->PaintBox1->Shown().Height, 380);
    EXPECT_EQ(Form->PaintBox2->Shown().Width, 572);
    EXPECT_EQ(Form->PaintBox2->Shown().Height, 380);
    EXPECT_EQ(qt::Widget(*Form->Panel2)->geometry(), QRect(369, 12, 635, 410));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenChangeTest,
    ::testing::Values(TScreenChangeCase{"LayoutSize", std::nullopt, false, false},
                      TScreenChangeCase{"SizeTheUserGave", QSize(800, 500), false, false},
                      TScreenChangeCase{"DraggedAcross", QSize(701, 401), false, true},
                      TScreenChangeCase{"Maximised", std::nullopt, true, false}),
    TRowNames());

} // namespace

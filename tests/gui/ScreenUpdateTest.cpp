// What reaches the toolkit after a paint: only the pixels that changed, or nothing; and an
// exposed window is put up complete.
#include "Fixture.h"
#include "OnScreen.h"
#include "Pixels.h"
#include "TestNames.h"
#include "platform/qt/QtWidgets.h"

#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QObject>
#include <QPaintEvent>
#include <QPixmap>
#include <QRegion>
#include <QScreen>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

using namespace vcl;
using namespace testing_support;

namespace {

using testing_support::PrintTo;
using testing_support::TRowNames;

// Collects the regions of the paint events that reach one widget.
class TPaintSpy final : public QObject {
  public:
    explicit TPaintSpy(QWidget* widget) : FWidget(widget) { widget->installEventFilter(this); }
    ~TPaintSpy() override { FWidget->removeEventFilter(this); }
    QRegion Painted;
    int Events = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == FWidget && event->type() == QEvent::Paint) {
            Painted += static_cast<QPaintEvent*>(event)->region();
            ++Events;
        }
        return false;
    }

  private:
    QWidget* FWidget;
};

class ScreenUpdateTest : public TCountedPaintsFixture {
  protected:
    // The region put up for box, in the paint box's own coordinates.
    static QRegion InBox(const QRegion& painted, const TPaintBox& box) {
        return painted.intersected(QRect(box.Left(), box.Top(), box.Width(), box.Height()))
            .translated(-box.Left(), -box.Top());
    }
    static long Area(const QRegion& region) {
        long area = 0;
        for (const QRect& r : region)
            area += static_cast<long>(r.width()) * r.height();
        return area;
    }
};

// Requests whose paint draws the same picture again: the paint handler runs once for each
// batch of requests, and the panel is not repainted at all.
struct TUnchangedCase {
    const char* Label;
    std::function<void(TRecordingTimers&, TForm1&)> Request;
    int GaugePaints;
    int TankPaints;
};

class UnchangedPaintTest : public ScreenUpdateTest,
                           public ::testing::WithParamInterface<TUnchangedCase> {};

TEST_P(UnchangedPaintTest, RunsThePaintButPutsNothingOnScreen) {
    Create(96);
    TPaintSpy gauge(vcl::qt::Widget(*Form->Panel1));
    TPaintSpy tank(vcl::qt::Widget(*Form->Panel2));
    const int before1 = Paints1, before2 = Paints2;
    GetParam().Request(Timers, *Form);
    Settle();
    EXPECT_EQ(Paints1 - before1, GetParam().GaugePaints);
    EXPECT_EQ(Paints2 - before2, GetParam().TankPaints);
    EXPECT_EQ(gauge.Events, 0) << "the dial's panel was repainted";
    EXPECT_EQ(tank.Events, 0) << "the tank's panel was repainted";
}

INSTANTIATE_TEST_SUITE_P(Requests, UnchangedPaintTest,
                         ::testing::Values(TUnchangedCase{"TankIdleTick",
                                                          [](TRecordingTimers& timers, TForm1& f) {
                                                              ASSERT_TRUE(timers.Fire(*f.Timer2));
                                                          },
                                                          0, 1},
                                           TUnchangedCase{"ThreeRequestsBeforeThePaint",
                                                          [](TRecordingTimers&, TForm1& f) {
                                                              f.PaintBox2->Invalidate();
                                                              f.Panel1->Invalidate();
                                                              f.PaintBox2->Invalidate();
                                                              f.Panel1->Invalidate();
                                                          },
                                                          1, 1},
                                           // A level stored out of range is clamped by the paint,
                                           // which then draws what the screen shows already.
                                           TUnchangedCase{"LevelClampedToEmpty",
                                                          [](TRecordingTimers&, TForm1& f) {
                                                              TForm1Access::SetTankLevel(f, -40);
                                                              f.PaintBox2->Invalidate();
                                                          },
                                                          0, 1}),
                         TRowNames());

TEST_F(ScreenUpdateTest, AClampingPaintStillRunsWhenNothingOnScreenChanges) {
    Create(96);
    TForm1Access::SetTankLevel(*Form, 5000);
    Form->PaintBox2->Invalidate();
    Settle();
    EXPECT_EQ(Form->TankLevel(), 800) << "the paint's clamp ran";
}

struct TStepCase {
    const char* Label;
    int Dpi;
};

class StepTest : public ScreenUpdateTest, public ::testing::WithParamInterface<TStepCase> {};

// A needle step: the old and the new needle and the read-out change, the scale and the
// title do not; only the rows around what changed are put up.
TEST_P(StepTest, ANeedleStepPutsUpOnlyTheNeedlesAndTheReadOut) {
    Create(GetParam().Dpi);
    TPaintBox& box = *Form->PaintBox1;
    Form->ButtonContagiri->Click();
    Settle();
    const std::vector<raster::TPixel> before = Copy(box.Shown());
    TPaintSpy spy(vcl::qt::Widget(*Form->Panel1));
    ASSERT_TRUE(Timers.Fire(*Form->Timer1));
    Settle();
    const QRegion changed = ChangedRegion(before, box.Shown());
    const QRegion painted = InBox(spy.Painted, box);
    const raster::TPixel red = Px(clRed);
    int oldNeedle = 0, newNeedle = 0;
    for (const QRect& r : changed) {
        const int i = r.y() * box.Width() + r.x();
        oldNeedle += before[static_cast<std::size_t>(i)] == red ? 1 : 0;
        newNeedle += box.Shown().At(r.x(), r.y()) == red ? 1 : 0;
    }
    EXPECT_GT(oldNeedle, 0) << "the old needle was wiped";
    EXPECT_GT(newNeedle, 0) << "the new needle was drawn";
    EXPECT_TRUE(changed.subtracted(painted).isEmpty()) << "a changed pixel was not put up";
    // The read-out sits below the centre: its digits changed and were put up.
    const QRect readOut(0, box.Height() * 2 / 3, box.Width(), box.Height() / 6);
    EXPECT_FALSE(changed.intersected(readOut).isEmpty());
    // The title at the top and the bottom rows did not change and were left alone.
    EXPECT_FALSE(painted.intersects(QRect(0, 0, box.Width(), box.Height() / 8)));
    EXPECT_LT(Area(painted), Area(QRegion(0, 0, box.Width(), box.Height())) / 3);
    EXPECT_LE(Area(painted), 2 * Area(QRegion(changed.boundingRect())));
    ExpectOnScreenIsFreshPaint(box);
}

// A tank tick while filling: the fill's top row and the read-out change, nothing between.
TEST_P(StepTest, ATankTickPutsUpOnlyTheFillRowsAndTheReadOut) {
    Create(GetParam().Dpi);
    TPaintBox& box = *Form->PaintBox2;
    Form->Button2->Click();
    // A few litres in, so the fill has a top row of its own.
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(Timers.Fire(*Form->Timer2));
        Settle();
    }
    const std::vector<raster::TPixel> before = Copy(box.Shown());
    TPaintSpy spy(vcl::qt::Widget(*Form->Panel2));
    // Ticks until the fill's top moves a row; every tick changes the read-out.
    QRegion changed, painted;
    for (int i = 0;
         i < 4 &&
         changed.intersected(QRect(0, box.Height() / 2, box.Width(), box.Height() / 2)).isEmpty();
         ++i) {
        ASSERT_TRUE(Timers.Fire(*Form->Timer2));
        Settle();
        changed = ChangedRegion(before, box.Shown());
    }
    painted = InBox(spy.Painted, box);
    EXPECT_TRUE(changed.subtracted(painted).isEmpty()) << "a changed pixel was not put up";
    const QRect fillRows =
        changed.intersected(QRect(0, box.Height() / 2, box.Width(), box.Height() / 2))
            .boundingRect();
    ASSERT_FALSE(fillRows.isEmpty()) << "the fill did not rise";
    EXPECT_LE(fillRows.height(), 2);
    const QRect readOutRows =
        changed.intersected(QRect(0, 0, box.Width(), box.Height() / 8)).boundingRect();
    EXPECT_FALSE(readOutRows.isEmpty()) << "the read-out did not change";
    // Between the read-out and the fill nothing changed, and nothing was put up there.
    const QRect between(0, readOutRows.bottom() + 1, box.Width(),
                        fillRows.top() - readOutRows.bottom() - 1);
    EXPECT_FALSE(painted.intersects(between));
    ExpectOnScreenIsFreshPaint(box);
}

INSTANTIATE_TEST_SUITE_P(Dpi, StepTest,
                         ::testing::Values(TStepCase{"At96", 96}, TStepCase{"At144", 144}),
                         TRowNames());

// The window taken off the screen and put back, after the pictures changed: both paint
// boxes are put up whole and show what a fresh paint draws.
struct TExposeCase {
    const char* Label;
    std::function<void(QWidget*)> Hide;
    std::function<void(QWidget*)> Restore;
    // Whether the toolkit repaints the window on its return; a minimised window on the
    // offscreen platform keeps its pixels and is only shown again.
    bool Repainted;
};

class ExposeTest : public ScreenUpdateTest, public ::testing::WithParamInterface<TExposeCase> {};

TEST_P(ExposeTest, TheWindowIsCompleteAgain) {
    Create(96);
    Form->ButtonContagiri->Click();
    Form->Button2->Click();
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(Timers.Fire(*Form->Timer1));
        ASSERT_TRUE(Timers.Fire(*Form->Timer2));
        Settle();
    }
    QWidget* window = vcl::qt::Widget(*Form);
    GetParam().Hide(window);
    Settle();
    // A tick while away: its paint is on screen too once the window is back.
    ASSERT_TRUE(Timers.Fire(*Form->Timer1));
    TPaintSpy gauge(vcl::qt::Widget(*Form->Panel1));
    TPaintSpy tank(vcl::qt::Widget(*Form->Panel2));
    GetParam().Restore(window);
    Settle();
    for (const auto& [spy, box] :
         {std::pair{&gauge, Form->PaintBox1}, std::pair{&tank, Form->PaintBox2}}) {
        if (!GetParam().Repainted)
            break;
        const QRect whole(box->Left(), box->Top(), box->Width(), box->Height());
        EXPECT_TRUE(QRegion(whole).subtracted(spy->Painted).isEmpty())
            << Utf8(box->Name()) << " was not put up whole";
    }
    ExpectOnScreenIsFreshPaint(*Form->PaintBox1);
    ExpectOnScreenIsFreshPaint(*Form->PaintBox2);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ExposeTest,
    ::testing::Values(TExposeCase{"HiddenAndShown", [](QWidget* w) { w->hide(); },
                                  [](QWidget* w) { w->show(); }, true},
                      TExposeCase{"MinimisedAndRestored", [](QWidget* w) { w->showMinimized(); },
                                  [](QWidget* w) { w->showNormal(); }, false}),
    TRowNames());

} // namespace

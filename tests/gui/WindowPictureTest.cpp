// Where the window system keeps a picture of the window, the paint boxes draw straight into it
// and put up only what changed; elsewhere they keep a picture of their own. Either way the
// screen shows what a fresh paint draws, through ticks, a resize, an expose and a DPI change.
#include "Fixture.h"
#include "OnScreen.h"
#include "TestNames.h"
#include "platform/qt/QtWidgets.h"

#include <QCoreApplication>
#include <QEvent>
#include <QExposeEvent>
#include <QImage>
#include <QPaintEvent>
#include <QRegion>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <string>
#include <utility>

using namespace vcl;
using namespace testing_support;

namespace {

using testing_support::PrintTo;
using testing_support::TRowNames;

// The regions of the paint events that reach one widget: what was put up.
class TPutUps final : public QObject {
  public:
    explicit TPutUps(QWidget* widget) : FWidget(widget) { widget->installEventFilter(this); }
    ~TPutUps() override { FWidget->removeEventFilter(this); }
    TPutUps(const TPutUps&) = delete;
    TPutUps& operator=(const TPutUps&) = delete;
    QRegion Region;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == FWidget && event->type() == QEvent::Paint)
            Region += static_cast<QPaintEvent*>(event)->region();
        return false;
    }

  private:
    QWidget* FWidget;
};

struct TPictureCase {
    const char* Label;
    bool WindowPictures; // false: the paint boxes keep their own picture
    int Dpi;
};

class WindowPictureTest : public TCountedPaintsFixture,
                          public ::testing::WithParamInterface<TPictureCase> {
  protected:
    void SetUp() override {
        TCountedPaintsFixture::SetUp();
        vcl::qt::UseWindowPictures(GetParam().WindowPictures);
    }
    void TearDown() override {
        TCountedPaintsFixture::TearDown();
        vcl::qt::UseWindowPictures(true);
    }
    QWidget* Window() const { return vcl::qt::Widget(*Form); }
    // Both instruments running, a few ticks in.
    void Run(int ticks) {
        for (int i = 0; i < ticks; ++i) {
            ASSERT_TRUE(Timers.Fire(*Form->Timer1));
            ASSERT_TRUE(Timers.Fire(*Form->Timer2));
            Settle();
        }
    }
    void Start() {
        Form->ButtonContagiri->Click();
        Form->Button2->Click();
        Run(3);
    }
    // Whether box's screen pixels are the window's own picture.
    static bool InWindowPicture(const TPaintBox& box) {
        const QImage* picture = vcl::qt::WindowPicture(vcl::qt::Widget(*box.Parent()));
        const raster::TPixelBuffer shown = box.Shown();
        if (picture == nullptr || shown.Pixels == nullptr)
            return false;
        const auto* at = reinterpret_cast<const uchar*>(shown.Pixels);
        return at >= picture->constBits() && at < picture->constBits() + picture->sizeInBytes();
    }
    // One tick of both timers: every pixel that changed on screen was put up, and what was
    // put up is a small part of each paint box.
    void ExpectATickPutsUpOnlyWhatChanged() {
        const QImage dial = OnScreen(*Form->PaintBox1);
        const QImage tank = OnScreen(*Form->PaintBox2);
        TPutUps dialPutUps(vcl::qt::Widget(*Form->Panel1));
        TPutUps tankPutUps(vcl::qt::Widget(*Form->Panel2));
        ASSERT_TRUE(Timers.Fire(*Form->Timer1));
        ASSERT_TRUE(Timers.Fire(*Form->Timer2));
        Settle();
        for (const auto& [box, before, putUps] :
             {std::tuple{Form->PaintBox1, &dial, &dialPutUps},
              std::tuple{Form->PaintBox2, &tank, &tankPutUps}}) {
            const QImage after = OnScreen(*box);
            const QRegion put = putUps->Region.translated(-box->Left(), -box->Top());
            QRegion changed;
            for (int y = 0; y < after.height(); ++y)
                for (int x = 0; x < after.width(); ++x)
                    if (after.pixel(x, y) != before->pixel(x, y))
                        changed += QRect(x, y, 1, 1);
            EXPECT_FALSE(changed.isEmpty()) << Utf8(box->Name()) << ": the tick changed nothing";
            EXPECT_TRUE(changed.subtracted(put).isEmpty())
                << Utf8(box->Name()) << ": a changed pixel was not put up";
            long area = 0;
            for (const QRect& r : put.intersected(QRect(0, 0, box->Width(), box->Height())))
                area += static_cast<long>(r.width()) * r.height();
            EXPECT_LT(area, static_cast<long>(box->Width()) * box->Height() / 2)
                << Utf8(box->Name()) << ": more than the changed rows went up";
            ExpectOnScreenIsFreshPaint(*box);
        }
    }
    void ExpectBothFresh() {
        ExpectOnScreenIsFreshPaint(*Form->PaintBox1);
        ExpectOnScreenIsFreshPaint(*Form->PaintBox2);
    }
};

TEST_P(WindowPictureTest, TheScreenHoldsTheOnlyFullPictureWhereItCan) {
    Create(GetParam().Dpi);
    Start();
    EXPECT_EQ(InWindowPicture(*Form->PaintBox1), GetParam().WindowPictures);
    EXPECT_EQ(InWindowPicture(*Form->PaintBox2), GetParam().WindowPictures);
    ExpectBothFresh();
}

TEST_P(WindowPictureTest, TicksPutUpOnlyTheChangedRows) {
    Create(GetParam().Dpi);
    Start();
    for (int i = 0; i < 3; ++i)
        ExpectATickPutsUpOnlyWhatChanged();
}

// The window's picture is made anew at the new size; ticks that came before the repaint wrote
// into the old one.
TEST_P(WindowPictureTest, AResizeWithTicksBeforeItsRepaintLeavesTheRightPixels) {
    Create(GetParam().Dpi);
    Start();
    const QSize size = Window()->size();
    Window()->resize(size + QSize(40, 30));
    ASSERT_TRUE(Timers.Fire(*Form->Timer1));
    ASSERT_TRUE(Timers.Fire(*Form->Timer2));
    Settle();
    ExpectBothFresh();
    ExpectATickPutsUpOnlyWhatChanged();
    Window()->resize(size);
    Settle();
    ExpectBothFresh();
    ExpectATickPutsUpOnlyWhatChanged();
}

// Ticks while the window is hidden are put up nowhere; the window comes back at another size,
// with a picture made anew, and the paint boxes paint into that one.
TEST_P(WindowPictureTest, TicksWhileHiddenThenAResizeLeaveTheRightPixels) {
    Create(GetParam().Dpi);
    Start();
    Window()->hide();
    Settle();
    Run(2);
    Window()->resize(Window()->size() + QSize(24, 16));
    Window()->show();
    Settle();
    ExpectBothFresh();
    ExpectATickPutsUpOnlyWhatChanged();
}

TEST_P(WindowPictureTest, AnExposeAfterTicksLeavesTheRightPixels) {
    Create(GetParam().Dpi);
    Start();
    ASSERT_TRUE(Timers.Fire(*Form->Timer1));
    QExposeEvent expose(QRegion(0, 0, Window()->width(), Window()->height()));
    QCoreApplication::sendEvent(Window()->windowHandle(), &expose);
    Settle();
    ExpectBothFresh();
    ExpectATickPutsUpOnlyWhatChanged();
}

TEST_P(WindowPictureTest, ADpiChangeRepaintsAtTheNewSize) {
    Create(GetParam().Dpi);
    Start();
    const int other = GetParam().Dpi == 96 ? 144 : 96;
    Form->ScaleForPPI(other);
    Settle();
    ASSERT_EQ(Form->PaintBox1->Width(), MulDiv(193, other, 96));
    ExpectBothFresh();
    EXPECT_EQ(InWindowPicture(*Form->PaintBox1), GetParam().WindowPictures);
    ExpectATickPutsUpOnlyWhatChanged();
}

// Paint boxes move between the two ways while running: when the window system's picture
// becomes available, and when it is gone.
TEST_P(WindowPictureTest, SwitchingWaysKeepsTheRightPixels) {
    Create(GetParam().Dpi);
    Start();
    for (const bool use : {!GetParam().WindowPictures, GetParam().WindowPictures}) {
        vcl::qt::UseWindowPictures(use);
        Run(2);
        EXPECT_EQ(InWindowPicture(*Form->PaintBox1), use);
        ExpectBothFresh();
        ExpectATickPutsUpOnlyWhatChanged();
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, WindowPictureTest,
                         ::testing::Values(TPictureCase{"WindowPictureAt96", true, 96},
                                           TPictureCase{"WindowPictureAt144", true, 144},
                                           TPictureCase{"KeptPictureAt96", false, 96},
                                           TPictureCase{"KeptPictureAt144", false, 144}),
                         TRowNames());

} // namespace

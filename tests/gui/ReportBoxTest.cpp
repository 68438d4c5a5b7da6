// The error report: one box at a time, a new one once OK closed it, and one for an error that
// recurs on every tick; and the real box, modal, opened from the event loop once the failing
// handler has returned, while timers go on ticking behind it.
#include "Fixture.h"
#include "platform/SysUtils.h"
#include "platform/qt/QtServices.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <climits>
#include <optional>
#include <stdexcept>
#include <string>

using namespace vcl;
using namespace testing_support;

namespace {

class ReportBoxTest : public TForm1Fixture {
  protected:
    qt::TQtTimerService SystemTimers;
    qt::TQtErrorReport SystemReport;
    std::optional<TServicesOverride> Real;

    void SetUp() override {
        TForm1Fixture::SetUp();
        // Real timers and the real box in place of the recording ones.
        Real.emplace(WithTimersAndReport(SystemTimers, SystemReport));
    }
    void TearDown() override {
        // The window's timers are killed on the real ones before those go.
        App.reset();
        Real.reset();
        TForm1Fixture::TearDown();
    }
};

TEST_F(ReportBoxTest, OneBoxWithErrorIconOkAndTitleWhileTicksGoOn) {
    TForm1& form = CreateForm();
    int ticks = 0;
    const TNotifyEvent tankTick = form.Timer2->OnTimer();
    form.Timer2->SetOnTimer([&ticks, tankTick](TObject* sender) {
        ++ticks;
        tankTick(sender);
    });
    bool handlerReturned = false;
    form.ButtonContagiri->SetOnClick([](TObject*) { RaiseIntOverflow(); });

    struct {
        bool Seen = false;
        QMessageBox::Icon Icon = QMessageBox::NoIcon;
        int Buttons = 0;
        bool OkButton = false;
        QString Title;
        QString Text;
        bool Modal = false;
        bool OpenAfterHandler = false;
        int TicksWhenOpened = 0;
        int TicksWhenClosed = 0;
    } box;
    // Watches for the box from inside its own modal loop, looks at it, then presses OK once
    // four ticks have run behind it, or after three seconds without them, which the tick
    // count below then reports.
    QElapsedTimer open;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (shown == nullptr)
            return;
        if (!box.Seen) {
            box.Seen = true;
            box.Icon = shown->icon();
            box.Buttons = static_cast<int>(shown->buttons().size());
            box.OkButton = shown->button(QMessageBox::Ok) != nullptr;
            box.Title = shown->windowTitle();
            box.Text = shown->text();
            box.Modal = shown->isModal();
            box.OpenAfterHandler = handlerReturned;
            box.TicksWhenOpened = ticks;
            open.start();
            return;
        }
        if (ticks < box.TicksWhenOpened + 4 && !open.hasExpired(3000))
            return;
        box.TicksWhenClosed = ticks;
        shown->button(QMessageBox::Ok)->click();
    });
    watcher.start(10);

    form.ButtonContagiri->Click();
    // A box opened inside the handler would have been seen, and closed, before Click returned.
    const bool seenInsideTheHandler = box.Seen;
    handlerReturned = true;
    EXPECT_TRUE(App->ReportOpen()) << "the report is pending once the handler has returned";
    ASSERT_TRUE(QTest::qWaitFor([&] { return box.Seen && !App->ReportOpen(); }, 10000))
        << "no box appeared, or it was never closed";
    watcher.stop();

    EXPECT_FALSE(seenInsideTheHandler) << "the box opened inside the failing handler";
    EXPECT_TRUE(box.OpenAfterHandler);
    EXPECT_EQ(box.Icon, QMessageBox::Critical);
    EXPECT_EQ(box.Buttons, 1);
    EXPECT_TRUE(box.OkButton);
    EXPECT_EQ(box.Title, QStringLiteral("Velometra"));
    EXPECT_EQ(box.Text, QStringLiteral("Integer overflow."));
    EXPECT_TRUE(box.Modal);
    EXPECT_GE(box.TicksWhenClosed - box.TicksWhenOpened, 4) << "ticks stopped behind the box";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

class ReportTest : public TForm1Fixture {};

TEST_F(ReportTest, OneBoxAtATimeAndANewOneAfterOk) {
    App->HandleException(EZeroDivide(u"Floating point division by zero"));
    App->HandleException(EInvalidOp(u"Invalid floating point operation"));
    ASSERT_EQ(Report.Shown.size(), 1u);
    EXPECT_TRUE(App->ReportOpen());
    EXPECT_EQ(Report.Shown[0].Title, u"Velometra");
    EXPECT_EQ(Report.Shown[0].Text, u"Floating point division by zero.");
    Report.DismissAll();
    EXPECT_FALSE(App->ReportOpen());
    App->HandleException(std::runtime_error("disk on fire"));
    ASSERT_EQ(Report.Shown.size(), 2u);
    EXPECT_EQ(Report.Shown[1].Text, u"disk on fire.");
}

TEST_F(ReportTest, ARecurringTickErrorOpensOneBoxWhileTicksGoOn) {
    TForm1& form = CreateForm();
    form.SetMaxValue(INT_MAX);
    form.SetCurrentValue(INT_MAX - 1);
    form.ButtonContagiri->Click();
    // The wrapped value keeps the sweep near the limit only once; force the error on every
    // tick by restoring it, as a user writing the property each time would.
    for (int i = 0; i < 5; ++i) {
        form.SetCurrentValue(INT_MAX - 1);
        ASSERT_TRUE(Timers.Fire(*form.Timer1));
    }
    EXPECT_EQ(Report.Shown.size(), 1u);
    Report.DismissAll();
    form.SetCurrentValue(INT_MAX - 1);
    ASSERT_TRUE(Timers.Fire(*form.Timer1));
    EXPECT_EQ(Report.Shown.size(), 2u);
}

} // namespace

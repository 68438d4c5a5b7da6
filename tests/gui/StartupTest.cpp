// The window as it opens: starting state, timers, focus and keyboard.
#include "Fixture.h"
#include "TestNames.h"
#include "platform/qt/QtWidgets.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <ostream>
#include <string>

using namespace vcl;
using namespace testing_support;
using E = TTimerEvent;

namespace {

using testing_support::PrintTo;
using testing_support::TRowNames;

class StartupTest : public TForm1Fixture {};

TEST_F(StartupTest, CreationSetsTheStartingState) {
    TForm1& form = CreateForm();
    EXPECT_EQ(form.MinValue(), 0);
    EXPECT_EQ(form.MaxValue(), 100);
    EXPECT_EQ(form.CurrentValue(), 0);
    EXPECT_EQ(form.Title(), u"Simulazione Contagiri");
    EXPECT_EQ(form.Direction(), 1);
    EXPECT_EQ(form.TankLevel(), 0);
    EXPECT_FALSE(form.ValveOpen());
    EXPECT_FALSE(form.ValveClose());
    EXPECT_EQ(form.ButtonContagiri->Caption(), u"Start Simulazione");
    EXPECT_EQ(Form1, &form);
    EXPECT_EQ(App->MainForm(), &form);
}

TEST_F(StartupTest, TimersAreArmedWhenBoundThenTheSweepTimerIsStopped) {
    TForm1& form = CreateForm();
    // Timer1 armed at the class default 1000 when its handler is bound, Timer2 at its stored
    // 50; then the creation handler re-arms Timer1 at 50 and stops it.
    const std::vector<E> expected = {
        {E::Arm, 1, 1000}, {E::Arm, 2, 50}, {E::Kill, 1, 0}, {E::Arm, 3, 50}, {E::Kill, 3, 0}};
    EXPECT_EQ(Timers.Log, expected);
    EXPECT_FALSE(form.Timer1->Enabled());
    EXPECT_EQ(form.Timer1->Interval(), 50u);
    EXPECT_FALSE(Timers.Running(*form.Timer1));
    EXPECT_TRUE(form.Timer2->Enabled());
    EXPECT_EQ(form.Timer2->Interval(), 50u);
    EXPECT_TRUE(Timers.Running(*form.Timer2));
    EXPECT_EQ(Timers.IntervalOf(*form.Timer2), 50u);
}

// A repaint request before the control has a widget must leave no trace: no widget made
// early (for it or for its parent), and none of its requests counted as reaching one.
struct TEarlyInvalidateCase {
    const char* Name;
    std::function<TControl*(TForm1& form)> Control;
};

class EarlyInvalidateTest : public TForm1Fixture,
                            public ::testing::WithParamInterface<TEarlyInvalidateCase> {};

TEST_P(EarlyInvalidateTest, MakesNoWidgetAndRequestsNothing) {
    TForm1& form = CreateForm();
    // Back to the state of the creation handler: the layout read, no widget yet.
    for (const auto& component : form.Components()) {
        if (auto* control = dynamic_cast<TWinControl*>(component.get()))
            control->DestroyHandle();
    }
    form.DestroyHandle();
    const auto widgets = QApplication::allWidgets().size();
    TControl* control = GetParam().Control(form);
    const auto before = control->InvalidateRequests();
    control->Invalidate();
    control->Invalidate();
    EXPECT_FALSE(form.HandleAllocated());
    EXPECT_FALSE(form.Panel1->HandleAllocated());
    EXPECT_FALSE(form.Panel2->HandleAllocated());
    EXPECT_EQ(QApplication::allWidgets().size(), widgets);
    EXPECT_EQ(control->InvalidateRequests(), before);
    // Once the widgets exist the same call is a request: the counter does count.
    form.HandleNeeded();
    control->Invalidate();
    EXPECT_EQ(control->InvalidateRequests(), before + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Controls, EarlyInvalidateTest,
    ::testing::Values(
        TEarlyInvalidateCase{"Panel", [](TForm1& f) -> TControl* { return f.Panel1; }},
        TEarlyInvalidateCase{"PaintBox", [](TForm1& f) -> TControl* { return f.PaintBox2; }},
        TEarlyInvalidateCase{"Form", [](TForm1& f) -> TControl* { return &f; }}),
    TRowNames());

TEST_F(StartupTest, TheCreationHandlerAsksBothPanelsForARepaint) {
    TForm1& form = CreateForm();
    // During creation there was no widget yet, so neither request reached one.
    EXPECT_EQ(form.Panel1->InvalidateRequests(), 0u);
    EXPECT_EQ(form.Panel2->InvalidateRequests(), 0u);
    // Run again now that the widgets exist, the same handler's requests are counted: one
    // for each panel, and none for the paint boxes, which their panels repaint.
    const auto box1 = form.PaintBox1->InvalidateRequests();
    const auto box2 = form.PaintBox2->InvalidateRequests();
    form.FormCreate(&form);
    EXPECT_EQ(form.Panel1->InvalidateRequests(), 1u);
    EXPECT_EQ(form.Panel2->InvalidateRequests(), 1u);
    EXPECT_EQ(form.PaintBox1->InvalidateRequests(), box1);
    EXPECT_EQ(form.PaintBox2->InvalidateRequests(), box2);
    EXPECT_TRUE(Report.Shown.empty());
}

TEST_F(StartupTest, OutOfTimersInTheCreationHandlerIsReportedAndStartUpGoesOn) {
    // The two layout arms succeed; the creation handler's re-arm of Timer1 is refused.
    Timers.RefuseFrom = 3;
    TForm1& form = CreateForm();
    ASSERT_EQ(Report.Shown.size(), 1u);
    EXPECT_EQ(Report.Shown[0].Title, u"Velometra");
    EXPECT_EQ(Report.Shown[0].Text, u"Not enough timers available.");
    // Steps after the failing one are skipped: Timer1 stays enabled at 50 without ticks.
    EXPECT_TRUE(form.Timer1->Enabled());
    EXPECT_EQ(form.Timer1->Interval(), 50u);
    EXPECT_EQ(form.Timer1->Handle(), 0);
    EXPECT_TRUE(Timers.Running(*form.Timer2));
    // The fields set before the failure hold, and the window was still created.
    EXPECT_EQ(form.TankLevel(), 0);
    EXPECT_EQ(form.Direction(), 1);
    EXPECT_TRUE(form.HandleAllocated());
}

TEST_F(StartupTest, AnErrorEscapingStartUpGivesExitCodeOneAndTheLastChanceReport) {
    Timers.Refuse = true; // the very first timer, bound while the layout is read, fails
    const int code = App->Execute([this] { App->CreateForm(Form1); });
    EXPECT_EQ(code, 1);
    EXPECT_EQ(Form1, nullptr);
    EXPECT_TRUE(Report.Shown.empty());
    ASSERT_EQ(Report.Fatal.size(), 1u);
    EXPECT_EQ(Report.Fatal[0].Title, u"Application Error");
    const std::string text = Utf8(Report.Fatal[0].Text);
    EXPECT_EQ(text.rfind("Exception EOutOfResources in module ", 0), 0u) << text;
    EXPECT_NE(text.find(" at "), std::string::npos) << text;
    const std::string tail = ".\r\nNot enough timers available.\r\n";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << text;
}

TEST_F(StartupTest, ClosingTheShownWindowEndsTheLoopWithExitCodeZero) {
    bool shownWhenClosed = false;
    bool loopStillRanAfterClose = false;
    // A loop that outlives the close is stopped after a while and makes the test fail
    // instead of hanging.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        loopStillRanAfterClose = true;
        QCoreApplication::exit(0);
    });
    // Closes the window once the loop is serving it.
    QTimer closer;
    closer.setSingleShot(true);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        shownWhenClosed = Form1 != nullptr && Form1->Visible();
        if (Form1 != nullptr)
            Form1->Close();
        guard.start(2000);
    });
    closer.start(0);
    const int code = App->Execute([this] {
        App->CreateForm(Form1);
        App->Run();
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(shownWhenClosed);
    EXPECT_FALSE(loopStillRanAfterClose);
    EXPECT_FALSE(Form1->Visible());
    EXPECT_TRUE(Report.Fatal.empty());
    EXPECT_TRUE(Report.Shown.empty());
}

// Focus and keys need a shown, active window.
class KeyboardTest : public TCreatedForm1Fixture {
  protected:
    void SetUp() override {
        TCreatedForm1Fixture::SetUp();
        Form->Show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(vcl::qt::Widget(*Form)));
    }
    QWidget* Focus() const { return QApplication::focusWidget(); }
};

TEST_F(KeyboardTest, TheStartButtonHasTheFocusAndTabCyclesThroughTheFourButtons) {
    const std::vector<TButton*> cycle = {Form->ButtonContagiri, Form->Button2, Form->Button3,
                                         Form->Button4, Form->ButtonContagiri};
    ASSERT_EQ(Focus(), vcl::qt::Widget(*Form->ButtonContagiri));
    for (std::size_t i = 1; i < cycle.size(); ++i) {
        QTest::keyClick(Focus(), Qt::Key_Tab);
        EXPECT_EQ(Focus(), vcl::qt::Widget(*cycle[i])) << "after Tab " << i;
    }
    for (std::size_t i = cycle.size() - 1; i > 0; --i) {
        QTest::keyClick(Focus(), Qt::Key_Backtab);
        EXPECT_EQ(Focus(), vcl::qt::Widget(*cycle[i - 1])) << "after Shift+Tab from " << i;
    }
    EXPECT_FALSE(vcl::qt::Widget(*Form->Panel1)->hasFocus());
}

TEST_F(KeyboardTest, EnterSpaceAndTheMouseClickTheFocusedButton) {
    const struct {
        const char* Label;
        std::function<void(QWidget*)> Press;
    } presses[] = {
        {"Enter", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }},
        {"Keypad Enter", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Enter); }},
        {"Space", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Space); }},
        {"Mouse", [](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }},
    };
    bool running = false;
    for (const auto& press : presses) {
        press.Press(vcl::qt::Widget(*Form->ButtonContagiri));
        running = !running;
        EXPECT_EQ(Form->Timer1->Enabled(), running) << press.Label;
        EXPECT_EQ(static_cast<QPushButton*>(vcl::qt::Widget(*Form->ButtonContagiri))->text(),
                  running ? "Stop Simulazione" : "Start Simulazione")
            << press.Label;
    }
}

// The application is named from the executable it runs from, whatever argv[0] says: started
// through the lowercase link `velometra`, or with no argv[0] at all (execve allows it), the
// title is the executable's.
TEST(ProgramPathTest, IsTheExecutablesOwnPathWhateverArgv0Says) {
    for (const char* argv0 :
         {static_cast<const char*>(nullptr), "", "/usr/bin/velometra", "velometra"}) {
        const std::string path = ProgramPath(argv0);
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(path.front(), '/') << path;
        EXPECT_EQ(TitleFromExeName(path), u"velometra_gui_tests") << path;
    }
}

} // namespace

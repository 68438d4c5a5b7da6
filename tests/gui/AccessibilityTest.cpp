// What a screen reader learns of the window through Qt's accessibility interfaces.
#include "Fixture.h"
#include "platform/Announcements.h"
#include "platform/qt/QtWidgets.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QTest>

#include <chrono>

using namespace vcl;
using namespace testing_support;
using namespace std::chrono_literals;

namespace {

class AccessibilityTest : public TCreatedForm1Fixture {
  protected:
    void SetUp() override {
        TCreatedForm1Fixture::SetUp();
        SetAccessibleAnnouncementListener([this](const TPaintBox& box, const TAccessibleState& s) {
            Announced.push_back({&box, s});
        });
        Form->Show();
    }
    void TearDown() override {
        SetAccessibleAnnouncementListener(nullptr);
        TForm1Fixture::TearDown();
    }
    std::vector<std::pair<const TPaintBox*, TAccessibleState>> Announced;
    static QAccessibleInterface* Of(TWinControl* control) {
        return QAccessible::queryAccessibleInterface(vcl::qt::Widget(*control));
    }
    static QAccessibleInterface* Surface(TWinControl* panel) {
        QAccessibleInterface* iface = Of(panel);
        EXPECT_NE(iface, nullptr);
        EXPECT_EQ(iface->childCount(), 1);
        return iface->child(0);
    }
    static std::string Text(QAccessibleInterface* iface, QAccessible::Text t) {
        return iface->text(t).toStdString();
    }
    // The levels announced for box, in order.
    std::vector<double> Values(const TPaintBox* box) const {
        std::vector<double> values;
        for (const auto& [announced, state] : Announced)
            if (announced == box)
                values.push_back(state.Value);
        return values;
    }
};

TEST_F(AccessibilityTest, TheDialReadsItsTitleAndValueWithinTheScale) {
    QAccessibleInterface* dial = Surface(Form->Panel1);
    ASSERT_NE(dial, nullptr);
    EXPECT_EQ(dial->role(), QAccessible::Dial);
    EXPECT_EQ(Text(dial, QAccessible::Name), "Simulazione Contagiri");
    EXPECT_EQ(Text(dial, QAccessible::Description), "fermo");
    QAccessibleValueInterface* value = dial->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->currentValue().toInt(), 0);
    EXPECT_EQ(value->minimumValue().toInt(), 0);
    EXPECT_EQ(value->maximumValue().toInt(), 100);
    EXPECT_EQ(dial->parent(), Of(Form->Panel1));
    EXPECT_EQ(Of(Form->Panel1)->indexOfChild(dial), 0);
    // Where the paint box is on the screen.
    const QPoint origin = vcl::qt::Widget(*Form->Panel1)->mapToGlobal(QPoint(8, 8));
    EXPECT_EQ(dial->rect(), QRect(origin, QSize(193, 253)));

    Form->ButtonContagiri->Click();
    Tick(*Form->Timer1, 3);
    EXPECT_EQ(value->currentValue().toInt(), 6);
    EXPECT_EQ(Text(dial, QAccessible::Value), "6");
    EXPECT_EQ(Text(dial, QAccessible::Description), "in movimento");
    // Reading writes nothing: an instrument cannot be set from outside.
    value->setCurrentValue(50);
    EXPECT_EQ(Form->CurrentValue(), 6);
}

TEST_F(AccessibilityTest, TheTankReadsItsReadOutLevelAndState) {
    QAccessibleInterface* tank = Surface(Form->Panel2);
    ASSERT_NE(tank, nullptr);
    EXPECT_EQ(tank->role(), QAccessible::ProgressBar);
    EXPECT_EQ(Text(tank, QAccessible::Name), "Livello del serbatoio");
    EXPECT_EQ(Text(tank, QAccessible::Value), "0 L");
    EXPECT_EQ(tank->valueInterface()->maximumValue().toInt(), 800);
    const struct {
        TButton* Button;
        const char* State;
        int Ticks;
        int Level;
    } steps[] = {{Form->Button2, "in riempimento", 5, 5},
                 {Form->Button3, "fermo", 0, 5},
                 {Form->Button4, "in svuotamento", 2, 3},
                 {Form->Button2, "in riempimento", 0, 3}};
    for (const auto& step : steps) {
        step.Button->Click();
        Tick(*Form->Timer2, step.Ticks);
        EXPECT_EQ(Text(tank, QAccessible::Description), step.State) << Utf8(step.Button->Caption());
        EXPECT_EQ(tank->valueInterface()->currentValue().toInt(), step.Level);
        // The name stays; the value carries the level, once.
        EXPECT_EQ(Text(tank, QAccessible::Name), "Livello del serbatoio");
        EXPECT_EQ(Text(tank, QAccessible::Value), std::to_string(step.Level) + " L");
    }
}

// Screen readers without a value presentation for the role (Orca's flat review) read the text:
// name and value, held at one length so a review begun at a shorter value is not cut short.
TEST_F(AccessibilityTest, EachInstrumentReadsItsNameAndValueAsText) {
    const struct {
        TWinControl* Panel;
        TButton* Button;
        TTimer* Timer;
        const char* AtRest;
        const char* After12Ticks;
    } instruments[] = {{Form->Panel1, Form->ButtonContagiri, Form->Timer1,
                        "Simulazione Contagiri: 0  ", "Simulazione Contagiri: 24 "},
                       {Form->Panel2, Form->Button2, Form->Timer2, "Livello del serbatoio: 0 L  ",
                        "Livello del serbatoio: 12 L "}};
    for (const auto& instrument : instruments) {
        QAccessibleInterface* iface = Surface(instrument.Panel);
        ASSERT_NE(iface, nullptr);
        QAccessibleTextInterface* text = iface->textInterface();
        ASSERT_NE(text, nullptr) << instrument.AtRest;
        EXPECT_EQ(text->text(0, -1).toStdString(), instrument.AtRest);
        const int length = text->characterCount();
        instrument.Button->Click();
        Tick(*instrument.Timer, 12);
        EXPECT_EQ(text->text(0, text->characterCount()).toStdString(), instrument.After12Ticks);
        EXPECT_EQ(text->characterCount(), length) << instrument.After12Ticks;
        EXPECT_EQ(text->text(12, 21).toStdString(), std::string(instrument.After12Ticks, 12, 9));
        // The characters lie side by side across the instrument, in reading order.
        const QRect box = iface->rect();
        for (int i = 0; i < length; ++i) {
            const QRect cell = text->characterRect(i);
            EXPECT_TRUE(box.contains(cell)) << i;
            EXPECT_EQ(text->offsetAtPoint(cell.center()), i);
        }
        EXPECT_EQ(text->characterRect(length), QRect());
        EXPECT_EQ(text->offsetAtPoint(box.bottomRight() + QPoint(1, 1)), -1);
        EXPECT_EQ(text->selectionCount(), 0);
    }
}

TEST_F(AccessibilityTest, ButtonsAreNamedByTheirCaptions) {
    const std::pair<TButton*, const char*> buttons[] = {
        {Form->ButtonContagiri, "Start Simulazione"},
        {Form->Button2, "RIEMPI"},
        {Form->Button3, "CHIUDI"},
        {Form->Button4, "SVUOTA"}};
    for (const auto& [button, name] : buttons) {
        EXPECT_EQ(Of(button)->role(), QAccessible::Button);
        EXPECT_EQ(Text(Of(button), QAccessible::Name), name);
    }
    Form->ButtonContagiri->Click();
    EXPECT_EQ(Text(Of(Form->ButtonContagiri), QAccessible::Name), "Stop Simulazione");
}

TEST_F(AccessibilityTest, ValueChangesAreAnnouncedAtMostOnceASecond) {
    const TPaintBox* tank = Form->PaintBox2;
    Form->Button2->Click();
    Tick(*Form->Timer2, 1);
    // The first change is told at once; the rest wait for the interval.
    EXPECT_EQ(Values(tank), std::vector<double>{1});
    Clock.At(999ms);
    Tick(*Form->Timer2, 29); // the rest of a second and a half of filling, delivered at once
    EXPECT_EQ(Values(tank), std::vector<double>{1}) << "told inside the interval";
    // The panel's window tells what was held back once the interval is over, through the call
    // it waits with (the fallback's 61 ms from here); no tick comes meanwhile.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Values(tank).size() > 1; }, 2000));
    // One announcement after the interval, carrying the level as it is now.
    EXPECT_EQ(Values(tank), (std::vector<double>{1, 30}));
    Tick(*Form->Timer2, 1);
    EXPECT_EQ(Values(tank).size(), 2u) << "a change within the interval is held back";
    // What was announced is what Qt's interface reads.
    EXPECT_EQ(Announced.back().second.Name, u"Livello del serbatoio");
    EXPECT_EQ(Announced.back().second.ValueText, u"30 L");
    EXPECT_EQ(Surface(Form->Panel2)->valueInterface()->currentValue().toInt(), 31);
}

TEST_F(AccessibilityTest, ASurfaceThatKeepsChangingIsToldByItsFirstChangeAfterTheInterval) {
    const TPaintBox* tank = Form->PaintBox2;
    Form->Button2->Click();
    Tick(*Form->Timer2, 2); // the first level is told at once, the second held back
    ASSERT_EQ(Values(tank), std::vector<double>{1});
    // The interval passes with no event handled, so no timer can tell the held-back level;
    // the next tick tells it, with the level as it is then.
    Clock.At(1050ms);
    Tick(*Form->Timer2, 1);
    EXPECT_EQ(Values(tank), (std::vector<double>{1, 3}));
}

// The change told by a tick cancels the timer that would have told it: a call cancelled
// before it is due never runs.
TEST_F(AccessibilityTest, ACancelledLaterCallDoesNotRun) {
    INativeWindow* handle = Form->Panel2->Handle();
    ASSERT_NE(handle, nullptr);
    bool ran = false;
    handle->CallLater(20, [&ran] { ran = true; });
    handle->CancelLater();
    QTest::qWait(150);
    EXPECT_FALSE(ran);
    // The window still takes a new call after one was cancelled.
    handle->CallLater(20, [&ran] { ran = true; });
    EXPECT_TRUE(QTest::qWaitFor([&ran] { return ran; }, 2000));
}

} // namespace

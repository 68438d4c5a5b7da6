// What a screen reader learns of the window through Qt's accessibility interfaces.
#include "Fixture.h"
#include "platform/qt/QtWidgets.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QTest>

using namespace vcl;
using namespace testing_support;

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
    EXPECT_EQ(Text(tank, QAccessible::Name), "Livello del serbatoio: 0 L");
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
        EXPECT_EQ(Text(tank, QAccessible::Name),
                  "Livello del serbatoio: " + std::to_string(step.Level) + " L");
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
    Tick(*Form->Timer2, 30); // a second and a half of filling, delivered at once
    // The first change is told at once; the rest wait for the interval.
    EXPECT_EQ(Values(tank), std::vector<double>{1});
    QTest::qWait(1200);
    // One announcement after the interval, carrying the level as it is now.
    EXPECT_EQ(Values(tank), (std::vector<double>{1, 30}));
    Tick(*Form->Timer2, 1);
    EXPECT_EQ(Values(tank).size(), 2u) << "a change within the interval is held back";
    // What was announced is what Qt's interface reads.
    EXPECT_EQ(Announced.back().second.Name, u"Livello del serbatoio: 30 L");
    EXPECT_EQ(Surface(Form->Panel2)->valueInterface()->currentValue().toInt(), 31);
}

} // namespace

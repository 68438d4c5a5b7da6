// Screen-reader access to the instruments: each accessible paint box appears as a child of
// its panel with a name, a description, a value within a range and, as text, what it reads.
#include "platform/qt/QtSupport.h"
#include "platform/qt/QtWidgets.h"

#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QPointer>

#include <algorithm>

namespace vcl::qt {

namespace {

// Presents one paint box to a screen reader as a read-only value and text. It offers no QObject,
// so its window, parent, screen position and visibility come from the panel. Queries about the
// name, value or text read the box's AccessibleState afresh, and nothing is cached here. The box
// must outlive this object, because FBox is a bare pointer that does not notice the box's end.
class TPaintBoxAccessible final : public QAccessibleInterface,
                                  public QAccessibleValueInterface,
                                  public QAccessibleTextInterface {
  public:
    TPaintBoxAccessible(TPanelWidget* panel, const TPaintBox* box) : FPanel(panel), FBox(box) {}

    // The QPointer turns null when the panel is destroyed, and the interface then reports itself
    // invalid.
    bool isValid() const override { return !FPanel.isNull(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return FPanel ? FPanel->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return FPanel ? QAccessible::queryAccessibleInterface(FPanel.data()) : nullptr;
    }
    QAccessibleInterface* child(int /*index*/) const override { return nullptr; }
    QAccessibleInterface* childAt(int /*x*/, int /*y*/) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface* /*child*/) const override { return -1; }

    // Kinds of text other than these three come back empty.
    QString text(QAccessible::Text t) const override {
        const TAccessibleState current = FBox->AccessibleState();
        switch (t) {
        case QAccessible::Name:
            return ToQString(current.Name);
        case QAccessible::Description:
            return ToQString(current.Description);
        case QAccessible::Value:
            return ToQString(current.ValueText);
        default:
            return {};
        }
    }
    void setText(QAccessible::Text /*t*/, const QString& /*text*/) override {}
    // The corner is converted to logical units within the panel first and only then moved to
    // screen coordinates; the move leaves the size alone.
    QRect rect() const override {
        if (!FPanel)
            return {};
        // The box's bounds are device pixels; the screen's coordinates are logical.
        const QRect box = ToLogical(FBox->BoundsRect(), DeviceRatio(FPanel));
        return {FPanel->mapToGlobal(box.topLeft()), box.size()};
    }
    QAccessible::Role role() const override {
        switch (FBox->AccessibleState().Role) {
        case TAccessibleRole::Dial:
            return QAccessible::Dial;
        case TAccessibleRole::Level:
            return QAccessible::ProgressBar;
        default:
            return QAccessible::Graphic;
        }
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.readOnly = true;
        // Visibility follows the panel, not the single box.
        s.invisible = FPanel.isNull() || !FPanel->isVisible();
        return s;
    }
    // The bases lie at different addresses within the object, so each cast must shift the pointer
    // before it becomes void*. Returning plain this would give callers the wrong base.
    void* interface_cast(QAccessible::InterfaceType type) override {
        switch (type) {
        case QAccessible::ValueInterface:
            return static_cast<QAccessibleValueInterface*>(this);
        case QAccessible::TextInterface:
            return static_cast<QAccessibleTextInterface*>(this);
        default:
            return nullptr;
        }
    }

    QVariant currentValue() const override { return FBox->AccessibleState().Value; }
    void setCurrentValue(const QVariant& /*value*/) override {} // an instrument only shows
    QVariant maximumValue() const override { return FBox->AccessibleState().Maximum; }
    QVariant minimumValue() const override { return FBox->AccessibleState().Minimum; }
    QVariant minimumStepSize() const override { return 1; }

    // Read-only text without selection or caret.
    void selection(int /*selectionIndex*/, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
    }
    int selectionCount() const override { return 0; }
    void addSelection(int /*startOffset*/, int /*endOffset*/) override {}
    void removeSelection(int /*selectionIndex*/) override {}
    void setSelection(int /*selectionIndex*/, int /*startOffset*/, int /*endOffset*/) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int /*position*/) override {}
    // The end is settled first because it bounds the start. For a text of 10 characters, (3, -1)
    // gives the last 7, while (12, 5) pulls the start back to 5 and gives an empty string.
    QString text(int startOffset, int endOffset) const override {
        const QString all = qt::ToQString(ReadingText(FBox->AccessibleState()));
        const auto count = static_cast<int>(all.size());
        if (endOffset < 0 || endOffset > count)
            endOffset = count; // -1 asks for the rest
        startOffset = std::clamp(startOffset, 0, endOffset);
        return all.mid(startOffset, endOffset - startOffset);
    }
    // Counts the same converted string that text() cuts from, so offsets agree between the two.
    int characterCount() const override {
        return static_cast<int>(qt::ToQString(ReadingText(FBox->AccessibleState())).size());
    }
    // The characters share the paint box's width evenly: the drawing places them elsewhere,
    // but a reader needs only which instrument, and which line, the text belongs to.
    QRect characterRect(int offset) const override {
        const int count = characterCount();
        // With an empty text every offset is turned away here, so the divisions below never see a
        // count of 0.
        if (offset < 0 || offset >= count)
            return {};
        const QRect box = rect();
        // Both edges come from the same formula, so neighbours meet without gaps. In a box 100
        // wide with 8 characters, character 1 runs from 12 to 25 and is 13 wide. Where characters
        // outnumber pixels the difference can be 0, hence the minimum width of 1.
        const int left = box.left() + box.width() * offset / count;
        const int right = box.left() + box.width() * (offset + 1) / count;
        return {left, box.top(), std::max(right - left, 1), box.height()};
    }
    // Goes the other way from characterRect: in a box 100 wide with 8 characters, a point 30 from
    // the left gives 30 * 8 / 100 = 2. With an empty text, count - 1 makes the answer -1, the same
    // as for a point outside.
    int offsetAtPoint(const QPoint& point) const override {
        const QRect box = rect();
        if (!box.contains(point) || box.width() <= 0)
            return -1;
        const int count = characterCount();
        return std::min((point.x() - box.left()) * count / box.width(), count - 1);
    }
    void scrollToSubstring(int /*startIndex*/, int /*endIndex*/) override {}
    // The whole text is reported as one run without formatting.
    QString attributes(int /*offset*/, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

  private:
    QPointer<TPanelWidget> FPanel;
    const TPaintBox* FBox;
};

// Shows a panel as a group whose children are its accessible paint boxes, in place of the child
// widgets QAccessibleWidget would list. The box list is fetched anew on each call, so an index
// holds only while that list stays the same. Child interfaces are created on demand through the
// panel's AccessibleChild.
class TPanelAccessible final : public QAccessibleWidget {
  public:
    explicit TPanelAccessible(TPanelWidget* panel)
        : QAccessibleWidget(panel, QAccessible::Grouping), FPanel(panel) {}

    int childCount() const override {
        return static_cast<int>(FPanel->Panel()->AccessibleBoxes().size());
    }
    QAccessibleInterface* child(int index) const override {
        const auto boxes = FPanel->Panel()->AccessibleBoxes();
        if (index < 0 || index >= static_cast<int>(boxes.size()))
            return nullptr;
        // AccessibleChild registers a box once and returns the same id afterwards, so repeated
        // calls yield the same interface until the children are released.
        return QAccessible::accessibleInterface(
            FPanel->AccessibleChild(boxes[static_cast<std::size_t>(index)]));
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (int i = 0; i < childCount(); ++i) {
            // Comparing pointers is enough because child() does not build a new interface for a
            // box already registered.
            if (this->child(i) == child)
                return i;
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int i = 0; i < childCount(); ++i) {
            QAccessibleInterface* c = child(i);
            // Both the point and rect() are in screen coordinates. Where boxes overlap, the first
            // in the list wins.
            if (c != nullptr && c->rect().contains(x, y))
                return c;
        }
        return nullptr;
    }

  private:
    TPanelWidget* FPanel;
};

QAccessibleInterface* Factory(const QString& /*key*/, QObject* object) {
    if (auto* panel = dynamic_cast<TPanelWidget*>(object))
        return new TPanelAccessible(panel);
    // Null tells Qt that this factory does not handle the object, so it can look elsewhere.
    return nullptr;
}

} // namespace

void InstallAccessibility() {
    QAccessible::installFactory(Factory);
}

// Returns the id under which Qt knows the box's interface, creating and registering it at the
// first request. The pair is remembered in FAccessibleChildren, which is searched by the box's
// address.
QAccessible::Id TPanelWidget::AccessibleChild(const TPaintBox* box) {
    for (const auto& [known, id] : FAccessibleChildren) {
        if (known == box)
            return id;
    }
    // Qt's accessibility cache owns the interface from here; ReleaseAccessibleChildren ends it.
    auto* iface = new TPaintBoxAccessible(this, box);
    // NOLINTNEXTLINE(clang-analyzer-cplusplus.NewDeleteLeaks)
    const QAccessible::Id id = QAccessible::registerAccessibleInterface(iface);
    FAccessibleChildren.emplace_back(box, id);
    return id;
}

void TPanelWidget::ReleaseAccessibleChildren() {
    for (const auto& [box, id] : FAccessibleChildren)
        QAccessible::deleteAccessibleInterface(id);
    // The ids are dead once their interfaces are deleted. Forgetting them makes a later
    // AccessibleChild register anew instead of returning a stale id.
    FAccessibleChildren.clear();
}

// Compares the two states field by field and sends one event for each difference found, so an
// unchanged name is not announced again. If nobody has asked for this box yet, AccessibleChild
// registers it here, as the events need an interface to refer to.
void TPanelWidget::AccessibleChanged(const TPaintBox& box, std::size_t /*index*/,
                                     const TAccessibleState& before, const TAccessibleState& now) {
    QAccessibleInterface* iface = QAccessible::accessibleInterface(AccessibleChild(&box));
    if (now.Name != before.Name) {
        QAccessibleEvent event(iface, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
    if (now.Description != before.Description) {
        QAccessibleEvent event(iface, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
    }
    if (now.Value != before.Value) {
        // This event carries the new value itself; the two above only say what changed, and the
        // reader fetches the words through text().
        QAccessibleValueChangeEvent event(iface, now.Value);
        QAccessible::updateAccessibility(&event);
    }
}

} // namespace vcl::qt

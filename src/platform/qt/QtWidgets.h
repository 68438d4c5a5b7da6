// Widgets of the Qt backend that more than one of its files needs. Private to the backend.
#pragma once

#include "platform/Controls.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <vector>

namespace vcl {

// A panel: background, a raised one-pixel outer bevel, and the windowless paint boxes it
// holds, each painted through its own paint cycle. It also speaks for those paint boxes to
// assistive technology, since they have no widget of their own.
class TPanelWidget final : public QWidget, public TNativeHandle {
  public:
    TPanelWidget(TPanel* panel, QWidget* parent);
    ~TPanelWidget() override;

    TPanel* Panel() const { return FPanel; }
    // The paint boxes that describe themselves to screen readers, in child order.
    std::vector<TPaintBox*> AccessibleBoxes() const;
    // The accessibility id of box's interface, created on first use.
    QAccessible::Id AccessibleChild(TPaintBox* box);
    // Something a paint box shows may have changed: tell screen readers, at most once a
    // second, so a 50 ms animation does not drown the speech.
    void AccessibleStateMayHaveChanged();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    TPanel* FPanel;
    std::vector<std::pair<TPaintBox*, QAccessible::Id>> FAccessibleChildren;
    std::vector<std::pair<TPaintBox*, TAccessibleState>> FAnnounced;
    QElapsedTimer FSinceAnnouncement;
    QTimer FAnnounceLater;

    void Announce();
    void ReleaseAccessibleChildren();
};

namespace qt {

// The Qt widget behind a control's handle; null while the control has none.
inline QWidget* Widget(TNativeHandle* handle) {
    return dynamic_cast<QWidget*>(handle);
}
inline QWidget* Widget(const TWinControl& control) {
    return Widget(control.Handle());
}

} // namespace qt

// Installs the accessibility factory that gives panels their paint-box children.
void InstallAccessibility();

} // namespace vcl

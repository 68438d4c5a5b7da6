// The push buttons' widgets: each clicks its control, on a click, Space or Enter.
#include "platform/Controls.h"
#include "platform/qt/QtSupport.h"
#include "platform/qt/QtWidgets.h"

#include <QObject>
#include <QPushButton>

namespace vcl::qt {

TButtonWidget::TButtonWidget(TButton& button, INativeWindow& parent)
    : TQtWindow<QPushButton>(Widget(&parent)) {
    setFocusPolicy(Qt::StrongFocus);
    // Enter clicks the focused button, as Space does.
    setAutoDefault(true);
    QObject::connect(this, &QPushButton::clicked, this, [&button] { button.Click(); });
    SetBounds(button.BoundsRect());
}

void TButtonWidget::SetText(const String& text) {
    setText(ToQString(text));
}

} // namespace vcl::qt

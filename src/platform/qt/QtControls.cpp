// The toolkit side of the controls: each windowed control's widget, painting and focus.
#include "platform/Forms.h"
#include "platform/qt/QtSupport.h"
#include "platform/qt/QtWidgets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegion>
#include <QResizeEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#if defined(_WIN32)
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace vcl {

namespace {

// Changed rows held back until the round of paints is over.
std::vector<std::pair<QPointer<QWidget>, QRegion>> gPutUps;
// Panels being painted: a repaint from inside one would recurse.
int gPanelPaints = 0;

struct TPanelPaint {
    TPanelPaint() { ++gPanelPaints; }
    ~TPanelPaint() { --gPanelPaints; }
    TPanelPaint(const TPanelPaint&) = delete;
    TPanelPaint& operator=(const TPanelPaint&) = delete;
};

} // namespace

TPanelWidget::TPanelWidget(TPanel* panel, QWidget* parent) : QWidget(parent), FPanel(panel) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TPanelWidget::~TPanelWidget() {
    ReleaseAccessibleChildren();
}

void TPanelWidget::paintEvent(QPaintEvent* event) {
    const TPanelPaint painting;
    QPainter painter(this);
    const QRect area = rect();
    const QRegion& region = event->region();
    // The paint boxes cover their own rectangles in full, so the background goes only
    // around them: every pixel of the panel is written once per paint.
    QRegion background = region;
    for (TControl* child : FPanel->Controls()) {
        if (auto* box = dynamic_cast<TPaintBox*>(child);
            box != nullptr && box->Width() > 0 && box->Height() > 0)
            background -= QRect(box->Left(), box->Top(), box->Width(), box->Height());
    }
    if (!background.isEmpty()) {
        painter.setClipRegion(background);
        painter.fillRect(area, qt::ToQColor(FPanel->Color()));
        painter.setClipping(false);
        painter.setPen(qt::ToQColor(clBtnHighlight));
        painter.drawLine(area.left(), area.top(), area.right(), area.top());
        painter.drawLine(area.left(), area.top(), area.left(), area.bottom());
        painter.setPen(qt::ToQColor(clBtnShadow));
        painter.drawLine(area.left(), area.bottom(), area.right(), area.bottom());
        painter.drawLine(area.right(), area.top(), area.right(), area.bottom());
    }

    for (TControl* child : FPanel->Controls()) {
        auto* box = dynamic_cast<TPaintBox*>(child);
        if (box == nullptr || box->Width() <= 0 || box->Height() <= 0)
            continue;
        const QRect boxRect(box->Left(), box->Top(), box->Width(), box->Height());
        const QRegion part = region.intersected(boxRect.intersected(area));
        if (part.isEmpty())
            continue;
        // An expose of a paint box that was never painted at this size, or whose paint is
        // still queued, paints it now; what changes outside this expose goes up later.
        if (box->NeedsPaint()) {
            for (const TRect& r : box->UpdateShown()) {
                const QRect changed(boxRect.left() + r.Left, boxRect.top() + r.Top, r.Width(),
                                    r.Height());
                const QRegion rest = QRegion(changed).subtracted(part);
                if (!rest.isEmpty())
                    update(rest);
            }
        }
        const raster::TPixelBuffer& shown = box->Shown();
        if (shown.Pixels == nullptr)
            continue;
        // Only what the paint event asks for is copied: after a paint that changed little
        // that is a few rows, not the whole surface.
        const QImage image(reinterpret_cast<const uchar*>(shown.Pixels), shown.Width, shown.Height,
                           shown.Stride * 4, QImage::Format_RGB32);
        for (const QRect& r : part)
            painter.drawImage(r.topLeft(), image, r.translated(-boxRect.topLeft()));
    }
}

namespace {

class TButtonWidget final : public QPushButton, public TNativeHandle {
  public:
    TButtonWidget(TButton* button, QWidget* parent) : QPushButton(parent) {
        setFocusPolicy(Qt::StrongFocus);
        // Enter clicks the focused button, as Space does.
        setAutoDefault(true);
        QObject::connect(this, &QPushButton::clicked, this, [button] { button->Click(); });
    }
};

bool SizedBySystem(const QWidget* window) {
    return (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) != 0;
}

class TFormWidget final : public QWidget, public TNativeHandle {
  public:
    explicit TFormWidget(TForm* form) : QWidget(nullptr), FForm(form) {
        setAutoFillBackground(true);
    }

    // Follows the DPI of whatever screen the window is on.
    void WatchScreen() {
        QWindow* window = windowHandle();
        if (window == nullptr)
            return;
        // Queued: the toolkit reports a new screen from inside the move that caused it, and
        // would give the window its old size again once that move finishes.
        // By the time it runs the screen may be gone, so the window's current one is used.
        QObject::connect(
            window, &QWindow::screenChanged, this,
            [this] {
                Watch(CurrentScreen());
                Rescale(CurrentScreen());
            },
            Qt::QueuedConnection);
        Watch(window->screen());
        // The layout was scaled for the screen new windows open on; a window that the system
        // put on another one takes that screen's DPI before it is first shown.
        if (window->screen() != QGuiApplication::primaryScreen())
            Rescale(window->screen());
    }

  protected:
    // The user or the system sized the window: the form's client size follows, so that a
    // later rescale starts from the size the window has, not from the layout's.
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        const QSize size = event->size();
        if (size.width() != FForm->ClientWidth() || size.height() != FForm->ClientHeight())
            FForm->SetClientSize(size.width(), size.height());
    }

    void closeEvent(QCloseEvent* event) override {
        event->accept();
        if (Application != nullptr && Application->MainForm() == FForm)
            Application->Terminate();
    }

  private:
    TForm* FForm;
    QMetaObject::Connection FDpiConnection;

    void Watch(QScreen* screen) {
        QObject::disconnect(FDpiConnection);
        if (screen != nullptr) {
            FDpiConnection = QObject::connect(
                screen, &QScreen::logicalDotsPerInchChanged, this,
                [this] { Rescale(CurrentScreen()); }, Qt::QueuedConnection);
        }
    }

    QScreen* CurrentScreen() const {
        return windowHandle() != nullptr ? windowHandle()->screen() : nullptr;
    }

    void Rescale(QScreen* screen) {
        if (screen == nullptr)
            return;
        const auto dpi = static_cast<std::int32_t>(std::lround(screen->logicalDotsPerInch()));
        if (dpi < 96 || dpi == FForm->PixelsPerInch())
            return;
        const QSize given = size();
        setUpdatesEnabled(false);
        FForm->ScaleForPPI(dpi);
        // A maximised or full-screen window keeps the size the system gave it on this screen.
        if (SizedBySystem(this))
            FForm->SetClientSize(given.width(), given.height());
        setUpdatesEnabled(true);
        // Everything again, at the new scale.
        update();
    }
};

} // namespace

void TWinControl::HandleNeeded() {
    if (FHandle != nullptr)
        return;
    TNativeHandle* parentHandle = nullptr;
    if (Parent() != nullptr) {
        Parent()->HandleNeeded();
        parentHandle = Parent()->Handle();
    }
    FHandle = CreateWidget(parentHandle);
    QWidget* widget = qt::Widget(FHandle);
    if (parentHandle != nullptr)
        widget->setGeometry(Left(), Top(), Width(), Height());
    widget->setFont(qt::ToQFont(Font()));
    // Controls that others own in the layout still get their widgets in creation order.
    if (auto* self = dynamic_cast<TForm*>(this)) {
        for (const auto& component : self->Components()) {
            if (auto* control = dynamic_cast<TWinControl*>(component.get()))
                control->HandleNeeded();
        }
        QWidget* previous = nullptr;
        for (TWinControl* control : self->TabList()) {
            if (previous != nullptr)
                QWidget::setTabOrder(previous, qt::Widget(*control));
            previous = qt::Widget(*control);
        }
        if (TWinControl* first = self->FirstTabStop())
            qt::Widget(*first)->setFocus();
        static_cast<TFormWidget*>(FHandle)->winId();
        static_cast<TFormWidget*>(FHandle)->WatchScreen();
    }
}

void TWinControl::DestroyHandle() {
    delete FHandle;
    FHandle = nullptr;
}

void TWinControl::InvalidateRect(const TRect& rect) {
    if (FHandle != nullptr)
        qt::Widget(FHandle)->update(rect.Left, rect.Top, rect.Width(), rect.Height());
}

void TWinControl::PutUp(const std::vector<TRect>& rects) {
    if (FHandle == nullptr || rects.empty())
        return;
    QRegion region;
    for (const TRect& r : rects)
        region += QRect(r.Left, r.Top, r.Width(), r.Height());
    gPutUps.emplace_back(qt::Widget(FHandle), region);
}

void FlushPutUps() {
    std::vector<std::pair<QPointer<QWidget>, QRegion>> pending;
    pending.swap(gPutUps);
    std::vector<QPointer<QWidget>> windows;
    for (const auto& [widget, region] : pending) {
        if (widget.isNull())
            continue;
        widget->update(region);
        if (std::find(windows.begin(), windows.end(), widget->window()) == windows.end())
            windows.emplace_back(widget->window());
    }
    // Painted and flushed now, as part of the round, and in one paint per window for both
    // instruments; left to the event loop it would cost one more pass through it.
    if (gPanelPaints > 0)
        return;
    for (const QPointer<QWidget>& window : windows) {
        if (!window.isNull())
            QCoreApplication::sendPostedEvents(window, QEvent::UpdateRequest);
    }
}

void TWinControl::SurfaceInvalidated() {
    if (auto* panel = dynamic_cast<TPanelWidget*>(FHandle))
        panel->AccessibleStateMayHaveChanged();
}

bool TWinControl::Focused() const {
    return FHandle != nullptr && qt::Widget(FHandle)->hasFocus();
}

void TWinControl::SetFocus() {
    if (FHandle != nullptr)
        qt::Widget(FHandle)->setFocus(Qt::OtherFocusReason);
}

void TWinControl::BoundsChanged() {
    if (FHandle != nullptr)
        qt::Widget(FHandle)->setGeometry(Left(), Top(), Width(), Height());
}

void TWinControl::FontChanged() {
    if (FHandle != nullptr)
        qt::Widget(FHandle)->setFont(qt::ToQFont(Font()));
    for (TControl* child : FControls)
        child->SetFont(Font());
}

TNativeHandle* TPanel::CreateWidget(TNativeHandle* parent) {
    return new TPanelWidget(this, qt::Widget(parent));
}

TNativeHandle* TButton::CreateWidget(TNativeHandle* parent) {
    auto* widget = new TButtonWidget(this, qt::Widget(parent));
    // "&" would make an accelerator of the next letter; captions show it as it is.
    widget->setText(qt::ToQString(FCaption).replace(u'&', QStringLiteral("&&")));
    return widget;
}

void TButton::SetCaption(const String& value) {
    FCaption = value;
    if (Handle() != nullptr)
        static_cast<QPushButton*>(qt::Widget(Handle()))
            ->setText(qt::ToQString(FCaption).replace(u'&', QStringLiteral("&&")));
}

TNativeHandle* TForm::CreateWidget(TNativeHandle* /*parent*/) {
    auto* widget = new TFormWidget(this);
    widget->setWindowTitle(qt::ToQString(FCaption));
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, qt::ToQColor(Color()));
    widget->setPalette(palette);
    widget->resize(ClientWidth(), ClientHeight());
    widget->setWindowIcon(QIcon(QStringLiteral(":/velometra/icon.png")));
    return widget;
}

void TForm::BoundsChanged() {
    // A maximised or full-screen window has the size the system gives it; the form's size
    // follows that through the window's resize events instead.
    if (Handle() != nullptr && !SizedBySystem(qt::Widget(Handle())))
        qt::Widget(Handle())->resize(ClientWidth(), ClientHeight());
}

void TForm::SetCaption(const String& value) {
    FCaption = value;
    if (Handle() != nullptr)
        qt::Widget(Handle())->setWindowTitle(qt::ToQString(FCaption));
}

void TForm::Show() {
    HandleNeeded();
    QWidget* widget = qt::Widget(Handle());
    widget->show();
    widget->raise();
    widget->activateWindow();
}

void TForm::Close() {
    if (Handle() != nullptr)
        qt::Widget(Handle())->close();
}

bool TForm::Visible() const {
    return Handle() != nullptr && qt::Widget(Handle())->isVisible();
}

namespace {

enum class TStartState { Normal, Maximized, MinimizedWithoutActivation };

// How the launcher asked for the first window: a shortcut set to open maximised, or a
// start minimised in the background. Only Windows passes such a request to a program.
TStartState RequestedStartState() {
#if defined(_WIN32)
    STARTUPINFOW info{};
    info.cb = sizeof info;
    GetStartupInfoW(&info);
    if ((info.dwFlags & STARTF_USESHOWWINDOW) != 0) {
        if (info.wShowWindow == SW_SHOWMAXIMIZED)
            return TStartState::Maximized;
        if (info.wShowWindow == SW_SHOWMINNOACTIVE)
            return TStartState::MinimizedWithoutActivation;
    }
#endif
    return TStartState::Normal;
}

} // namespace

void TApplication::Run() {
    if (FMainForm == nullptr)
        return;
    switch (RequestedStartState()) {
    case TStartState::Maximized:
        FMainForm->HandleNeeded();
        qt::Widget(*FMainForm)->showMaximized();
        break;
    case TStartState::MinimizedWithoutActivation:
        FMainForm->HandleNeeded();
        qt::Widget(*FMainForm)->setAttribute(Qt::WA_ShowWithoutActivating);
        qt::Widget(*FMainForm)->showMinimized();
        break;
    case TStartState::Normal:
        FMainForm->Show();
        break;
    }
    QApplication::exec();
}

void TApplication::Terminate() {
    QCoreApplication::quit();
}

} // namespace vcl

// The native windows of the Qt backend: widgets that implement the backend contract. Private
// to the backend.
#pragma once

#include "platform/Backend.h"
#include "platform/Controls.h"
#include "platform/qt/QtSupport.h"

#include <QAccessible>
#include <QFont>
#include <QImage>
#include <QPushButton>
#include <QRect>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace vcl::qt {

// Device pixels and the toolkit's logical pixels. The layer lays out and draws in device
// pixels; where the toolkit reports a whole device pixel ratio R > 1 (a Wayland output's
// scale) its widgets take logical ones, device / R, which is exact for a layout scaled R
// times from 96 DPI. A fractional or missing ratio counts as 1 and leaves any scaling to
// the toolkit.
int WholeRatio(qreal devicePixelRatio);
// The ratio a screen's windows have.
int ScreenRatio(const QScreen* screen);
// The ratio the top-level window of widget works at.
int DeviceRatio(const QWidget* widget);
// rect in logical pixels: the smallest logical rectangle that covers it.
QRect ToLogical(const TRect& rect, int ratio);
QRegion ToLogical(const QRegion& deviceRegion, int ratio);
// A device size in logical pixels, rounded up.
QSize LogicalSize(int width, int height, int ratio);
QRegion ToDevice(const QRegion& logicalRegion, int ratio);
// The toolkit font that shows font at its device pixel height in a window of ratio,
// whose logical DPI is logicalDpi.
QFont ToQFont(const TFont& font, int ratio, int logicalDpi);
// rect as the toolkit's rectangle, in the same pixels, untouched by any ratio.
QRect ToQRect(const TRect& rect);

// The picture the window system keeps of widget's top-level window, where paints may draw
// into it between the window's paints, one pixel to each device pixel and each logical
// one; else null. X11 and the offscreen platform keep one image until the window is resized;
// Wayland hands out another buffer for each paint.
QImage* WindowPicture(const QWidget* widget);
// Whether paint boxes draw into that picture where there is one (the default); tests turn it
// off to try the other way.
void UseWindowPictures(bool use);

// Queues the changed rectangles of widget for the round's end.
void QueuePutUp(QWidget* widget, const std::vector<TRect>& rects);
// A round of paints is over: repaints what QueuePutUp queued, in one paint and flush per window.
void EndPaintRound();

// What every widget of the backend does the same way, for a widget class TWidget; what does
// not apply to a kind of window does nothing.
template <class TWidget> class TQtWindow : public TWidget, public INativeWindow {
  public:
    explicit TQtWindow(QWidget* parent) : TWidget(parent) {
        FLater.setSingleShot(true);
        FLater.callOnTimeout([this] {
            const std::function<void()> call = std::move(FLaterCall);
            FLaterCall = nullptr;
            if (call)
                call();
        });
    }

    void SetBounds(const TRect& bounds) override {
        this->setGeometry(ToLogical(bounds, DeviceRatio(this)));
    }
    void SetFont(const TFont& font) override {
        this->setFont(ToQFont(font, DeviceRatio(this), this->logicalDpiY()));
    }
    bool Visible() const override { return this->isVisible(); }
    bool Focused() const override { return this->hasFocus(); }
    void SetFocus() override { this->setFocus(Qt::OtherFocusReason); }
    void Invalidate(const TRect& rect) override {
        this->update(ToLogical(rect, DeviceRatio(this)));
    }
    void PutUp(const std::vector<TRect>& rects) override { QueuePutUp(this, rects); }
    void CallLater(std::uint32_t milliseconds, std::function<void()> call) override {
        FLaterCall = std::move(call);
        FLater.start(static_cast<int>(milliseconds));
    }
    void CancelLater() override {
        FLater.stop();
        FLaterCall = nullptr;
    }

  private:
    QTimer FLater;
    std::function<void()> FLaterCall;
};

// A panel: background, a raised one-pixel outer bevel, and the windowless paint boxes it
// holds, as TPanel::Expose draws them. It also speaks for those paint boxes to assistive
// technology, since they have no widget of their own.
class TPanelWidget final : public TQtWindow<QWidget> {
  public:
    TPanelWidget(TPanel& panel, INativeWindow& parent);
    ~TPanelWidget() override;

    TPanel* Panel() const { return FPanel; }
    TPutUpOffer PutUpOffer() const override;
    TWindowPicture Picture(const TRect& rect) override;
    // The accessibility id of box's interface, created on first use.
    QAccessible::Id AccessibleChild(const TPaintBox* box);
    void AccessibleChanged(const TPaintBox& box, std::size_t index, const TAccessibleState& before,
                           const TAccessibleState& now) override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    TPanel* FPanel;
    std::vector<std::pair<const TPaintBox*, QAccessible::Id>> FAccessibleChildren;

    void ReleaseAccessibleChildren();
};

// A push button that clicks its control.
class TButtonWidget final : public TQtWindow<QPushButton> {
  public:
    TButtonWidget(TButton& button, INativeWindow& parent);
    void SetText(const String& text) override;
};

// A form's top-level window; it follows the DPI and the scale of whatever screen it is on.
class TFormWidget final : public TQtWindow<QWidget> {
  public:
    explicit TFormWidget(TForm& form);

    // The device pixel ratio the form is laid out for.
    int Ratio() const { return FRatio; }

    void SetBounds(const TRect& bounds) override;
    void SetText(const String& text) override;
    void Show(TShowState state) override;
    void Close() override;
    void SetTabOrder(const std::vector<INativeWindow*>& order) override;
    void FollowMonitor() override;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // A change of the palette, theme or style repaints the whole window in the new colours.
    bool event(QEvent* event) override;
    // The window system's exposes of the window: what they uncover is painted afresh.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    TForm* FForm;
    bool FRecolouring = false;

    void ColorsChanged();
    void RepaintAll();
    QMetaObject::Connection FDpiConnection;
    int FRatio = 1;

    void Watch(QScreen* screen);
    QScreen* CurrentScreen() const;
    void Rescale(QScreen* screen);
    void Reratio(int ratio);
};

// The Qt widget behind a control's handle; null while the control has none.
inline QWidget* Widget(INativeWindow* handle) {
    return dynamic_cast<QWidget*>(handle);
}
inline QWidget* Widget(const TWinControl& control) {
    return Widget(control.Handle());
}

// How the launcher asked for the first window to be shown.
TShowState RequestedStartState();

// Installs the accessibility factory that gives panels their paint-box children.
void InstallAccessibility();

} // namespace vcl::qt

// Visual controls: the base control, windowed controls, panels, paint boxes and buttons.
//
// A control keeps its own state (bounds, font, caption); the native window behind a
// windowed control, its handle, is created later from that state and follows it.
#pragma once

#include "platform/Components.h"
#include "platform/Graphics.h"
#include "platform/Presentation.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vcl {

class TWinControl;
class TPaintBox;
// What assistive technology hears of a control's paint boxes: platform/Announcements.h.
class TAnnouncer;
// The native window behind a windowed control, and a backend's paint of a panel: see
// platform/Backend.h, the one header that says what a backend provides.
class INativeWindow;
class IExposedArea;

// What assistive technology is told about a surface: an instrument reads out its name, its
// state and a value within a range.
enum class TAccessibleRole { Graphic, Dial, Level };

struct TAccessibleState {
    TAccessibleRole Role = TAccessibleRole::Graphic;
    String Name;
    String Description;
    String ValueText;
    double Value = 0;
    double Minimum = 0;
    double Maximum = 0;
    friend bool operator==(const TAccessibleState&, const TAccessibleState&) = default;
};

// The instrument's reading in words: its name, then its value. Screen readers present this text
// where they have no value presentation for the role: Orca's flat review reads a dial by its name
// alone and a progress bar as a bare percentage. Orca's review also keeps reading as many
// characters as the text had when the review began, so trailing spaces hold the text at the length
// it has at the widest value: a reading that grows is never cut short.
String ReadingText(const TAccessibleState& state);

class TControl : public TComponent {
  public:
    explicit TControl(TComponent* owner);
    ~TControl() override;

    TWinControl* Parent() const { return FParent; }
    void SetParent(TWinControl* parent);

    std::int32_t Left() const { return FLeft; }
    std::int32_t Top() const { return FTop; }
    std::int32_t Width() const { return FWidth; }
    std::int32_t Height() const { return FHeight; }
    void SetBounds(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height);
    TRect BoundsRect() const { return Bounds(FLeft, FTop, FWidth, FHeight); }
    TRect ClientRect() const { return Rect(0, 0, FWidth, FHeight); }

    TFont& Font() { return FFont; }
    const TFont& Font() const { return FFont; }
    void SetFont(const TFont& font);
    TColor Color() const { return FColor; }
    void SetColor(TColor value);

    // Asks for a repaint later from the event loop; nothing happens before the control
    // (or, for a windowless one, its parent) has a handle.
    virtual void Invalidate() = 0;
    // How many repaint requests reached a handle: lets tests see what a handler asked for.
    std::uint64_t InvalidateRequests() const { return FInvalidateRequests; }

    // Scales by multiplier / divisor, rounding the right and bottom edges rather than the
    // sizes so that neighbours that touch at 96 DPI still touch.
    virtual void ChangeScale(std::int32_t multiplier, std::int32_t divisor);

  protected:
    std::uint64_t FInvalidateRequests = 0;
    virtual void BoundsChanged() {}
    virtual void FontChanged() {}
    virtual void ColorChanged() {}

  private:
    friend class TWinControl;
    TWinControl* FParent = nullptr;
    std::int32_t FLeft = 0;
    std::int32_t FTop = 0;
    std::int32_t FWidth = 0;
    std::int32_t FHeight = 0;
    TFont FFont;
    TColor FColor = clBtnFace;
};

class TWinControl : public TControl {
  public:
    explicit TWinControl(TComponent* owner);
    ~TWinControl() override;

    const std::vector<TControl*>& Controls() const { return FControls; }
    std::int32_t TabOrder() const { return FTabOrder; }
    void SetTabOrder(std::int32_t value) { FTabOrder = value; }
    bool TabStop() const { return FTabStop; }
    void SetTabStop(bool value) { FTabStop = value; }

    INativeWindow* Handle() const { return FHandle.get(); }
    bool HandleAllocated() const { return FHandle != nullptr; }
    // Creates the native window of this control, after its parent's; a form's also makes
    // those of the controls it owns, in creation order, and sets their tab order.
    void HandleNeeded();
    void DestroyHandle();

    // Queues a paint of the paint boxes this control holds; a control without any is put
    // up on screen again as a whole.
    void Invalidate() override;
    // Puts rect (in client coordinates) up on screen again, through the system's next paint.
    void InvalidateRect(const TRect& rect);

    bool Focused() const;
    void SetFocus();

    // The paint boxes this control holds, in child order; those that describe themselves
    // to screen readers.
    std::vector<TPaintBox*> PaintBoxes() const;
    std::vector<TPaintBox*> AccessibleBoxes() const;

  protected:
    // Makes the native window for this control, a child of parent (null: top level).
    virtual std::unique_ptr<INativeWindow> CreateNativeWindow(INativeWindow* parent) = 0;
    // Called by HandleNeeded once this control's native window exists, with its font set.
    virtual void HandleCreated() {}
    void BoundsChanged() override;
    void FontChanged() override;
    // What a surface of this control shows is about to be painted afresh: assistive
    // technology hears of it, at most once a second so that a 50 ms animation does not
    // drown the speech.
    void SurfaceInvalidated();

  private:
    friend class TControl;
    friend class TPaintBox;
    std::vector<TControl*> FControls;
    std::int32_t FTabOrder = -1;
    bool FTabStop = false;
    std::unique_ptr<INativeWindow> FHandle;
    std::unique_ptr<TAnnouncer> FAnnouncer;
};

// A raised, bevelled area whose windowless paint boxes it paints.
class TPanel : public TWinControl {
  public:
    explicit TPanel(TComponent* owner);

    // Draws what the system exposes of the panel: the background and bevel around the paint
    // boxes, and each exposed paint box. An exposed paint box paints afresh (the system
    // asks: the window was uncovered or restored, its DPI or the system's colours changed),
    // unless the paint only puts up what a paint just changed; what a paint changes outside
    // the exposed part goes up later. A copy of the window (a print) is given what the panel
    // shows, and changes nothing.
    void Expose(IExposedArea& exposed);

  protected:
    std::unique_ptr<INativeWindow> CreateNativeWindow(INativeWindow* parent) override;
};

// A windowless surface: its parent's window shows it, through its presentation.
class TPaintBox : public TControl, public IPaintSource {
  public:
    explicit TPaintBox(TComponent* owner);
    ~TPaintBox() override;

    // One canvas for the paint box's whole life: pen colour and pen position carry over
    // from one paint to the next.
    TCanvas Canvas;

    const TNotifyEvent& OnPaint() const { return FOnPaint; }
    void SetOnPaint(TNotifyEvent handler) { FOnPaint = std::move(handler); }

    void Invalidate() override;

    // Reads the surface's state for screen readers; without one it is an unnamed graphic.
    void SetAccessibleProvider(std::function<TAccessibleState()> provider) {
        FAccessibleProvider = std::move(provider);
    }
    bool Accessible() const { return static_cast<bool>(FAccessibleProvider); }
    TAccessibleState AccessibleState() const {
        return FAccessibleProvider ? FAccessibleProvider() : TAccessibleState{};
    }

    // What the screen shows of this paint box, where the window system keeps a picture that
    // paints draw into; empty where it keeps none.
    raster::TPixelBuffer Shown() const { return FPresentation.Shown(); }
    // True while the picture on screen may be out of date: a paint is pending, or the
    // paint box has not been painted at its current size, font and colour.
    bool NeedsPaint() const { return FPresentation.NeedsPaint(); }

    // As a paint source: the paint box's bounds in its parent, the parent's window, and one
    // paint: the surface starts as the parent's background, the canvas takes the paint box's
    // font and colour, and OnPaint draws.
    TRect PaintBounds() const override { return BoundsRect(); }
    INativeWindow* PaintWindow() const override;
    std::exception_ptr RecordPaint(TPaintRecord& record,
                                   const TPaintRecord* measured = nullptr) override;

  protected:
    void BoundsChanged() override { StaleShown(); }
    void FontChanged() override { StaleShown(); }
    void ColorChanged() override { StaleShown(); }

  private:
    friend class TWinControl;
    friend class TPanel;
    TNotifyEvent FOnPaint;
    std::function<TAccessibleState()> FAccessibleProvider;
    TPresentation FPresentation{*this};

    // Queues one paint, served from the event loop after the current handler returns.
    void RequestPaint();
    // The picture on screen no longer matches what a paint would draw: put it all up again.
    void StaleShown();
};

// A caption with each "&" doubled, so that a label shows it as it is: a single "&" would
// make an accelerator of the next letter.
String WithLiteralAmpersands(const String& caption);

class TButton : public TWinControl {
  public:
    explicit TButton(TComponent* owner);

    const String& Caption() const { return FCaption; }
    void SetCaption(const String& value);
    const TNotifyEvent& OnClick() const { return FOnClick; }
    void SetOnClick(TNotifyEvent handler) { FOnClick = std::move(handler); }
    // Raises OnClick as a mouse click, Space or Enter does.
    void Click();

  protected:
    std::unique_ptr<INativeWindow> CreateNativeWindow(INativeWindow* parent) override;

  private:
    String FCaption;
    TNotifyEvent FOnClick;
};

} // namespace vcl

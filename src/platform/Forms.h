// Forms and their layout description. The screen and the application object, which every
// form's unit uses, come with this header.
#pragma once

#include "platform/Application.h"
#include "platform/Controls.h"
#include "platform/Screen.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vcl {

class TForm;

enum class TComponentClass { Panel, PaintBox, Button, Timer };

// One component of a form's layout, in creation order. Positions are at 96 DPI and
// relative to the parent's client area.
struct TComponentLayout {
    TComponentClass Class;
    String Name;
    String Parent = {}; // empty: the form itself; ignored for non-visual components
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::optional<String> Caption = {};
    std::int32_t TabOrder = -1;
    std::optional<bool> TabStop = {}; // unset: the class default
    std::optional<std::uint32_t> Interval = {};
    // Stores the component in its field of the form and binds its event handler.
    std::function<void(TForm& form, TComponent& component)> Bind;
};

struct TFormLayout {
    String Name;
    String Caption;
    std::int32_t ClientWidth = 0;
    std::int32_t ClientHeight = 0;
    TColor Color = clBtnFace;
    String FontName;
    std::int32_t FontHeight = 0;
    TColor FontColor = clWindowText;
    std::function<void(TForm& form)> Bind; // the form's own events
    std::vector<TComponentLayout> Components;
};

class TForm : public TWinControl {
  public:
    explicit TForm(TComponent* owner);
    ~TForm() override;

    const String& Caption() const { return FCaption; }
    void SetCaption(const String& value);
    std::int32_t ClientWidth() const { return Width(); }
    std::int32_t ClientHeight() const { return Height(); }
    void SetClientSize(std::int32_t width, std::int32_t height);
    // The layout DPI: the one the layout is currently scaled to.
    std::int32_t PixelsPerInch() const { return FPixelsPerInch; }

    const TNotifyEvent& OnCreate() const { return FOnCreate; }
    void SetOnCreate(TNotifyEvent handler) { FOnCreate = std::move(handler); }

    // Whether the layout would rescale for a monitor of monitorPpi: never below the
    // layout's own 96 DPI, and not to the DPI it already has.
    bool RescaleNeeded(std::int32_t monitorPpi) const;
    // Rescales the whole layout from the layout DPI to monitorPpi, when RescaleNeeded.
    void ScaleForPPI(std::int32_t monitorPpi);

    // Scales to the monitor, runs OnCreate and creates the window: the steps after
    // construction that CreateForm runs.
    void AfterConstruction();

    void Show();
    // Shows the window as the launcher asked for the first window to be shown.
    void ShowAsStarted();
    void Close();
    bool Visible() const;
    // The user closed the window: closing the main form ends the program.
    void CloseRequested();
    // The control that takes the focus when the window is first activated.
    TWinControl* FirstTabStop() const;
    // The windowed controls that Tab visits, in tab order.
    std::vector<TWinControl*> TabList() const;

  protected:
    // Creates the components in order, then applies each one's settings and binding.
    void ReadLayout(const TFormLayout& layout);
    std::unique_ptr<INativeWindow> CreateNativeWindow(INativeWindow* parent) override;
    void HandleCreated() override;

  private:
    String FCaption;
    std::int32_t FPixelsPerInch = DesignPixelsPerInch;
    TNotifyEvent FOnCreate;
};

} // namespace vcl

// Forms, their layout description, the screen and the application object.
#pragma once

#include "platform/Controls.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <new>
#include <optional>
#include <string>

namespace vcl {

class TForm;

// The DPI at which a form's layout table is written; a layout never scales below it.
inline constexpr std::int32_t DesignPixelsPerInch = 96;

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

// The error report: a modal message box, or a recording one in tests.
class IErrorReport {
  public:
    virtual ~IErrorReport() = default;
    // Shows a report; calls closed once the user has dismissed it.
    virtual void Show(const String& title, const String& text, std::function<void()> closed) = 0;
    // The last-chance report of a failed start-up; returns when it is dismissed.
    virtual void ShowFatal(const String& title, const String& text) = 0;
};

// A form deals with three DPIs: the font DPI here, read once at start-up, which point sizes
// of fonts use; the DPI of the monitor a new window opens on, here too; and the layout DPI
// of each form (TForm::PixelsPerInch), which follows the monitor the window is on.
class TScreen {
  public:
    std::int32_t FontPixelsPerInch() const { return TFont::ScreenPixelsPerInch; }
    void SetFontPixelsPerInch(std::int32_t value) { TFont::ScreenPixelsPerInch = value; }
    // The program's name for the font DPI.
    std::int32_t PixelsPerInch() const { return FontPixelsPerInch(); }
    // The DPI of the monitor a new window opens on.
    std::int32_t NewWindowPixelsPerInch = DesignPixelsPerInch;
};

extern TScreen* Screen;

class TApplication : public TComponent {
  public:
    // exeName is the path of the executable; the title is derived from it. The first
    // application object becomes Application until it is destroyed.
    explicit TApplication(const std::string& exeName);
    ~TApplication() override;

    void Initialize() {}
    bool MainFormOnTaskBar = false;

    // Stores the new form in reference before its constructor runs, so the form's own
    // handlers can reach it through that reference.
    template <class T> void CreateForm(T*& reference) {
        void* memory = ::operator new(sizeof(T));
        reference = static_cast<T*>(memory);
        T* form = nullptr;
        try {
            form = new (memory) T(this);
        } catch (...) {
            ::operator delete(memory);
            reference = nullptr;
            throw;
        }
        Own(std::unique_ptr<TComponent>(form));
        form->AfterConstruction();
        if (FMainForm == nullptr)
            FMainForm = form;
    }

    // Shows the main form and runs the event loop until the main form is closed.
    void Run();
    void Terminate();

    const String& Title() const { return FTitle; }
    const std::string& ExeName() const { return FExeName; }
    TForm* MainForm() const { return FMainForm; }

    // Reports an error that escaped a handler through the services' error report. One report
    // is open at a time: an error raised while one is open, or without a report, goes to
    // standard error instead of stacking another box.
    void HandleException(const std::exception& error);
    bool ReportOpen() const { return FReportOpen; }

    // The text of the report for error: its message, with a full stop added when the
    // message does not end in one (or a character that sorts before it).
    static String ReportText(const std::exception& error);
    // The text of the last-chance report of a failed start-up.
    String FatalReportText(const std::exception& error) const;

    // Runs the start-up body; an error escaping it is shown as "Application Error" and
    // gives exit code 1, a normal end gives 0.
    int Execute(const std::function<void()>& body);

  private:
    std::string FExeName;
    String FTitle;
    TForm* FMainForm = nullptr;
    bool FReportOpen = false;
};

extern TApplication* Application;

// Reports the exception being handled through Application->HandleException, whatever its
// type; standard error without an application. Raises nothing: it is called where an
// exception must go no further, such as a callback from the system or a destructor.
void HandleCurrentException() noexcept;

// Runs handler for sender; an error it raises goes to the application's report.
void Dispatch(const TNotifyEvent& handler, TObject* sender);

// Derives the application title from an executable path: the file name without its folder,
// cut at its first ".", lower case after the first character.
String TitleFromExeName(const std::string& exeName);

} // namespace vcl

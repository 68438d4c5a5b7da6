// The application object, the error report and the dispatch of event handlers: where an
// error that escapes a handler, or the start-up, ends up.
#pragma once

#include "platform/Components.h"

#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <string>

namespace vcl {

class TForm;

// The error report: a modal message box, or a recording one in tests.
class IErrorReport {
  public:
    virtual ~IErrorReport() = default;
    // Shows a report; calls closed once the user has dismissed it.
    virtual void Show(const String& title, const String& text, std::function<void()> closed) = 0;
    // The last-chance report of a failed start-up; returns when it is dismissed.
    virtual void ShowFatal(const String& title, const String& text) = 0;
};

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

// What a backend provides, in one place. Everything else of the component layer is the same on
// every backend. A backend writes:
//   INativeWindow           the native window of a form, a panel and a button (CreateFormWindow,
//                           CreatePanelWindow, CreateButtonWindow); what only some windows need
//                           has a default;
//   IExposedArea            a panel's paint the system asks for, handed to TPanel::Expose;
//   IBackend                the factory of those windows and the process's services: timers
//                           (ITimerService), the error report (IErrorReport), text
//                           (ITextRenderer), system colours, the screen's DPI, the event loop,
//                           and the end of a round of paints;
//   the four functions at the end of this file.
//
// The backend calls into the layer through its public members only:
//   TPanel::Expose          when the system asks for part of a panel to be drawn;
//   TButton::Click          when a button is clicked, or Enter or Space is pressed on it;
//   TForm::SetClientSize    when the user or the system sized the window;
//   TForm::RescaleNeeded, TForm::ScaleForPPI   when the window meets another monitor DPI;
//   TForm::CloseRequested   when the user closes the window;
//   SystemColorsChanged     when the system's colours, theme or palette changed;
//   TPaintBatch             around the dispatch of a timer tick (platform/PaintQueue.h);
//   the call handed to IBackend::PostToEventLoop, when the loop reaches it.
#pragma once

#include "platform/Types.h"
#include "platform/raster/Raster.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vcl {

class IErrorReport;
class ITextRenderer;
class ITimerService;
class TButton;
class TFont;
class TForm;
class TPaintBox;
class TPanel;
struct TAccessibleState;

// How a top-level window is first shown.
enum class TShowState { Normal, Maximized, MinimizedWithoutActivation };

// A backend's paint of part of a panel (the system asks for it), which TPanel::Expose draws.
// Coordinates are the panel's client coordinates, in device pixels; nothing is drawn outside
// what is exposed, whatever rectangle a call is given.
class IExposedArea {
  public:
    virtual ~IExposedArea() = default;
    // What is exposed, as rectangles that do not overlap.
    virtual std::vector<TRect> Rects() const = 0;
    virtual void FillRect(const TRect& rect, TColor color) = 0;
    // Copies pixels, their top-left corner at origin.
    virtual void Copy(const raster::TPixelBuffer& pixels, TPoint origin) = 0;
    // rect changed while it was painted: put up what of it this paint does not cover.
    virtual void PutUpLater(const TRect& rect) = 0;
    // Whether this paint goes into the window system's picture of the window
    // (INativeWindow::Picture), where what paints drew into the picture is shown already; a
    // paint into anything else (a grab of the window) is handed every pixel.
    virtual bool IntoPicture() const { return false; }
    // Whether this paint draws a copy of the window for something else (a print of it into a
    // capture tool's bitmap), not the screen: it is given what the surfaces' kept paints show,
    // and changes nothing of them, so the screen's own paints go on as if it never came.
    virtual bool IsCopy() const { return false; }
};

// How the changed pixels of a paint reach the screen in a window, as its backend offers.
enum class TPutUpOffer {
    // Only through the system's paint: changed rectangles go to INativeWindow::PutUp, and the
    // panel's paint draws the kept paint over them.
    SystemPaint,
    // Handed up a band at a time as they are rasterised (INativeWindow::PutUpBand).
    Bands,
    // Rasterised straight into the window system's picture of the window
    // (INativeWindow::Picture); the changed rectangles then go to INativeWindow::PutUp.
    Picture,
    // Not at all: nothing of the window is visible (it is minimised). Paints are recorded, and
    // the system's paint draws the newest when the window is shown again.
    Hidden,
};

// Part of the window system's picture of a window, which paints may draw into.
struct TWindowPicture {
    // One pixel to each device pixel; null where there is no such picture now.
    raster::TPixelBuffer Pixels;
    // The same for the picture's whole life: another one means the picture was made anew
    // (the window was resized) and what was drawn into the old one is gone.
    std::uint64_t Serial = 0;
};

// The native window behind one windowed control: a top-level window for a form, a child
// window for a panel or a button. It is created from the control's bounds and colour; the
// layer then sets its font and text and keeps it following the control. What only some
// kinds of window need has a default that does nothing.
class INativeWindow {
  public:
    INativeWindow() = default;
    INativeWindow(const INativeWindow&) = delete;
    INativeWindow& operator=(const INativeWindow&) = delete;
    // Destroys the native window.
    virtual ~INativeWindow() = default;

    // Every window.
    // The control's bounds in its parent's client area; for a top-level window only the
    // size counts, as its client size, and a maximised or full-screen window keeps the size
    // the system gave it.
    virtual void SetBounds(const TRect& bounds) = 0;
    virtual void SetFont(const TFont& font) = 0;
    // A window's title, or a button's label, shown as it is.
    virtual void SetText(const String& /*text*/) {}

    // Top-level windows: show, close as the user would, and whether it is shown.
    virtual void Show(TShowState /*state*/) {}
    virtual void Close() {}
    virtual bool Visible() const { return false; }
    // The windowed controls that Tab visits, in order; the first takes the focus when the
    // window is first activated.
    virtual void SetTabOrder(const std::vector<INativeWindow*>& /*order*/) {}
    // The top-level window and all its controls exist: from here the window follows the DPI
    // of the monitor it is on (through TForm::RescaleNeeded and TForm::ScaleForPPI).
    virtual void FollowMonitor() {}

    // Windows that take the focus (buttons).
    virtual bool Focused() const { return false; }
    virtual void SetFocus() {}

    // Windows that paint boxes are shown in (panels).
    // Draws rect (client coordinates) again through the system's next paint.
    virtual void Invalidate(const TRect& rect) = 0;
    // How a paint's changed pixels reach the screen here now.
    virtual TPutUpOffer PutUpOffer() const { return TPutUpOffer::SystemPaint; }
    // Puts the pixels of rects (client coordinates) up on screen through the system's paint;
    // may hold them until IBackend::EndPaintRound, to put up a round of paints in one go.
    virtual void PutUp(const std::vector<TRect>& rects) {
        for (const TRect& r : rects)
            Invalidate(r);
    }
    // Where PutUpOffer is Bands: puts pixels up on screen at once, their top-left corner at
    // origin (client coordinates). False where they did not reach the screen.
    virtual bool PutUpBand(const raster::TPixelBuffer& /*pixels*/, TPoint /*origin*/) {
        return false;
    }
    // Where PutUpOffer is Picture: the pixels of rect (client coordinates) in the window
    // system's picture of the window, valid until the event loop runs again.
    virtual TWindowPicture Picture(const TRect& /*rect*/) { return {}; }
    // Runs call once, milliseconds from now, unless the window is destroyed first; a new
    // request replaces one still waiting. Every window: the screen-reader announcements of any
    // windowed control may wait on it.
    virtual void CallLater(std::uint32_t milliseconds, std::function<void()> call) = 0;
    // Forgets a call still waiting, if there is one.
    virtual void CancelLater() = 0;
    // Tells assistive technology that box, the index-th accessible paint box of this panel
    // (counting from 0), changed from before to now.
    virtual void AccessibleChanged(const TPaintBox& /*box*/, std::size_t /*index*/,
                                   const TAccessibleState& /*before*/,
                                   const TAccessibleState& /*now*/) {}
};

// The backend of the process: the factory of native windows and the services.
class IBackend {
  public:
    virtual ~IBackend() = default;

    virtual std::unique_ptr<INativeWindow> CreateFormWindow(TForm& form) = 0;
    virtual std::unique_ptr<INativeWindow> CreatePanelWindow(TPanel& panel,
                                                             INativeWindow& parent) = 0;
    virtual std::unique_ptr<INativeWindow> CreateButtonWindow(TButton& button,
                                                              INativeWindow& parent) = 0;

    virtual ITimerService& Timers() = 0;
    virtual IErrorReport& ErrorReport() = 0;
    virtual ITextRenderer& TextRenderer() = 0;
    // The current value ($00BBGGRR) of a system colour.
    virtual TColor SystemColor(TSystemColor color) = 0;
    // The screen's logical DPI at start-up, which point sizes of fonts use.
    virtual std::int32_t FontPixelsPerInch() = 0;
    // The DPI of the monitor a new window opens on.
    virtual std::int32_t NewWindowPixelsPerInch() = 0;

    // Runs call from the event loop, after the current event has been handled.
    virtual void PostToEventLoop(void (*call)()) = 0;
    // A round of paints is over (the paints queued by a timer tick, or by a handler, were
    // served): what INativeWindow::PutUp held back goes up now, and whatever the backend held
    // for the round is let go.
    virtual void EndPaintRound() = 0;
    // How the launcher asked for the first window to be shown.
    virtual TShowState RequestedStartState() = 0;
    // Runs the event loop until QuitEventLoop.
    virtual void RunEventLoop() = 0;
    // Whether the event loop goes on after RunEventLoop has returned: a browser's runs the
    // program's calls until the page is closed, so the program's objects must stay as long.
    virtual bool LoopOutlivesRun() const { return false; }
    virtual void QuitEventLoop() = 0;
    // Serves pending events for at most milliseconds.
    virtual void ProcessEvents(int milliseconds) = 0;
};

// Each backend defines these four.
// Called first, before anything else of the program runs: settings of the process that must
// hold for everything after (on Windows, where DLLs are loaded from).
void PrepareProcess();
// Starts the toolkit for this process; programName names the application.
std::unique_ptr<IBackend> CreateBackend(const char* programName);
// The running program's path, which names the application: the executable's own path where
// the system can tell it in full, else argv0 as the program was started with (which may be
// null).
std::string ProgramPath(const char* argv0);
// The executable or library that holds a code address, for the last-chance report: where it
// is loaded and, when the system can tell it, its file's path. Empty when the address lies in
// no module the system knows.
struct TCodeModule {
    std::uintptr_t Base = 0;
    std::optional<std::string> Path;
};
std::optional<TCodeModule> CodeModuleAt(const void* address);

// The services' backend (the one TPlatform started); null without one.
IBackend* Backend();
// The same, where one is needed: without one, raises Exception.
IBackend& RequireBackend();

} // namespace vcl

// What a backend provides, in one place: the native window behind each windowed control, and
// the services of the process (timers, error report, text, system colours, the screen, the
// event loop). Everything else of the component layer is the same on every backend.
//
// The backend also calls into the layer, through its public members only:
//   TPanel::Expose          when the system asks for part of a panel to be drawn;
//   TButton::Click          when a button is clicked, or Enter or Space is pressed on it;
//   TForm::SetClientSize    when the user or the system sized the window;
//   TForm::RescaleNeeded, TForm::ScaleForPPI   when the window meets another monitor DPI;
//   TForm::CloseRequested   when the user closes the window;
//   TPaintBatch             around the dispatch of a timer tick;
//   the call handed to IBackend::PostToEventLoop, when the loop reaches it.
#pragma once

#include "platform/Forms.h"
#include "platform/Graphics.h"
#include "platform/Timers.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vcl {

// How a top-level window is first shown.
enum class TShowState { Normal, Maximized, MinimizedWithoutActivation };

// A backend's paint of part of a panel, which TPanel::Expose drives. Coordinates are the
// panel's client coordinates; nothing is drawn outside the part being exposed.
class IExposedArea {
  public:
    virtual ~IExposedArea() = default;
    // Fills what is exposed outside holes with color; false when nothing outside them is.
    virtual bool FillAround(const std::vector<TRect>& holes, TColor color) = 0;
    virtual void FillRect(const TRect& rect, TColor color) = 0;
    // Whether any of rect is exposed.
    virtual bool Exposes(const TRect& rect) const = 0;
    // The smallest rectangle that holds all that is exposed of rect; empty where nothing is.
    virtual TRect ExposedPart(const TRect& rect) const { return Exposes(rect) ? rect : TRect{}; }
    // Copies the exposed part of pixels, placed with their top-left corner at origin.
    virtual void Copy(const raster::TPixelBuffer& pixels, TPoint origin) = 0;
    // rect changed while it was painted: put up what of it this paint does not cover.
    virtual void PutUpLater(const TRect& rect) = 0;
    // The window system made its picture of the window anew since the panel's last paint
    // (the window was resized): what INativeWindow::ShownPixels gave before is gone, and
    // each paint box paints afresh.
    virtual bool ShownLost() const { return false; }
};

// The native window behind one windowed control: a top-level window for a form, a child
// window for a panel or a button. It is created from the control's bounds and colour; the
// layer then sets its font and text and keeps it following the control.
class INativeWindow {
  public:
    INativeWindow() = default;
    INativeWindow(const INativeWindow&) = delete;
    INativeWindow& operator=(const INativeWindow&) = delete;
    // Destroys the native window.
    virtual ~INativeWindow() = default;

    // The control's bounds in its parent's client area; for a top-level window only the
    // size counts, as its client size, and a maximised or full-screen window keeps the size
    // the system gave it.
    virtual void SetBounds(const TRect& bounds) = 0;
    // A window's title, or a button's label, shown as it is.
    virtual void SetText(const String& text) = 0;
    virtual void SetFont(const TFont& font) = 0;

    // Top-level windows: show, close as the user would, and whether it is shown.
    virtual void Show(TShowState state) = 0;
    virtual void Close() = 0;
    virtual bool Visible() const = 0;
    // The windowed controls that Tab visits, in order; the first takes the focus when the
    // window is first activated.
    virtual void SetTabOrder(const std::vector<INativeWindow*>& order) = 0;
    // The top-level window and all its controls exist: from here the window follows the DPI
    // of the monitor it is on (through TForm::RescaleNeeded and TForm::ScaleForPPI).
    virtual void FollowMonitor() = 0;

    virtual bool Focused() const = 0;
    virtual void SetFocus() = 0;

    // Draws rect (client coordinates) again through the system's next paint.
    virtual void Invalidate(const TRect& rect) = 0;
    // Puts the pixels of rects (client coordinates) that a paint changed up on screen; may
    // hold them until IBackend::FlushPutUps, to put up a round of paints in one go.
    virtual void PutUp(const std::vector<TRect>& rects) = 0;
    // The pixels the window system keeps of rect (client coordinates) to show on screen, one
    // to each device pixel, where a paint may draw straight into them before PutUp puts the
    // changed ones up; valid until the event loop runs again. Null where the system keeps
    // no such picture or does not let it be drawn into between paints: the layer then keeps
    // no pixels, and the panel's paint gets them a band at a time through IExposedArea::Copy.
    virtual raster::TPixelBuffer ShownPixels(const TRect& /*rect*/) { return {}; }
    // Where ShownPixels gives nothing: puts pixels up on screen at once, their top-left corner
    // at origin (client coordinates). False where the window system takes pixels only in its
    // own paint; the layer then asks for one with PutUp.
    virtual bool PutUpPixels(const raster::TPixelBuffer& /*pixels*/, TPoint /*origin*/) {
        return false;
    }

    // Runs call once, milliseconds from now, unless the window is destroyed first; a new
    // request replaces one still waiting.
    virtual void CallLater(std::uint32_t milliseconds, std::function<void()> call) = 0;
    // Forgets a call still waiting, if there is one.
    virtual void CancelLater() = 0;
    // Tells assistive technology that box, the index-th accessible paint box of this panel
    // (counting from 0), changed from before to now.
    virtual void AccessibleChanged(const TPaintBox& box, std::size_t index,
                                   const TAccessibleState& before, const TAccessibleState& now) = 0;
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
    // Puts up at once what INativeWindow::PutUp held back; called after each round of paints.
    virtual void FlushPutUps() = 0;
    // How the launcher asked for the first window to be shown.
    virtual TShowState RequestedStartState() = 0;
    // Runs the event loop until QuitEventLoop.
    virtual void RunEventLoop() = 0;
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

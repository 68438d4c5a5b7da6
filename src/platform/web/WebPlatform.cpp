// The web backend's services (timers, the report box, system colours, the density, the event
// loop) and the page's calls into the program.
#include "platform/Forms.h"
#include "platform/PaintQueue.h"
#include "platform/SysUtils.h"
#include "platform/web/WebBackend.h"

#include <emscripten/em_macros.h>

#include <cmath>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>

namespace vcl::web {

namespace {

// The density a window lays out at for a device pixel ratio: the layout is made at R x 96
// DPI, in device pixels, as on a desktop of that DPI.
std::int32_t PixelsPerInchFor(double ratio) {
    const double ppi = std::round(ratio * DesignPixelsPerInch);
    return ppi >= 1 && ppi < 100000 ? static_cast<std::int32_t>(ppi) : DesignPixelsPerInch;
}

class TWebBackend;
TWebBackend* gBackend = nullptr;

// Starts the page's side and says the density a window lays out at there.
std::int32_t StartPage() {
    velometra_js_start();
    return PixelsPerInchFor(velometra_js_ratio());
}

class TWebBackend final : public IBackend {
  public:
    TWebBackend() : FPixelsPerInch(StartPage()) {
        gBackend = this;
        ReadColors();
    }
    ~TWebBackend() override { gBackend = nullptr; }
    TWebBackend(const TWebBackend&) = delete;
    TWebBackend& operator=(const TWebBackend&) = delete;

    std::unique_ptr<INativeWindow> CreateFormWindow(TForm& form) override {
        return std::make_unique<TWebWindow>(velometra_js_create_form(), form);
    }
    std::unique_ptr<INativeWindow> CreatePanelWindow(TPanel& panel,
                                                     INativeWindow& parent) override {
        const auto& owner = static_cast<TWebWindow&>(parent);
        return std::make_unique<TWebWindow>(velometra_js_create_panel(owner.Id()), panel);
    }
    std::unique_ptr<INativeWindow> CreateButtonWindow(TButton& button,
                                                      INativeWindow& parent) override {
        const auto& owner = static_cast<TWebWindow&>(parent);
        return std::make_unique<TWebWindow>(velometra_js_create_button(owner.Id()), button);
    }

    ITimerService& Timers() override { return FTimers; }
    TWebTimers& WebTimers() { return FTimers; }
    IErrorReport& ErrorReport() override { return FReport; }
    TWebErrorReport& WebReport() { return FReport; }
    ITextRenderer& TextRenderer() override { return FText; }

    // Read once per change of the page's scheme: a paint asks for them many times.
    TColor SystemColor(TSystemColor color) override {
        const auto it = FColors.find(color);
        return it != FColors.end() ? it->second : clBlack;
    }
    void ReadColors() {
        for (const TSystemColor c : {scWindowText, scBtnFace, scBtnShadow, scBtnHighlight})
            FColors[c] = velometra_js_system_color(c);
    }
    std::int32_t FontPixelsPerInch() override { return FPixelsPerInch; }
    std::int32_t NewWindowPixelsPerInch() override { return FPixelsPerInch; }

    void PostToEventLoop(void (*call)()) override {
        FPosted.push_back(call);
        velometra_js_post();
    }
    // Paints go up a band at a time as they are rasterised: nothing is held for the round.
    void EndPaintRound() override {}
    TShowState RequestedStartState() override { return TShowState::Normal; }
    // The browser runs the event loop: main returns into it, the runtime stays, and the page
    // calls the program back from then on.
    void RunEventLoop() override {}
    bool LoopOutlivesRun() const override { return true; }
    // A page has no loop of the program's to end: closing the tab ends it.
    void QuitEventLoop() override {}
    // The browser serves events only between the program's calls.
    void ProcessEvents(int /*milliseconds*/) override {}

    void RunPosted() {
        // Calls posted while these run wait for the next message.
        std::deque<void (*)()> calls;
        calls.swap(FPosted);
        for (void (*call)() : calls) {
            try {
                call();
            } catch (...) {
                HandleCurrentException();
            }
        }
    }

  private:
    TWebTimers FTimers;
    TWebErrorReport FReport;
    TWebTextRenderer FText;
    std::map<TSystemColor, TColor> FColors;
    std::int32_t FPixelsPerInch;
    std::deque<void (*)()> FPosted;
};

// Runs a call from the page: nothing the program raises goes back into the page's script.
template <class F> void FromPage(F&& call) noexcept {
    try {
        call();
    } catch (...) {
        HandleCurrentException();
    }
}

} // namespace

std::uintptr_t TWebTimers::StartSystemTimer(std::uint32_t interval) {
    const std::int32_t handle = velometra_js_start_timer(interval);
    return handle > 0 ? static_cast<std::uintptr_t>(handle) : 0;
}

void TWebTimers::KillSystemTimer(std::uintptr_t id) {
    velometra_js_kill_timer(static_cast<std::int32_t>(id));
}

void TWebTimers::Fired(std::uintptr_t handle) {
    const TPaintBatch batch;
    FTimers.Dispatch(handle);
}

void TWebErrorReport::Show(const String& title, const String& text, std::function<void()> closed) {
    FClosed = std::move(closed);
    velometra_js_show_report(title.data(), title.size(), text.data(), text.size());
}

void TWebErrorReport::ShowFatal(const String& title, const String& text) {
    velometra_js_show_fatal(title.data(), title.size(), text.data(), text.size());
}

void TWebErrorReport::Closed() {
    if (auto closed = std::exchange(FClosed, nullptr))
        closed();
}

void ToCanvasBytes(const raster::TPixelBuffer& pixels, std::vector<std::uint8_t>& out) {
    const auto count =
        static_cast<std::size_t>(pixels.Width) * static_cast<std::size_t>(pixels.Height);
    out.resize(count * 4);
    std::uint8_t* to = out.data();
    for (std::int32_t y = 0; y < pixels.Height; ++y) {
        const raster::TPixel* row = pixels.Pixels + static_cast<std::ptrdiff_t>(y) * pixels.Stride;
        for (std::int32_t x = 0; x < pixels.Width; ++x) {
            const raster::TPixel p = row[x];
            to[0] = static_cast<std::uint8_t>(p >> 16);
            to[1] = static_cast<std::uint8_t>(p >> 8);
            to[2] = static_cast<std::uint8_t>(p);
            to[3] = 0xFF;
            to += 4;
        }
    }
}

void FromCanvasBytes(const std::vector<std::uint8_t>& bytes, const raster::TPixelBuffer& pixels) {
    const std::uint8_t* from = bytes.data();
    for (std::int32_t y = 0; y < pixels.Height; ++y) {
        raster::TPixel* row = pixels.Pixels + static_cast<std::ptrdiff_t>(y) * pixels.Stride;
        for (std::int32_t x = 0; x < pixels.Width; ++x) {
            row[x] = 0xFF000000u | (raster::TPixel{from[0]} << 16) |
                     (raster::TPixel{from[1]} << 8) | raster::TPixel{from[2]};
            from += 4;
        }
    }
}

} // namespace vcl::web

// The page's calls into the program (WebPre.js).
extern "C" {

EMSCRIPTEN_KEEPALIVE void velometra_posted() {
    using namespace vcl::web;
    if (gBackend != nullptr)
        gBackend->RunPosted();
}

EMSCRIPTEN_KEEPALIVE void velometra_timer(std::int32_t handle) {
    using namespace vcl::web;
    FromPage([handle] {
        if (gBackend != nullptr && handle > 0)
            gBackend->WebTimers().Fired(static_cast<std::uintptr_t>(handle));
    });
}

EMSCRIPTEN_KEEPALIVE void velometra_clicked(std::int32_t id) {
    using namespace vcl::web;
    FromPage([id] {
        if (TWebWindow* window = TWebWindow::Find(id))
            if (auto* button = dynamic_cast<vcl::TButton*>(&window->Control()))
                button->Click();
    });
}

EMSCRIPTEN_KEEPALIVE void velometra_call_later(std::int32_t id) {
    using namespace vcl::web;
    FromPage([id] {
        if (TWebWindow* window = TWebWindow::Find(id))
            window->RunLater();
    });
}

EMSCRIPTEN_KEEPALIVE void velometra_report_closed() {
    using namespace vcl::web;
    FromPage([] {
        if (gBackend != nullptr)
            gBackend->WebReport().Closed();
    });
}

// The page's scheme changed (dark, forced colours): the colours are read again, the texts
// kept in the old ones go, and everything is painted afresh.
EMSCRIPTEN_KEEPALIVE void velometra_colors_changed() {
    using namespace vcl::web;
    FromPage([] {
        if (gBackend == nullptr)
            return;
        gBackend->ReadColors();
        vcl::SystemColorsChanged();
        InvalidateAll();
    });
}

// The device pixel ratio changed (browser zoom, another monitor): the layout follows the new
// density as a window follows a monitor's DPI on the desktop.
EMSCRIPTEN_KEEPALIVE void velometra_ratio_changed(double ratio) {
    using namespace vcl::web;
    FromPage([ratio] {
        TWebWindow* window = FormWindow();
        if (window == nullptr)
            return;
        auto& form = static_cast<vcl::TForm&>(window->Control());
        const std::int32_t ppi = PixelsPerInchFor(ratio);
        if (form.RescaleNeeded(ppi))
            form.ScaleForPPI(ppi);
        // The same layout at another ratio, or the new one: every element takes its size in
        // CSS pixels anew, and every canvas is painted again.
        velometra_js_place_all();
        InvalidateAll();
    });
}

// The page was hidden and is shown again: nothing was put up meanwhile, so every panel is
// painted afresh with what its paint boxes show now.
EMSCRIPTEN_KEEPALIVE void velometra_shown() {
    using namespace vcl::web;
    FromPage([] { InvalidateAll(); });
}

} // extern "C"

namespace vcl {

void PrepareProcess() {}

std::unique_ptr<IBackend> CreateBackend(const char* /*programName*/) {
    return std::make_unique<web::TWebBackend>();
}

// The page's program is its .wasm, whatever the runtime calls its first argument.
std::string ProgramPath(const char* /*argv0*/) {
    return "Velometra.wasm";
}

// Code addresses in WebAssembly are offsets into the module's code, which is the one module
// there is: an offset within it stays the same from load to load.
std::optional<TCodeModule> CodeModuleAt(const void* address) {
    if (address == nullptr)
        return std::nullopt;
    return TCodeModule{.Base = 0, .Path = std::string("Velometra.wasm")};
}

} // namespace vcl

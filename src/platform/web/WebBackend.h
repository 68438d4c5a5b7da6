// The web backend: the program in a page, built with Emscripten. Each windowed control is an
// element of the page (the form a box, a panel a canvas, a button a real HTML button); the
// page's side is WebPre.js, reached through the functions of WebLibrary.js declared here.
// Private to the web backend.
#pragma once

#include "platform/Application.h"
#include "platform/Backend.h"
#include "platform/Controls.h"
#include "platform/Graphics.h"
#include "platform/Timers.h"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

// The page's functions (WebLibrary.js). Texts go as UTF-16 code units with their count;
// colours as $00BBGGRR; pixels as bytes R, G, B, A.
extern "C" {
void velometra_js_start();
double velometra_js_ratio();
void velometra_js_post();
std::int32_t velometra_js_system_color(std::int32_t index);
std::int32_t velometra_js_create_form();
std::int32_t velometra_js_create_panel(std::int32_t parent);
std::int32_t velometra_js_create_button(std::int32_t parent);
void velometra_js_destroy(std::int32_t id);
void velometra_js_set_bounds(std::int32_t id, std::int32_t left, std::int32_t top,
                             std::int32_t width, std::int32_t height);
void velometra_js_place_all();
void velometra_js_set_text(std::int32_t id, const char16_t* text, std::size_t length);
void velometra_js_set_font(std::int32_t id, const char16_t* name, std::size_t nameLength,
                           std::int32_t height, std::int32_t color);
void velometra_js_show(std::int32_t id);
std::int32_t velometra_js_visible(std::int32_t id);
std::int32_t velometra_js_page_hidden();
void velometra_js_set_tab_order(const std::int32_t* ids, std::size_t count);
std::int32_t velometra_js_focused(std::int32_t id);
void velometra_js_focus(std::int32_t id);
std::int32_t velometra_js_put_pixels(std::int32_t id, const std::uint8_t* pixels,
                                     std::int32_t width, std::int32_t height, std::int32_t x,
                                     std::int32_t y);
void velometra_js_fill_rect(std::int32_t id, std::int32_t x, std::int32_t y, std::int32_t width,
                            std::int32_t height, std::int32_t rgb);
void velometra_js_call_later(std::int32_t id, std::uint32_t milliseconds);
void velometra_js_cancel_later(std::int32_t id);
std::int32_t velometra_js_start_timer(std::uint32_t interval);
void velometra_js_kill_timer(std::int32_t handle);
void velometra_js_set_meter(std::int32_t id, std::int32_t index, std::int32_t left,
                            std::int32_t top, std::int32_t width, std::int32_t height,
                            const char16_t* name, std::size_t nameLength, const char16_t* text,
                            std::size_t textLength, const char16_t* description,
                            std::size_t descriptionLength, double value, double minimum,
                            double maximum);
void velometra_js_measure_text(const char16_t* name, std::size_t nameLength, std::int32_t height,
                               const char16_t* text, std::size_t textLength, std::int32_t* out);
void velometra_js_draw_text(const char16_t* name, std::size_t nameLength, std::int32_t height,
                            std::int32_t rgb, const char16_t* text, std::size_t textLength,
                            std::uint8_t* pixels, std::int32_t boxWidth, std::int32_t boxHeight,
                            std::int32_t x, std::int32_t y);
void velometra_js_show_report(const char16_t* title, std::size_t titleLength, const char16_t* text,
                              std::size_t textLength);
void velometra_js_show_fatal(const char16_t* title, std::size_t titleLength, const char16_t* text,
                             std::size_t textLength);
}

namespace vcl::web {

// Pixels of the raster core (0xAARRGGBB, bytes B, G, R, A) as a canvas takes them (bytes R,
// G, B, A), into out, row after row without gaps.
void ToCanvasBytes(const raster::TPixelBuffer& pixels, std::vector<std::uint8_t>& out);
// Back again, into the buffer's pixels (alpha stays opaque).
void FromCanvasBytes(const std::vector<std::uint8_t>& bytes, const raster::TPixelBuffer& pixels);

// The native window behind a control: an element of the page, by its id there.
class TWebWindow : public INativeWindow {
  public:
    TWebWindow(std::int32_t id, TWinControl& control);
    ~TWebWindow() override;

    std::int32_t Id() const { return FId; }
    TWinControl& Control() const { return FControl; }
    // The window whose element has id; null when there is none.
    static TWebWindow* Find(std::int32_t id);

    void SetBounds(const TRect& bounds) override;
    void SetText(const String& text) override;
    void SetFont(const TFont& font) override;
    void Show(TShowState state) override;
    void Close() override {}
    bool Visible() const override;
    void SetTabOrder(const std::vector<INativeWindow*>& order) override;
    void FollowMonitor() override;
    bool Focused() const override;
    void SetFocus() override;
    void Invalidate(const TRect& rect) override;
    TPutUpOffer PutUpOffer() const override;
    bool PutUpBand(const raster::TPixelBuffer& pixels, TPoint origin) override;
    void CallLater(std::uint32_t milliseconds, std::function<void()> call) override;
    void CancelLater() override;
    void AccessibleChanged(const TPaintBox& box, std::size_t index, const TAccessibleState& before,
                           const TAccessibleState& now) override;

    // The page's calls into the window.
    void RunLater();
    // Paints what was invalidated since the last paint (panels).
    void ExposeInvalid();
    // The meters of the panel's instruments, as they are now.
    void ShowMeters();

  private:
    std::int32_t FId;
    TWinControl& FControl;
    // Places the element at bounds; a panel's canvas of another size is painted afresh.
    void Place(const TRect& bounds);
    // Paints rect (client coordinates) again through a posted paint of the panel.
    void InvalidateArea(const TRect& rect);
    TRect FInvalid;
    bool FExposePosted = false;
    std::function<void()> FLater;
    // What each meter of a panel says: the state last announced, by the paint box's index.
    std::vector<TAccessibleState> FMeters;
    void SetMeter(const TPaintBox& box, std::size_t index) const;
};

// The browser's timers (setInterval), ticked by shared clocks. The browser runs a late
// interval once and does not queue the missed ones; a hidden page gets them at most once a
// second.
class TWebTimers final : public ITimerService, private ISystemTimers {
  public:
    int Start(std::uint32_t interval, std::function<void()> onTick) override {
        return FTimers.Start(interval, std::move(onTick));
    }
    void Kill(int id) override { FTimers.Kill(id); }
    void Fired(std::uintptr_t handle);

  private:
    TClockedTimers FTimers{*this};
    std::uintptr_t StartSystemTimer(std::uint32_t interval) override;
    void KillSystemTimer(std::uintptr_t id) override;
};

// The report box of the page: a modal dialog, one at a time.
class TWebErrorReport final : public IErrorReport {
  public:
    void Show(const String& title, const String& text, std::function<void()> closed) override;
    void ShowFatal(const String& title, const String& text) override;
    void Closed();

  private:
    std::function<void()> FClosed;
};

// Text measured and drawn by the browser's own text drawing (canvas fillText), with the
// bundled face standing in for "Segoe UI" where the device has none.
class TWebTextRenderer final : public ITextRenderer {
  public:
    TPoint Extent(const TFont& font, const String& text) override;
    void Draw(const raster::TPixelBuffer& target, std::int32_t x, std::int32_t y, const TFont& font,
              const String& text) override;
    TRect InkBounds(const TFont& font, const String& text, TPoint extent) override;

  private:
    struct TMeasure {
        TPoint Extent;
        TRect Ink;
    };
    // Measures kept by face, height and text: a paint measures the dial's labels and title
    // again each time, and asking the page costs more than looking them up. Bounded, since a
    // reading can take any value.
    std::unordered_map<std::u16string, TMeasure> FMeasures;
    std::u16string FKey;
    std::vector<std::uint8_t> FBytes;
    const TMeasure& Measure(const TFont& font, const String& text);
};

// The form whose window is the page's; null before it exists.
TWebWindow* FormWindow();
// Paints every panel afresh through its next paint, as the system asks after a change of
// colours or density.
void InvalidateAll();

} // namespace vcl::web

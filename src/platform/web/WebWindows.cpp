// The page's elements behind the windowed controls: the form's box, a canvas for each panel,
// an HTML button for each button; the panels' paints onto their canvases, and the meters that
// tell assistive technology what the instruments show.
#include "platform/Forms.h"
#include "platform/Presentation.h"
#include "platform/SysUtils.h"
#include "platform/web/WebBackend.h"

#include <algorithm>
#include <map>
#include <utility>

namespace vcl::web {

namespace {

std::map<std::int32_t, TWebWindow*> gWindows;
TWebWindow* gForm = nullptr;
// The scratch pixels go through on their way to a canvas.
std::vector<std::uint8_t> gBytes;

void PutOnCanvas(std::int32_t id, const raster::TPixelBuffer& pixels, TPoint origin) {
    ToCanvasBytes(pixels, gBytes);
    velometra_js_put_pixels(id, gBytes.data(), pixels.Width, pixels.Height, origin.X, origin.Y);
}

// A panel's paint of what was invalidated on its canvas, as TPanel::Expose draws it.
class TExposedArea final : public IExposedArea {
  public:
    TExposedArea(TWebWindow& window, const TRect& area) : FWindow(window), FArea(area) {}

    std::vector<TRect> Rects() const override { return {FArea}; }
    void FillRect(const TRect& rect, TColor color) override {
        const TRect part = rect.Intersected(FArea);
        if (!part.Empty())
            velometra_js_fill_rect(FWindow.Id(), part.Left, part.Top, part.Width(), part.Height(),
                                   ColorToRGB(color));
    }
    void Copy(const raster::TPixelBuffer& pixels, TPoint origin) override {
        const TRect whole = Bounds(origin.X, origin.Y, pixels.Width, pixels.Height);
        const TRect part = whole.Intersected(FArea);
        if (part.Empty() || pixels.Pixels == nullptr)
            return;
        const raster::TPixelBuffer inside{
            pixels.Pixels + static_cast<std::ptrdiff_t>(part.Top - origin.Y) * pixels.Stride +
                (part.Left - origin.X),
            part.Width(), part.Height(), pixels.Stride};
        PutOnCanvas(FWindow.Id(), inside, part.TopLeft());
    }
    void PutUpLater(const TRect& rect) override { FWindow.Invalidate(rect); }

  private:
    TWebWindow& FWindow;
    TRect FArea;
};

void ExposePosted();
std::vector<std::int32_t> gExposeQueue;

} // namespace

TWebWindow* FormWindow() {
    return gForm;
}

TWebWindow::TWebWindow(std::int32_t id, TWinControl& control) : FId(id), FControl(control) {
    gWindows[id] = this;
    if (gForm == nullptr && dynamic_cast<TForm*>(&control) != nullptr)
        gForm = this;
    // An element starts where its control is; the layer sets only what changes afterwards.
    Place(control.BoundsRect());
}

TWebWindow::~TWebWindow() {
    velometra_js_destroy(FId);
    gWindows.erase(FId);
    gExposeQueue.erase(std::remove(gExposeQueue.begin(), gExposeQueue.end(), FId),
                       gExposeQueue.end());
    if (gForm == this)
        gForm = nullptr;
}

TWebWindow* TWebWindow::Find(std::int32_t id) {
    const auto it = gWindows.find(id);
    return it != gWindows.end() ? it->second : nullptr;
}

void TWebWindow::SetBounds(const TRect& bounds) {
    Place(bounds);
}

void TWebWindow::Place(const TRect& bounds) {
    velometra_js_set_bounds(FId, bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
    // A canvas of another size starts blank: it is painted whole again.
    if (dynamic_cast<TPanel*>(&FControl) != nullptr)
        InvalidateArea(Rect(0, 0, bounds.Width(), bounds.Height()));
}

void TWebWindow::SetText(const String& text) {
    velometra_js_set_text(FId, text.data(), text.size());
}

void TWebWindow::SetFont(const TFont& font) {
    velometra_js_set_font(FId, font.Name().data(), font.Name().size(), font.Height(),
                          ColorToRGB(font.Color()));
}

void TWebWindow::Show(TShowState /*state*/) {
    velometra_js_show(FId);
}

bool TWebWindow::Visible() const {
    return velometra_js_visible(FId) != 0;
}

void TWebWindow::SetTabOrder(const std::vector<INativeWindow*>& order) {
    std::vector<std::int32_t> ids;
    ids.reserve(order.size());
    for (INativeWindow* window : order)
        ids.push_back(static_cast<TWebWindow*>(window)->Id());
    velometra_js_set_tab_order(ids.data(), ids.size());
}

// The page follows the device pixel ratio from the start (velometra_ratio_changed).
void TWebWindow::FollowMonitor() {}

bool TWebWindow::Focused() const {
    return velometra_js_focused(FId) != 0;
}

void TWebWindow::SetFocus() {
    velometra_js_focus(FId);
}

void TWebWindow::Invalidate(const TRect& rect) {
    InvalidateArea(rect);
}

void TWebWindow::InvalidateArea(const TRect& rect) {
    const TRect client = FControl.ClientRect();
    const TRect part = rect.Intersected(client);
    if (part.Empty())
        return;
    FInvalid = FInvalid.United(part);
    if (FExposePosted)
        return;
    FExposePosted = true;
    gExposeQueue.push_back(FId);
    if (IBackend* backend = Backend())
        backend->PostToEventLoop(ExposePosted);
}

// A band at a time straight onto the panel's canvas, which the browser shows with its next
// frame; nothing at all while the page is hidden: the paints are recorded, and the page's
// paint when it is shown again draws the newest (velometra_shown).
TPutUpOffer TWebWindow::PutUpOffer() const {
    return velometra_js_page_hidden() != 0 ? TPutUpOffer::Hidden : TPutUpOffer::Bands;
}

bool TWebWindow::PutUpBand(const raster::TPixelBuffer& pixels, TPoint origin) {
    if (pixels.Pixels == nullptr || pixels.Width <= 0 || pixels.Height <= 0)
        return true;
    PutOnCanvas(FId, pixels, origin);
    return true;
}

void TWebWindow::ExposeInvalid() {
    FExposePosted = false;
    const TRect area = std::exchange(FInvalid, TRect{});
    auto* panel = dynamic_cast<TPanel*>(&FControl);
    if (panel == nullptr || area.Empty())
        return;
    TExposedArea exposed(*this, area);
    panel->Expose(exposed);
    ShowMeters();
}

// A meter takes its paint box's place at every paint of the panel (a change of size or
// density moves it), and the state last announced: the first look at a box is its starting
// state, and later ones come from the layer's announcements, at their pace.
void TWebWindow::ShowMeters() {
    const std::vector<TPaintBox*> boxes = FControl.AccessibleBoxes();
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        if (i >= FMeters.size())
            FMeters.push_back(boxes[i]->AccessibleState());
        SetMeter(*boxes[i], i);
    }
}

void TWebWindow::SetMeter(const TPaintBox& box, std::size_t index) const {
    const TAccessibleState& state = FMeters[index];
    velometra_js_set_meter(FId, static_cast<std::int32_t>(index), box.Left(), box.Top(),
                           box.Width(), box.Height(), state.Name.data(), state.Name.size(),
                           state.ValueText.data(), state.ValueText.size(), state.Description.data(),
                           state.Description.size(), state.Value, state.Minimum, state.Maximum);
}

void TWebWindow::CallLater(std::uint32_t milliseconds, std::function<void()> call) {
    FLater = std::move(call);
    velometra_js_call_later(FId, milliseconds);
}

void TWebWindow::CancelLater() {
    velometra_js_cancel_later(FId);
    FLater = nullptr;
}

void TWebWindow::RunLater() {
    if (auto call = std::exchange(FLater, nullptr))
        call();
}

// What the layer announces is what the meters say: their values change at the pace of its
// announcements, not of the paints.
void TWebWindow::AccessibleChanged(const TPaintBox& box, std::size_t index,
                                   const TAccessibleState& /*before*/,
                                   const TAccessibleState& now) {
    // Boxes before it that no paint has shown yet start from what they show now.
    const std::vector<TPaintBox*> boxes = FControl.AccessibleBoxes();
    while (FMeters.size() < index && FMeters.size() < boxes.size())
        FMeters.push_back(boxes[FMeters.size()]->AccessibleState());
    if (index >= FMeters.size())
        FMeters.resize(index + 1);
    FMeters[index] = now;
    SetMeter(box, index);
}

namespace {

void ExposePosted() {
    std::vector<std::int32_t> ids;
    ids.swap(gExposeQueue);
    // Each panel on its own: one that fails does not keep the others from their paints.
    for (const std::int32_t id : ids) {
        try {
            if (TWebWindow* window = TWebWindow::Find(id))
                window->ExposeInvalid();
        } catch (...) {
            HandleCurrentException();
        }
    }
}

} // namespace

void InvalidateAll() {
    for (const auto& [id, window] : gWindows) {
        if (dynamic_cast<TPanel*>(&window->Control()) != nullptr)
            window->Invalidate(window->Control().ClientRect());
    }
}

} // namespace vcl::web

// The system window behind each windowed control, as the layer drives it: bounds, text, font,
// showing and closing, tab order and focus, invalidating, putting a paint's changed pixels up
// through one DC held for the round of paints, calls made later, the accessibility events of
// what changed, and the window's end.
#include "platform/Controls.h"
#include "platform/win32/Win32Automation.h"
#include "platform/win32/Win32Backend.h"

#include <functional>
#include <utility>
#include <vector>

namespace vcl::win32 {

TWindowHandle::TWindowHandle(HWND wnd, TWinControl& control) : Wnd(wnd) {
    SetWindowLongPtrW(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&control));
}

TWindowHandle::~TWindowHandle() {
    // First of all, so that no message can reach the control once it is gone.
    if (Wnd != nullptr) {
        SetWindowLongPtrW(Wnd, GWLP_USERDATA, 0);
    }
    Sealed(TCallback::Destructor, [this] { Destroy(); });
}

void TWindowHandle::Destroy() {
    ForgetHeldDC(Wnd);
    if (AutomationServed && Wnd != nullptr)
        ReleaseAutomation(Wnd);
    if (Wnd != nullptr)
        DestroyWindow(Wnd);
    Wnd = nullptr;
}

void TWindowHandle::SetBounds(const TRect& bounds) {
    MoveWindow(Wnd, bounds.Left, bounds.Top, bounds.Width(), bounds.Height(), TRUE);
}

void TWindowHandle::SetText(const String& text) {
    SetWindowTextW(Wnd, WideOf(text));
}

void TWindowHandle::SetFont(const TFont& font) {
    SendMessageW(Wnd, WM_SETFONT, reinterpret_cast<WPARAM>(FontHandle(font)), TRUE);
}

namespace {

bool HasShowState(HWND wnd, TShowState state) {
    return IsWindowVisible(wnd) != 0 && (IsZoomed(wnd) != 0) == (state == TShowState::Maximized) &&
           (IsIconic(wnd) != 0) == (state == TShowState::MinimizedWithoutActivation);
}

} // namespace

void TWindowHandle::Show(TShowState state) {
    const int command = state == TShowState::Maximized                    ? SW_SHOWMAXIMIZED
                        : state == TShowState::MinimizedWithoutActivation ? SW_SHOWMINNOACTIVE
                                                                          : SW_SHOWNORMAL;
    ShowWindow(Wnd, command);
    // A launcher's STARTUPINFO can replace the first ShowWindow's command with its own.
    if (!HasShowState(Wnd, state))
        ShowWindow(Wnd, command);
    if (command != SW_SHOWMINNOACTIVE)
        SetForegroundWindow(Wnd);
    UpdateWindow(Wnd);
}

void TWindowHandle::Close() {
    PostMessageW(Wnd, WM_CLOSE, 0, 0);
}

bool TWindowHandle::Visible() const {
    return IsWindowVisible(Wnd) != 0;
}

namespace {

void SetGroupStart(HWND wnd, bool start) {
    const LONG_PTR style = GetWindowLongPtrW(wnd, GWL_STYLE);
    const LONG_PTR wanted = start ? (style | WS_GROUP) : (style & ~static_cast<LONG_PTR>(WS_GROUP));
    if (wanted != style)
        SetWindowLongPtrW(wnd, GWL_STYLE, wanted);
}

} // namespace

// Tab follows the order of the child windows: the tab stops go first, in tab order. They are
// one group, and every other child starts a group of its own (panels are created so), so
// that the arrow keys of dialog navigation move only among the tab stops.
void TWindowHandle::SetTabOrder(const std::vector<INativeWindow*>& order) {
    HWND previous = HWND_TOP;
    for (INativeWindow* control : order) {
        HWND wnd = win32::Wnd(control);
        SetGroupStart(wnd, previous == HWND_TOP);
        SetWindowPos(wnd, previous, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        previous = wnd;
    }
}

bool TWindowHandle::Focused() const {
    return GetFocus() == Wnd;
}

void TWindowHandle::SetFocus() {
    ::SetFocus(Wnd);
}

void TWindowHandle::Invalidate(const TRect& rect) {
    const RECT area = ToRECT(rect);
    ::InvalidateRect(Wnd, &area, FALSE);
}

// Nothing of a minimised window is on screen: paints are only recorded, and the restore's
// WM_PAINT draws the newest. Elsewhere bands go up as they are rasterised.
TPutUpOffer TWindowHandle::PutUpOffer() const {
    return IsIconic(GetAncestor(Wnd, GA_ROOT)) != 0 ? TPutUpOffer::Hidden : TPutUpOffer::Bands;
}

namespace {

// The DC the bands of a round of paints go through, held from the first band to the end of
// the round: a paint box's damage is several bands, and under Wine each GetDC costs a round
// trip to the server.
struct THeldDC {
    HWND Wnd = nullptr;
    HDC DC = nullptr;
};
THeldDC gHeld;

} // namespace

void ReleaseHeldDC() {
    if (gHeld.DC != nullptr)
        ReleaseDC(gHeld.Wnd, gHeld.DC);
    gHeld = {};
}

void ForgetHeldDC(HWND wnd) {
    if (gHeld.Wnd == wnd)
        ReleaseHeldDC();
}

// Straight into the panel's own DC: no invalidation and no WM_PAINT, so a tick's changes
// reach the screen while the tick runs. A band GDI did not take is handed back, and the
// layer leaves it to the system's paint.
bool TWindowHandle::PutUpBand(const raster::TPixelBuffer& pixels, TPoint origin) {
    if (gHeld.Wnd != Wnd) {
        ReleaseHeldDC();
        gHeld = {Wnd, GetDC(Wnd)};
    }
    if (gHeld.DC == nullptr)
        return false;
    return CopyBand(gHeld.DC, pixels, origin,
                    RECT{origin.X, origin.Y, origin.X + pixels.Width, origin.Y + pixels.Height});
}

void TWindowHandle::CallLater(std::uint32_t milliseconds, std::function<void()> call) {
    FLater = std::move(call);
    SetTimer(Wnd, 1, milliseconds, &TWindowHandle::LaterTimer);
}

void TWindowHandle::CancelLater() {
    KillTimer(Wnd, 1);
    FLater = nullptr;
}

void CALLBACK TWindowHandle::LaterTimer(HWND wnd, UINT /*message*/, UINT_PTR id, DWORD /*time*/) {
    KillTimer(wnd, id);
    Sealed(TCallback::LaterTimer, [wnd] { RunLater(wnd); });
}

void TWindowHandle::RunLater(HWND wnd) {
    TWinControl* control = ControlOf(wnd);
    auto* handle = control != nullptr ? dynamic_cast<TWindowHandle*>(control->Handle()) : nullptr;
    if (handle == nullptr)
        return;
    const std::function<void()> call = std::move(handle->FLater);
    handle->FLater = nullptr;
    if (call)
        call();
}

// What changed, each as its own event, as on the other backends: a screen reader speaks a
// new name or state as well as a new value. MSAA's events for older readers; UI Automation's
// for those that speak the changes of what has no focus.
void TWindowHandle::AccessibleChanged(const TPaintBox& box, std::size_t index,
                                      const TAccessibleState& before, const TAccessibleState& now) {
    const auto child = static_cast<LONG>(index + 1);
    if (now.Name != before.Name)
        NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, Wnd, OBJID_CLIENT, child);
    if (now.Description != before.Description)
        NotifyWinEvent(EVENT_OBJECT_DESCRIPTIONCHANGE, Wnd, OBJID_CLIENT, child);
    if (now.Value != before.Value || now.ValueText != before.ValueText)
        NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, Wnd, OBJID_CLIENT, child);
    RaiseAutomationChanges(Wnd, box, index, before, now);
}

} // namespace vcl::win32

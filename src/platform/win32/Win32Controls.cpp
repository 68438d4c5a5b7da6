// The system window behind each windowed control, as the layer drives it: bounds, text,
// font, showing and closing, calls made later and the accessibility events of what changed;
// and the push buttons' windows.
#include "platform/Forms.h"
#include "platform/SysUtils.h"
#include "platform/win32/Win32Backend.h"

#include <utility>

namespace vcl::win32 {

namespace {

int gNextControlId = 100;

} // namespace

TWindowHandle::TWindowHandle(HWND wnd, TWinControl& control) : Wnd(wnd) {
    SetWindowLongPtrW(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&control));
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
// new name or state as well as a new value.
void TWindowHandle::AccessibleChanged(const TPaintBox& /*box*/, std::size_t index,
                                      const TAccessibleState& before, const TAccessibleState& now) {
    const auto child = static_cast<LONG>(index + 1);
    if (now.Name != before.Name)
        NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, Wnd, OBJID_CLIENT, child);
    if (now.Description != before.Description)
        NotifyWinEvent(EVENT_OBJECT_DESCRIPTIONCHANGE, Wnd, OBJID_CLIENT, child);
    if (now.Value != before.Value || now.ValueText != before.ValueText)
        NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, Wnd, OBJID_CLIENT, child);
}

std::unique_ptr<INativeWindow> CreateButtonWindow(TButton& button, INativeWindow& parent) {
    const TRect b = button.BoundsRect();
    const auto id = static_cast<UINT_PTR>(gNextControlId++);
    HWND wnd = CreateWindowExW(
        0, L"BUTTON", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, b.Left, b.Top,
        b.Width(), b.Height(), Wnd(&parent), reinterpret_cast<HMENU>(id), Instance(), nullptr);
    if (wnd == nullptr)
        throw EOutOfResources(u"Error creating window");
    return std::make_unique<TWindowHandle>(wnd, button);
}

// A shortcut set to open maximised, or a start minimised in the background.
TShowState RequestedStartState() {
    STARTUPINFOW info{};
    info.cb = sizeof info;
    GetStartupInfoW(&info);
    if ((info.dwFlags & STARTF_USESHOWWINDOW) != 0) {
        if (info.wShowWindow == SW_SHOWMAXIMIZED)
            return TShowState::Maximized;
        if (info.wShowWindow == SW_SHOWMINNOACTIVE)
            return TShowState::MinimizedWithoutActivation;
    }
    return TShowState::Normal;
}

} // namespace vcl::win32

// The form's top-level window: its window procedure (background, button clicks, activation
// and focus, system colours, closing, the end of the session), the window classes, and the
// DPI: the first window made ahead of its layout, the layout rescaled when the window meets
// another monitor DPI, and the frame sized around the client the layout will have.
#include "platform/Forms.h"
#include "platform/SysUtils.h"
#include "platform/win32/Win32Backend.h"

#include <utility>
#include <vector>

namespace vcl::win32 {

namespace {

constexpr wchar_t kFormClass[] = L"VelometraForm";
constexpr DWORD kFormStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD kFormExStyle = WS_EX_CONTROLPARENT | WS_EX_APPWINDOW;

TFormHandle* FormHandleOf(HWND wnd) {
    TWinControl* control = ControlOf(wnd);
    return control != nullptr ? dynamic_cast<TFormHandle*>(control->Handle()) : nullptr;
}

void ActivateFocus(TForm& form, TFormHandle& handle) {
    HWND target = handle.LastFocus;
    if (target == nullptr || !IsWindow(target) || !IsChild(handle.Wnd, target)) {
        TWinControl* first = form.FirstTabStop();
        target = first != nullptr ? Wnd(*first) : nullptr;
    }
    if (target != nullptr)
        SetFocus(target);
}

// The user or the system sized the window: the form's client follows, so that a DPI change
// scales the size the window has rather than the layout's. The window already has that size:
// it is not sized again from it.
void FollowClientSize(TForm& form, HWND wnd) {
    RECT client{};
    GetClientRect(wnd, &client);
    if (client.right == form.ClientWidth() && client.bottom == form.ClientHeight())
        return;
    TFormHandle* handle = FormHandleOf(wnd);
    const bool held = handle != nullptr && std::exchange(handle->HoldSize, true);
    form.SetClientSize(client.right, client.bottom);
    if (handle != nullptr)
        handle->HoldSize = held;
}

// Whether the window's size came from the user or the system rather than from the form's own
// client framed at the window's DPI (which the form has already).
bool SizedFromOutside(HWND wnd, const TForm& form) {
    const TFormHandle* handle = FormHandleOf(wnd);
    if (handle == nullptr || handle->HoldSize)
        return false;
    RECT window{};
    GetWindowRect(wnd, &window);
    const RECT own = WindowRectForClient(form.ClientWidth(), form.ClientHeight(),
                                         static_cast<DWORD>(GetWindowLongPtrW(wnd, GWL_STYLE)),
                                         static_cast<DWORD>(GetWindowLongPtrW(wnd, GWL_EXSTYLE)),
                                         DpiForWindow(wnd));
    return IsZoomed(wnd) != 0 || window.right - window.left != own.right - own.left ||
           window.bottom - window.top != own.bottom - own.top;
}

// The form's own child windows (panels and buttons).
std::vector<HWND> ChildWindows(HWND wnd) {
    std::vector<HWND> children;
    for (HWND child = GetWindow(wnd, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    return children;
}

// The system's rectangle for a DPI change is the one resize: the layout's own size changes
// are held back meanwhile.
void RescaleForDpi(TForm& form, HWND wnd, UINT dpi, const RECT& suggested) {
    // The children stop drawing while the layout moves them, and the whole window is repainted
    // after. Only the children: WM_SETREDRAW turned off on a top-level window can hide it, or
    // make it flicker, while the system moves it to the other monitor.
    struct THold {
        std::vector<HWND> Children;
        TFormHandle* Handle;
        THold(HWND wnd, TFormHandle* handle) : Children(ChildWindows(wnd)), Handle(handle) {
            for (HWND child : Children)
                SendMessageW(child, WM_SETREDRAW, FALSE, 0);
            if (Handle != nullptr)
                Handle->HoldSize = true;
        }
        ~THold() {
            if (Handle != nullptr)
                Handle->HoldSize = false;
            for (HWND child : Children)
                SendMessageW(child, WM_SETREDRAW, TRUE, 0);
        }
        THold(const THold&) = delete;
        THold& operator=(const THold&) = delete;
    };
    {
        // The suggested rectangle frames the client the form now has, which the resize keeps.
        const THold hold(wnd, FormHandleOf(wnd));
        form.ScaleForPPI(static_cast<std::int32_t>(dpi));
        // A maximised window whose monitor's work area is the same size is suggested the
        // rectangle it has: moving it there would do nothing on Windows, and would restore it
        // under Wine without a window manager.
        RECT now{};
        GetWindowRect(wnd, &now);
        if (EqualRect(&now, &suggested) == 0)
            SetWindowPos(wnd, nullptr, suggested.left, suggested.top,
                         suggested.right - suggested.left, suggested.bottom - suggested.top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The client the window has now is the form's: the system may have suggested another
    // rectangle than the one answered (a snapped or maximised window, or a frame of another
    // size), and the next DPI change scales from the form's client size.
    FollowClientSize(form, wnd);
    RedrawWindow(wnd, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN);
}

BOOL CALLBACK ForwardSysColorChange(HWND child, LPARAM /*unused*/) {
    SendMessageW(child, WM_SYSCOLORCHANGE, 0, 0);
    return TRUE;
}

// The system's colours, theme or settings changed: the common controls hear of it (a
// top-level window passes WM_SYSCOLORCHANGE on to its children), and the whole window is
// painted again, the paint boxes by their paint handlers, in the new colours.
void ColorsChanged(HWND wnd, UINT message) {
    ForgetSystemColors();
    if (message == WM_SYSCOLORCHANGE)
        EnumChildWindows(wnd, ForwardSysColorChange, 0);
    SystemColorsChanged();
    RedrawWindow(wnd, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN);
}

// The window size for a DPI change: the frame of the new DPI around the client the layout
// will have, so that the client ends exactly where the rescaled layout does.
void ScaledWindowSize(const TForm& form, HWND wnd, UINT dpi, SIZE& size) {
    const auto to = static_cast<std::int32_t>(dpi);
    const std::int32_t from = form.PixelsPerInch();
    const bool rescale = form.RescaleNeeded(to);
    const std::int32_t width = rescale ? MulDiv(form.ClientWidth(), to, from) : form.ClientWidth();
    const std::int32_t height =
        rescale ? MulDiv(form.ClientHeight(), to, from) : form.ClientHeight();
    const RECT frame =
        WindowRectForClient(width, height, static_cast<DWORD>(GetWindowLongPtrW(wnd, GWL_STYLE)),
                            static_cast<DWORD>(GetWindowLongPtrW(wnd, GWL_EXSTYLE)), dpi);
    size.cx = frame.right - frame.left;
    size.cy = frame.bottom - frame.top;
}

// Windows 10 1607 gives per-monitor v1 only, whose frames do not follow the DPI by themselves.
void EnableFrameScaling(HWND wnd) {
    using TEnable = BOOL(WINAPI*)(HWND);
    static const auto enable = reinterpret_cast<TEnable>(
        reinterpret_cast<void*>(SystemFunction(L"user32.dll", "EnableNonClientDpiScaling")));
    if (enable != nullptr)
        enable(wnd);
}

LRESULT FormMessage(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE)
        EnableFrameScaling(wnd);
    auto* form = dynamic_cast<TForm*>(ControlOf(wnd));
    if (form == nullptr)
        return DefWindowProcW(wnd, message, wParam, lParam);
    switch (message) {
    case WM_ERASEBKGND: {
        RECT client;
        GetClientRect(wnd, &client);
        FillSolid(reinterpret_cast<HDC>(wParam), client, form->Color());
        return 1;
    }
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED && lParam != 0) {
            if (auto* button = dynamic_cast<TButton*>(ControlOf(reinterpret_cast<HWND>(lParam))))
                button->Click();
            return 0;
        }
        break;
    case WM_ACTIVATE:
        if (TFormHandle* handle = FormHandleOf(wnd)) {
            if (LOWORD(wParam) == WA_INACTIVE) {
                HWND focus = GetFocus();
                // The form is the parent, the focused window the child asked about.
                // NOLINTNEXTLINE(readability-suspicious-call-argument)
                if (focus != nullptr && IsChild(wnd, focus))
                    handle->LastFocus = focus;
            } else if (HIWORD(wParam) == 0) { // not minimised
                ActivateFocus(*form, *handle);
            }
            return 0;
        }
        break;
    case WM_GETDPISCALEDSIZE:
        ScaledWindowSize(*form, wnd, static_cast<UINT>(wParam), *reinterpret_cast<SIZE*>(lParam));
        return TRUE;
    case WM_SYSCOLORCHANGE:
    case WM_THEMECHANGED:
    case WM_SETTINGCHANGE:
        ColorsChanged(wnd, message);
        break;
    case WM_DPICHANGED:
        RescaleForDpi(*form, wnd, HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
        SetWindowIcons(wnd, HIWORD(wParam));
        return 0;
    case WM_SIZE:
        if (wParam != SIZE_MINIMIZED && SizedFromOutside(wnd, *form))
            FollowClientSize(*form, wnd);
        break;
    case WM_DESTROY:
        DropWindowIcons(wnd);
        break;
    case WM_CLOSE:
        // The window goes when the application object ends, after the message loop. Not
        // hidden first: Wine would wait for a window manager to confirm the unmapping.
        form->CloseRequested();
        return 0;
    // An installer's Restart Manager (ENDSESSION_CLOSEAPP) and a logoff or shutdown ask first,
    // then say whether the session really ends. The program keeps nothing to save, so it never
    // holds the session up, and when the end is confirmed it closes as the user closing the
    // window does, so the installer need not kill it or ask for a reboot.
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        if (wParam != FALSE)
            form->CloseRequested();
        return 0;
    default:
        break;
    }
    return DefWindowProcW(wnd, message, wParam, lParam);
}

LRESULT CALLBACK FormProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return Sealed(TCallback::FormProc, LRESULT{0},
                  [&] { return FormMessage(wnd, message, wParam, lParam); });
}

} // namespace

void RegisterWindowClasses() {
    WNDCLASSEXW form{};
    form.cbSize = sizeof form;
    form.lpfnWndProc = FormProc;
    form.hInstance = Instance();
    form.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
    // For windows on the primary monitor; each form gets its own for its monitor's DPI.
    const TProgramIcons icons = ProgramIconsForDpi(DpiForPrimaryMonitor());
    form.hIcon = icons.Big;
    form.hIconSm = icons.Small;
    form.lpszClassName = kFormClass;
    RegisterClassExW(&form);

    WNDCLASSEXW panel{};
    panel.cbSize = sizeof panel;
    // Each tick puts its changed bands up through GetDC: a DC of the panel's own is set up
    // once, where a common one would be made again on every tick (with its font, and under
    // Wine a round trip to the server for the visible region).
    panel.style = CS_OWNDC;
    panel.lpfnWndProc = PanelProc;
    panel.hInstance = Instance();
    panel.hCursor = form.hCursor;
    panel.lpszClassName = kPanelClass;
    RegisterClassExW(&panel);
}

void UnregisterWindowClasses() {
    WNDCLASSEXW form{};
    form.cbSize = sizeof form;
    const bool registered = GetClassInfoExW(Instance(), kFormClass, &form) != 0;
    UnregisterClassW(kFormClass, Instance());
    if (registered) {
        DestroyIcon(form.hIcon);
        DestroyIcon(form.hIconSm);
    }
    UnregisterClassW(kPanelClass, Instance());
}

void TFormHandle::SetBounds(const TRect& bounds) {
    // A maximised window keeps the size the system gave it.
    if (HoldSize || IsZoomed(Wnd))
        return;
    const RECT frame = WindowRectForClient(
        bounds.Width(), bounds.Height(), static_cast<DWORD>(GetWindowLongPtrW(Wnd, GWL_STYLE)),
        static_cast<DWORD>(GetWindowLongPtrW(Wnd, GWL_EXSTYLE)), DpiForWindow(Wnd));
    // The form has its size already: the resize that follows is not told back to it.
    HoldSize = true;
    SetWindowPos(Wnd, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    HoldSize = false;
}

// The layout was scaled to the primary monitor; the window may have opened on another.
void TFormHandle::FollowMonitor() {
    if (auto* form = dynamic_cast<TForm*>(ControlOf(Wnd)))
        form->ScaleForPPI(static_cast<std::int32_t>(DpiForWindow(Wnd)));
    SetWindowIcons(Wnd, DpiForWindow(Wnd));
}

namespace {

// The first form's window, made before its layout was scaled; hidden until shown.
HWND gPreparedForm = nullptr;

HWND NewFormWindow(int width, int height) {
    return CreateWindowExW(kFormExStyle, kFormClass, L"", kFormStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                           width, height, nullptr, nullptr, Instance(), nullptr);
}

} // namespace

UINT PrepareFormWindow() {
    if (gPreparedForm == nullptr)
        gPreparedForm = NewFormWindow(CW_USEDEFAULT, CW_USEDEFAULT);
    return gPreparedForm != nullptr ? DpiForWindow(gPreparedForm) : DpiForPrimaryMonitor();
}

void DiscardPreparedFormWindow() {
    if (gPreparedForm != nullptr)
        DestroyWindow(gPreparedForm);
    gPreparedForm = nullptr;
}

std::unique_ptr<INativeWindow> CreateFormWindow(TForm& form) {
    const RECT frame = WindowRectForClient(form.ClientWidth(), form.ClientHeight(), kFormStyle,
                                           kFormExStyle, static_cast<UINT>(form.PixelsPerInch()));
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    HWND wnd = std::exchange(gPreparedForm, nullptr);
    if (wnd != nullptr)
        SetWindowPos(wnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    else
        wnd = NewFormWindow(width, height);
    if (wnd == nullptr)
        throw EOutOfResources(u"Error creating window");
    return std::make_unique<TFormHandle>(wnd, form);
}

} // namespace vcl::win32

// The system windows behind the controls: the form, its bevelled panels with the paint
// boxes they paint, the push buttons, focus, DPI changes and the message loop.
#include "platform/Forms.h"
#include "platform/SysUtils.h"
#include "platform/win32/Win32Backend.h"

#include <algorithm>

namespace vcl {

namespace win32 {

namespace {

constexpr wchar_t kFormClass[] = L"VelometraForm";
constexpr wchar_t kPanelClass[] = L"VelometraPanel";
constexpr DWORD kFormStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD kFormExStyle = WS_EX_CONTROLPARENT | WS_EX_APPWINDOW;

int gNextControlId = 100;

void FillSolid(HDC dc, const RECT& rect, TColor color) {
    HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(color)));
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

// "&" would make an accelerator of the next letter; captions show it as it is.
String WithoutAccelerators(const String& caption) {
    String text;
    for (const char16_t c : caption) {
        text += c;
        if (c == u'&')
            text += u'&';
    }
    return text;
}

std::vector<TPaintBox*> PaintBoxesOf(const TWinControl& control) {
    std::vector<TPaintBox*> boxes;
    for (TControl* child : control.Controls()) {
        if (auto* box = dynamic_cast<TPaintBox*>(child);
            box != nullptr && box->Width() > 0 && box->Height() > 0)
            boxes.push_back(box);
    }
    return boxes;
}

void PaintPanel(TPanel& panel, HWND wnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(wnd, &ps);
    RECT client;
    GetClientRect(wnd, &client);
    const auto boxes = PaintBoxesOf(panel);

    // The paint boxes cover their own rectangles in full, so the background goes only
    // around them: every pixel of the panel is written once per paint.
    HRGN background = CreateRectRgnIndirect(&ps.rcPaint);
    for (const TPaintBox* box : boxes) {
        HRGN cut = CreateRectRgn(box->Left(), box->Top(), box->Left() + box->Width(),
                                 box->Top() + box->Height());
        CombineRgn(background, background, cut, RGN_DIFF);
        DeleteObject(cut);
    }
    HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(panel.Color())));
    FillRgn(dc, background, brush);
    DeleteObject(brush);
    DeleteObject(background);

    // The raised outer bevel: highlight along the top and left, shadow along the bottom and
    // right, which also takes the two corners where they meet.
    const LONG w = client.right;
    const LONG h = client.bottom;
    if (w > 0 && h > 0) {
        FillSolid(dc, RECT{0, 0, w, 1}, clBtnHighlight);
        FillSolid(dc, RECT{0, 0, 1, h}, clBtnHighlight);
        FillSolid(dc, RECT{0, h - 1, w, h}, clBtnShadow);
        FillSolid(dc, RECT{w - 1, 0, w, h}, clBtnShadow);
    }

    for (TPaintBox* box : boxes) {
        const RECT boxRect{box->Left(), box->Top(), box->Left() + box->Width(),
                           box->Top() + box->Height()};
        RECT overlap;
        if (IntersectRect(&overlap, &boxRect, &ps.rcPaint) == 0)
            continue;
        // An expose of a paint box that was never painted at this size, or whose paint is
        // still queued, paints it now; what changed outside this expose goes up next.
        // A failed OnPaint still leaves what it drew before the error.
        if (box->NeedsPaint()) {
            for (const TRect& r : box->UpdateShown()) {
                const RECT changed{box->Left() + r.Left, box->Top() + r.Top, box->Left() + r.Right,
                                   box->Top() + r.Bottom};
                ::InvalidateRect(wnd, &changed, FALSE);
            }
        }
        // Only what is on screen is copied, and the paint's clip keeps it to the update area.
        const raster::TPixelBuffer& surface = box->Shown();
        if (surface.Pixels == nullptr)
            continue;
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = surface.Stride;
        info.bmiHeader.biHeight = -surface.Height; // top-down, as the buffer is
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        SetDIBitsToDevice(dc, box->Left(), box->Top(), static_cast<DWORD>(surface.Width),
                          static_cast<DWORD>(surface.Height), 0, 0, 0,
                          static_cast<UINT>(surface.Height), surface.Pixels, &info, DIB_RGB_COLORS);
    }
    EndPaint(wnd, &ps);
}

LRESULT CALLBACK PanelProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* panel = dynamic_cast<TPanel*>(ControlOf(wnd));
    switch (message) {
    case WM_ERASEBKGND:
        return 1; // the paint covers every pixel
    case WM_PAINT:
        if (panel != nullptr) {
            PaintPanel(*panel, wnd);
            return 0;
        }
        break;
    case WM_GETOBJECT:
        if (panel != nullptr)
            return AnswerGetObject(*panel, wnd, wParam, lParam);
        break;
    default:
        break;
    }
    return DefWindowProcW(wnd, message, wParam, lParam);
}

TWindowHandle* FormHandleOf(HWND wnd) {
    TWinControl* control = ControlOf(wnd);
    return control != nullptr ? dynamic_cast<TWindowHandle*>(control->Handle()) : nullptr;
}

void ActivateFocus(TForm& form, TWindowHandle& handle) {
    HWND target = handle.LastFocus;
    if (target == nullptr || !IsWindow(target) || !IsChild(handle.Wnd, target)) {
        TWinControl* first = form.FirstTabStop();
        target = first != nullptr ? Wnd(*first) : nullptr;
    }
    if (target != nullptr)
        SetFocus(target);
}

void RescaleForDpi(TForm& form, HWND wnd, UINT dpi, const RECT& suggested) {
    // Drawing is suspended while the layout changes, and the whole window is repainted after.
    SendMessageW(wnd, WM_SETREDRAW, FALSE, 0);
    form.ScaleForPPI(static_cast<std::int32_t>(dpi));
    SendMessageW(wnd, WM_SETREDRAW, TRUE, 0);
    SetWindowPos(wnd, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    RedrawWindow(wnd, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN);
}

LRESULT CALLBACK FormProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) {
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
        if (TWindowHandle* handle = FormHandleOf(wnd)) {
            if (LOWORD(wParam) == WA_INACTIVE) {
                HWND focus = GetFocus();
                if (focus != nullptr && IsChild(wnd, focus))
                    handle->LastFocus = focus;
            } else if (HIWORD(wParam) == 0) { // not minimised
                ActivateFocus(*form, *handle);
            }
            return 0;
        }
        break;
    case WM_DPICHANGED:
        RescaleForDpi(*form, wnd, HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
        return 0;
    case WM_CLOSE:
        // The window goes when the application object ends, after the message loop. Not
        // hidden first: Wine would wait for a window manager to confirm the unmapping.
        if (Application != nullptr && Application->MainForm() == form)
            Application->Terminate();
        return 0;
    default:
        break;
    }
    return DefWindowProcW(wnd, message, wParam, lParam);
}

HICON ProgramIcon(int size) {
    return static_cast<HICON>(
        LoadImageW(Instance(), L"MAINICON", IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
}

} // namespace

void RegisterWindowClasses() {
    WNDCLASSEXW form{};
    form.cbSize = sizeof form;
    form.lpfnWndProc = FormProc;
    form.hInstance = Instance();
    form.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
    form.hIcon = ProgramIcon(GetSystemMetrics(SM_CXICON));
    form.hIconSm = ProgramIcon(GetSystemMetrics(SM_CXSMICON));
    form.lpszClassName = kFormClass;
    RegisterClassExW(&form);

    WNDCLASSEXW panel{};
    panel.cbSize = sizeof panel;
    panel.lpfnWndProc = PanelProc;
    panel.hInstance = Instance();
    panel.hCursor = form.hCursor;
    panel.lpszClassName = kPanelClass;
    RegisterClassExW(&panel);
}

void UnregisterWindowClasses() {
    UnregisterClassW(kFormClass, Instance());
    UnregisterClassW(kPanelClass, Instance());
}

} // namespace win32

using win32::Wnd;

void TWinControl::HandleNeeded() {
    if (FHandle != nullptr)
        return;
    TNativeHandle* parentHandle = nullptr;
    if (Parent() != nullptr) {
        Parent()->HandleNeeded();
        parentHandle = Parent()->Handle();
    }
    FHandle = CreateWidget(parentHandle);
    HWND wnd = Wnd(FHandle);
    SetWindowLongPtrW(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SendMessageW(wnd, WM_SETFONT, reinterpret_cast<WPARAM>(win32::FontHandle(Font())), FALSE);
    auto* self = dynamic_cast<TForm*>(this);
    if (self == nullptr)
        return;
    // Controls that others own in the layout still get their windows in creation order.
    for (const auto& component : self->Components()) {
        if (auto* control = dynamic_cast<TWinControl*>(component.get()))
            control->HandleNeeded();
    }
    // Tab follows the order of the child windows: put the tab stops in tab order.
    HWND previous = HWND_TOP;
    for (TWinControl* control : self->TabList()) {
        SetWindowPos(Wnd(*control), previous, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        previous = Wnd(*control);
    }
    // The layout was scaled to the primary monitor; the window may have opened on another.
    const auto dpi = static_cast<std::int32_t>(win32::DpiForWindow(wnd));
    if (dpi != self->PixelsPerInch())
        self->ScaleForPPI(dpi);
}

void TWinControl::DestroyHandle() {
    if (auto* panel = dynamic_cast<TPanel*>(this))
        win32::ReleaseAccessible(*panel);
    delete FHandle;
    FHandle = nullptr;
}

void TWinControl::SurfaceInvalidated() {
    if (auto* panel = dynamic_cast<TPanel*>(this))
        win32::AccessibleStateMayHaveChanged(*panel);
}

void TWinControl::InvalidateRect(const TRect& rect) {
    if (FHandle == nullptr)
        return;
    const RECT area{rect.Left, rect.Top, rect.Right, rect.Bottom};
    ::InvalidateRect(Wnd(FHandle), &area, FALSE);
    if (auto* panel = dynamic_cast<TPanel*>(this))
        win32::AccessibleStateMayHaveChanged(*panel);
}

// The window manager paints invalid areas when the message queue runs dry, in the same
// pass through the loop as the tick that changed them.
void TWinControl::PutUp(const std::vector<TRect>& rects) {
    for (const TRect& r : rects)
        InvalidateRect(r);
}

void FlushPutUps() {}

bool TWinControl::Focused() const {
    return FHandle != nullptr && GetFocus() == Wnd(FHandle);
}

void TWinControl::SetFocus() {
    if (FHandle != nullptr)
        ::SetFocus(Wnd(FHandle));
}

void TWinControl::BoundsChanged() {
    if (FHandle != nullptr)
        MoveWindow(Wnd(FHandle), Left(), Top(), Width(), Height(), TRUE);
}

void TWinControl::FontChanged() {
    if (FHandle != nullptr)
        SendMessageW(Wnd(FHandle), WM_SETFONT, reinterpret_cast<WPARAM>(win32::FontHandle(Font())),
                     TRUE);
    for (TControl* child : FControls)
        child->SetFont(Font());
}

TNativeHandle* TPanel::CreateWidget(TNativeHandle* parent) {
    HWND wnd =
        CreateWindowExW(0, win32::kPanelClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, Left(),
                        Top(), Width(), Height(), Wnd(parent), nullptr, win32::Instance(), nullptr);
    if (wnd == nullptr)
        throw EOutOfResources(u"Error creating window");
    return new win32::TWindowHandle(wnd);
}

TNativeHandle* TButton::CreateWidget(TNativeHandle* parent) {
    const String text = win32::WithoutAccelerators(FCaption);
    const auto id = static_cast<UINT_PTR>(win32::gNextControlId++);
    HWND wnd = CreateWindowExW(0, L"BUTTON", win32::WideOf(text),
                               WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, Left(), Top(),
                               Width(), Height(), Wnd(parent), reinterpret_cast<HMENU>(id),
                               win32::Instance(), nullptr);
    if (wnd == nullptr)
        throw EOutOfResources(u"Error creating window");
    return new win32::TWindowHandle(wnd);
}

void TButton::SetCaption(const String& value) {
    FCaption = value;
    if (Handle() != nullptr)
        SetWindowTextW(Wnd(Handle()), win32::WideOf(win32::WithoutAccelerators(FCaption)));
}

TNativeHandle* TForm::CreateWidget(TNativeHandle* /*parent*/) {
    const RECT frame =
        win32::WindowRectForClient(ClientWidth(), ClientHeight(), win32::kFormStyle,
                                   win32::kFormExStyle, static_cast<UINT>(PixelsPerInch()));
    HWND wnd =
        CreateWindowExW(win32::kFormExStyle, win32::kFormClass, win32::WideOf(FCaption),
                        win32::kFormStyle, CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left,
                        frame.bottom - frame.top, nullptr, nullptr, win32::Instance(), nullptr);
    if (wnd == nullptr)
        throw EOutOfResources(u"Error creating window");
    return new win32::TWindowHandle(wnd);
}

void TForm::BoundsChanged() {
    HWND wnd = Wnd(Handle());
    if (wnd == nullptr)
        return;
    const RECT frame = win32::WindowRectForClient(
        ClientWidth(), ClientHeight(), static_cast<DWORD>(GetWindowLongPtrW(wnd, GWL_STYLE)),
        static_cast<DWORD>(GetWindowLongPtrW(wnd, GWL_EXSTYLE)), win32::DpiForWindow(wnd));
    SetWindowPos(wnd, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::SetCaption(const String& value) {
    FCaption = value;
    if (Handle() != nullptr)
        SetWindowTextW(Wnd(Handle()), win32::WideOf(FCaption));
}

void TForm::Show() {
    HandleNeeded();
    ShowWindow(Wnd(Handle()), SW_SHOWNORMAL);
    SetForegroundWindow(Wnd(Handle()));
}

void TForm::Close() {
    if (Handle() != nullptr)
        PostMessageW(Wnd(Handle()), WM_CLOSE, 0, 0);
}

bool TForm::Visible() const {
    return Handle() != nullptr && IsWindowVisible(Wnd(Handle())) != 0;
}

namespace {

// How the launcher asked for the first window: a shortcut set to open maximised, or a
// start minimised in the background.
int StartShowCommand() {
    STARTUPINFOW info{};
    info.cb = sizeof info;
    GetStartupInfoW(&info);
    if ((info.dwFlags & STARTF_USESHOWWINDOW) != 0) {
        if (info.wShowWindow == SW_SHOWMAXIMIZED)
            return SW_SHOWMAXIMIZED;
        if (info.wShowWindow == SW_SHOWMINNOACTIVE)
            return SW_SHOWMINNOACTIVE;
    }
    return SW_SHOWNORMAL;
}

// Enter on a focused button clicks it, as Space does; the dialog manager would instead
// look for a default button, which this window does not have.
bool ClickOnEnter(const MSG& message) {
    if (message.message != WM_KEYDOWN || message.wParam != VK_RETURN)
        return false;
    auto* button = dynamic_cast<TButton*>(win32::ControlOf(message.hwnd));
    if (button == nullptr)
        return false;
    button->Click();
    return true;
}

} // namespace

void TApplication::Run() {
    if (FMainForm == nullptr)
        return;
    FMainForm->HandleNeeded();
    HWND main = Wnd(*FMainForm);
    const int command = StartShowCommand();
    ShowWindow(main, command);
    if (command != SW_SHOWMINNOACTIVE)
        SetForegroundWindow(main);
    UpdateWindow(main);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (ClickOnEnter(message))
            continue;
        // Tab, Shift+Tab and Space on the buttons, as in a dialog.
        if (IsDialogMessageW(main, &message) != 0)
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void TApplication::Terminate() {
    PostQuitMessage(0);
}

} // namespace vcl

// The system windows behind the controls: the form, its bevelled panels with the paint
// boxes they paint, the push buttons, focus, DPI changes and the message loop.
#include "platform/Forms.h"
#include "platform/SysUtils.h"
#include "platform/win32/Win32Backend.h"

#include <algorithm>
#include <utility>

namespace vcl::win32 {

namespace {

constexpr wchar_t kFormClass[] = L"VelometraForm";
constexpr wchar_t kPanelClass[] = L"VelometraPanel";
constexpr DWORD kFormStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD kFormExStyle = WS_EX_CONTROLPARENT | WS_EX_APPWINDOW;

int gNextControlId = 100;

// The DC's own brush takes the colour: no brush is made and deleted for each fill.
void FillSolid(HDC dc, const RECT& rect, TColor color) {
    SetDCBrushColor(dc, static_cast<COLORREF>(ColorToRGB(color)));
    ::FillRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

bool InsideAny(const RECT& rect, const std::vector<TRect>& holes) {
    return std::any_of(holes.begin(), holes.end(),
                       [&](const TRect& hole) { return hole.Contains(FromRECT(rect)); });
}

// Fills area outside holes; false when nothing of it is.
bool FillRegionAround(HDC dc, HRGN area, const std::vector<TRect>& holes, TColor color) {
    int kind = SIMPLEREGION;
    for (const TRect& hole : holes) {
        HRGN cut = CreateRectRgn(hole.Left, hole.Top, hole.Right, hole.Bottom);
        kind = CombineRgn(area, area, cut, RGN_DIFF);
        DeleteObject(cut);
    }
    if (kind != NULLREGION) {
        SetDCBrushColor(dc, static_cast<COLORREF>(ColorToRGB(color)));
        FillRgn(dc, area, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
    }
    return kind != NULLREGION;
}

// Copies the part of pixels (placed at origin) inside rect: only the rows of the band are
// handed to GDI.
void CopyBand(HDC dc, const raster::TPixelBuffer& pixels, TPoint origin, const RECT& rect) {
    const RECT whole{origin.X, origin.Y, origin.X + pixels.Width, origin.Y + pixels.Height};
    RECT band;
    if (pixels.Pixels == nullptr || IntersectRect(&band, &whole, &rect) == 0)
        return;
    const int rows = band.bottom - band.top;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = pixels.Stride;
    info.bmiHeader.biHeight = -rows; // top-down, as the buffer is
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    const raster::TPixel* first =
        pixels.Pixels + static_cast<std::ptrdiff_t>(band.top - origin.Y) * pixels.Stride;
    SetDIBitsToDevice(dc, band.left, band.top, static_cast<DWORD>(band.right - band.left),
                      static_cast<DWORD>(rows), band.left - origin.X, 0, 0, static_cast<UINT>(rows),
                      first, &info, DIB_RGB_COLORS);
}

// What a panel's paints have in common: pixels to put up later go through the system's
// next WM_PAINT.
class TPanelArea : public IExposedArea {
  public:
    void PutUpLater(const TRect& rect) final {
        const RECT area = ToRECT(rect);
        ::InvalidateRect(FWnd, &area, FALSE);
    }

  protected:
    explicit TPanelArea(HWND wnd) : FWnd(wnd) {}
    HWND FWnd;
};

// A panel's WM_PAINT, as TPanel::Expose draws into it.
class TExposedArea final : public TPanelArea {
  public:
    explicit TExposedArea(HWND wnd) : TPanelArea(wnd), FDC(BeginPaint(wnd, &FPaint)) {}
    ~TExposedArea() override { EndPaint(FWnd, &FPaint); }
    TExposedArea(const TExposedArea&) = delete;
    TExposedArea& operator=(const TExposedArea&) = delete;

    bool FillAround(const std::vector<TRect>& holes, TColor color) override {
        // A paint inside one paint box leaves the frame as it is, without a region.
        if (InsideAny(FPaint.rcPaint, holes))
            return false;
        HRGN background = CreateRectRgnIndirect(&FPaint.rcPaint);
        const bool filled = FillRegionAround(FDC, background, holes, color);
        DeleteObject(background);
        return filled;
    }
    void FillRect(const TRect& rect, TColor color) override { FillSolid(FDC, ToRECT(rect), color); }
    bool Exposes(const TRect& rect) const override {
        const RECT area = ToRECT(rect);
        RECT overlap;
        return IntersectRect(&overlap, &area, &FPaint.rcPaint) != 0;
    }
    TRect ExposedPart(const TRect& rect) const override {
        const RECT area = ToRECT(rect);
        RECT overlap;
        if (IntersectRect(&overlap, &area, &FPaint.rcPaint) == 0)
            return {};
        return FromRECT(overlap);
    }
    // The paint's clip keeps the copy to the update area.
    void Copy(const raster::TPixelBuffer& pixels, TPoint origin) override {
        CopyBand(FDC, pixels, origin, FPaint.rcPaint);
    }

  private:
    PAINTSTRUCT FPaint{};
    HDC FDC;
};

// The changed pixels of a round of paints, put straight into the panel's window: no
// invalidation and no WM_PAINT, so a tick's changes reach the screen in the same pass. Only
// the queued rectangles are drawn.
class TPutUpArea final : public TPanelArea {
  public:
    TPutUpArea(HWND wnd, const std::vector<RECT>& rects) : TPanelArea(wnd), FRects(rects) {}
    ~TPutUpArea() override {
        if (FDC != nullptr)
            ReleaseDC(FWnd, FDC);
    }
    TPutUpArea(const TPutUpArea&) = delete;
    TPutUpArea& operator=(const TPutUpArea&) = delete;

    bool FillAround(const std::vector<TRect>& holes, TColor color) override {
        if (std::all_of(FRects.begin(), FRects.end(),
                        [&](const RECT& r) { return InsideAny(r, holes); }))
            return false;
        HRGN area = CreateRectRgn(0, 0, 0, 0);
        for (const RECT& r : FRects) {
            HRGN part = CreateRectRgnIndirect(&r);
            CombineRgn(area, area, part, RGN_OR);
            DeleteObject(part);
        }
        const bool filled = FillRegionAround(DC(), area, holes, color);
        DeleteObject(area);
        return filled;
    }
    void FillRect(const TRect& rect, TColor color) override {
        const RECT whole = ToRECT(rect);
        for (const RECT& r : FRects) {
            RECT part;
            if (IntersectRect(&part, &whole, &r) != 0)
                FillSolid(DC(), part, color);
        }
    }
    bool Exposes(const TRect& rect) const override {
        const RECT whole = ToRECT(rect);
        return std::any_of(FRects.begin(), FRects.end(), [&](const RECT& r) {
            RECT overlap;
            return IntersectRect(&overlap, &whole, &r) != 0;
        });
    }
    TRect ExposedPart(const TRect& rect) const override {
        const RECT whole = ToRECT(rect);
        RECT part{};
        for (const RECT& r : FRects) {
            RECT overlap;
            if (IntersectRect(&overlap, &whole, &r) != 0)
                UnionRect(&part, &part, &overlap);
        }
        return FromRECT(part);
    }
    void Copy(const raster::TPixelBuffer& pixels, TPoint origin) override {
        for (const RECT& r : FRects)
            CopyBand(DC(), pixels, origin, r);
    }

  private:
    const std::vector<RECT>& FRects;
    HDC FDC = nullptr;
    HDC DC() {
        if (FDC == nullptr)
            FDC = GetDC(FWnd);
        return FDC;
    }
};

// One entry per panel window, kept with its buffer from one round to the next.
struct TQueuedPutUp {
    HWND Wnd;
    std::vector<RECT> Rects;
};
std::vector<TQueuedPutUp> gPutUps;

LRESULT PanelMessage(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* panel = dynamic_cast<TPanel*>(ControlOf(wnd));
    switch (message) {
    case WM_ERASEBKGND:
        return 1; // the paint covers every pixel
    case WM_PAINT:
        if (panel != nullptr) {
            TExposedArea area(wnd);
            panel->Expose(area);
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

LRESULT CALLBACK PanelProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return Sealed(TCallback::PanelProc, LRESULT{0},
                  [&] { return PanelMessage(wnd, message, wParam, lParam); });
}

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

// The system's rectangle for a DPI change is the one resize: the layout's own size changes
// are held back meanwhile.
void RescaleForDpi(TForm& form, HWND wnd, UINT dpi, const RECT& suggested) {
    // Drawing is suspended while the layout changes, and the whole window is repainted after.
    struct THold {
        HWND Wnd;
        TFormHandle* Handle;
        THold(HWND wnd, TFormHandle* handle) : Wnd(wnd), Handle(handle) {
            SendMessageW(Wnd, WM_SETREDRAW, FALSE, 0);
            if (Handle != nullptr)
                Handle->HoldSize = true;
        }
        ~THold() {
            if (Handle != nullptr)
                Handle->HoldSize = false;
            SendMessageW(Wnd, WM_SETREDRAW, TRUE, 0);
        }
        THold(const THold&) = delete;
        THold& operator=(const THold&) = delete;
    };
    {
        // The suggested rectangle frames the client the form now has, which the resize keeps.
        const THold hold(wnd, FormHandleOf(wnd));
        form.ScaleForPPI(static_cast<std::int32_t>(dpi));
        SetWindowPos(wnd, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                     suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // A maximised window keeps the size the system gives it on the new monitor.
    if (IsZoomed(wnd))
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

// Held until the round of paints is over, then put up by FlushPutUps.
void TWindowHandle::PutUp(const std::vector<TRect>& rects) {
    QueuePutUp(Wnd, rects);
}

void QueuePutUp(HWND wnd, const std::vector<TRect>& rects) {
    auto it = std::find_if(gPutUps.begin(), gPutUps.end(),
                           [wnd](const TQueuedPutUp& p) { return p.Wnd == wnd; });
    if (it == gPutUps.end()) {
        it = std::find_if(gPutUps.begin(), gPutUps.end(),
                          [](const TQueuedPutUp& p) { return p.Wnd == nullptr; });
        if (it == gPutUps.end())
            it = gPutUps.insert(gPutUps.end(), TQueuedPutUp{});
        it->Wnd = wnd;
    }
    for (const TRect& r : rects)
        it->Rects.push_back(ToRECT(r));
}

// Each panel draws its queued rectangles through its own paint, from its paint boxes' kept
// paints, which also counts those put-ups as served.
void FlushPutUps() {
    // By index: a paint may queue for another window meanwhile.
    for (std::size_t i = 0; i < gPutUps.size(); ++i) {
        if (gPutUps[i].Rects.empty())
            continue;
        HWND wnd = gPutUps[i].Wnd;
        std::vector<RECT> rects;
        rects.swap(gPutUps[i].Rects);
        if (auto* panel = dynamic_cast<TPanel*>(ControlOf(wnd))) {
            TPutUpArea area(wnd, rects);
            panel->Expose(area);
        } else {
            for (const RECT& r : rects)
                ::InvalidateRect(wnd, &r, FALSE);
        }
        // The buffer goes back for the next round, unless the entry has queued anew.
        rects.clear();
        if (i < gPutUps.size() && gPutUps[i].Rects.empty())
            gPutUps[i].Rects.swap(rects);
    }
}

void ForgetPutUps(HWND wnd) {
    for (TQueuedPutUp& putUp : gPutUps) {
        if (putUp.Wnd == wnd) {
            putUp.Wnd = nullptr;
            putUp.Rects.clear();
        }
    }
}

void TWindowHandle::CallLater(std::uint32_t milliseconds, std::function<void()> call) {
    FLater = std::move(call);
    SetTimer(Wnd, 1, milliseconds, &TWindowHandle::LaterTimer);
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

std::unique_ptr<INativeWindow> CreatePanelWindow(TPanel& panel, INativeWindow& parent) {
    const TRect b = panel.BoundsRect();
    HWND wnd = CreateWindowExW(0, kPanelClass, L"",
                               WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_GROUP, b.Left, b.Top,
                               b.Width(), b.Height(), Wnd(&parent), nullptr, Instance(), nullptr);
    if (wnd == nullptr)
        throw EOutOfResources(u"Error creating window");
    return std::make_unique<TWindowHandle>(wnd, panel);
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

namespace {

// Enter on a focused button clicks it, as Space does; the dialog manager would instead
// look for a default button, which this window does not have.
bool ClickOnEnter(const MSG& message) {
    if (message.message != WM_KEYDOWN || message.wParam != VK_RETURN)
        return false;
    auto* button = dynamic_cast<TButton*>(ControlOf(message.hwnd));
    if (button == nullptr)
        return false;
    button->Click();
    return true;
}

} // namespace

void RunMessageLoop() {
    HWND main = Application != nullptr && Application->MainForm() != nullptr
                    ? Wnd(*Application->MainForm())
                    : nullptr;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Timer ticks and posted calls reach the hidden application window, where no key
        // arrives: they skip the keyboard handling.
        if (message.hwnd == AppWindow()) {
            DispatchMessageW(&message);
            continue;
        }
        if (ClickOnEnter(message))
            continue;
        // Tab, Shift+Tab and Space on the buttons, as in a dialog.
        if (main != nullptr && IsDialogMessageW(main, &message) != 0)
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

} // namespace vcl::win32

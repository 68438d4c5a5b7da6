// The Windows peer for the running-cost measurements under Wine: the same window written the
// plain Win32 way. Two 50 ms SetTimer timers each invalidate their whole instrument, and
// WM_PAINT draws the two pictures with GDI straight into the window's DC, without a back
// buffer. The pictures are the program's: the same offsets scaled to the window's DPI with
// MulDiv, the same rounding, the same fonts (the bundled Noto Sans where "Segoe UI" is
// missing) and the same system colours. Its buttons are the program's: version 6 of the
// common controls (the manifest in PeerGdi.rc), themed, in the same font.
// With VELOMETRA_PEER_FLOOR set to a non-zero number it is the floor of those measurements:
// its ticks still advance the dial and the tank but invalidate nothing, so it costs what its
// timers cost. It still paints whatever the window system asks for, the first picture
// included: a window that showed nothing would be no window to compare with.
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <map>
#include <string>

namespace {

constexpr UINT_PTR kSweepTimer = 1;
constexpr UINT_PTR kFillTimer = 2;
constexpr int kStartButton = 100;
constexpr int kFillButton = 101;
constexpr int kCloseButton = 102;
constexpr int kDrainButton = 103;
constexpr int kCapacity = 800;
constexpr double kDegToRad = 0.017453292519943295;

struct TState {
    HWND Window = nullptr;
    int Dpi = 96; // never below 96, as the program's layout
    RECT Panel1{}, Dial{}, Panel2{}, Tank{};
    HWND Buttons[4]{};
    std::wstring Face = L"Segoe UI";
    std::map<int, HFONT> Fonts; // by height
    HBRUSH Red = nullptr, Blue = nullptr;
    HPEN RedPen = nullptr;
    // The dial: 0..100, two units a tick, turning at either end.
    int Value = 0;
    int Direction = 1;
    bool Sweeping = false;
    // The tank: one litre a tick in the valve's direction.
    int Level = 0;
    int Valve = 0; // +1 filling, -1 draining
    bool Filling = true;
    bool PaintTicks = true; // false: the floor
} g;

// Keeps a device context's clip, origin and selections for one scope.
class TSavedDC {
  public:
    explicit TSavedDC(HDC dc) : FDC(dc), FState(SaveDC(dc)) {}
    ~TSavedDC() { RestoreDC(FDC, FState); }
    TSavedDC(const TSavedDC&) = delete;
    TSavedDC& operator=(const TSavedDC&) = delete;

  private:
    HDC FDC;
    int FState;
};

int Scale(int value) {
    return MulDiv(value, g.Dpi, 96);
}

// A 96-DPI box scaled as the program scales its controls: both edges, each rounded.
RECT Box(int left, int top, int width, int height, POINT origin = {0, 0}) {
    return RECT{origin.x + Scale(left), origin.y + Scale(top), origin.x + Scale(left + width),
                origin.y + Scale(top + height)};
}

// Halves to even, as the program's Round.
int Round(double value) {
    return static_cast<int>(std::nearbyint(value));
}

HFONT Font(int height) {
    if (const auto it = g.Fonts.find(height); it != g.Fonts.end())
        return it->second;
    HFONT font = CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_DONTCARE, g.Face.c_str());
    g.Fonts.emplace(height, font);
    return font;
}

HFONT PointFont(int points) {
    return Font(-MulDiv(points, g.Dpi, 72));
}

int CALLBACK CountFace(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM count) {
    ++*reinterpret_cast<int*>(count);
    return 0;
}

// Whether the system has the face, asked before the bundled font is added.
bool FaceInstalled(const wchar_t* face) {
    HDC screen = GetDC(nullptr);
    int found = 0;
    EnumFontFamiliesW(screen, face, &CountFace, reinterpret_cast<LPARAM>(&found));
    ReleaseDC(nullptr, screen);
    return found > 0;
}

// Where "Segoe UI" is missing, the program's bundled Noto Sans stands in, as in the program.
void ChooseFace() {
    if (FaceInstalled(L"Segoe UI"))
        return;
    HRSRC resource = FindResourceW(nullptr, L"FALLBACKFONT", MAKEINTRESOURCEW(10));
    HGLOBAL loaded = resource != nullptr ? LoadResource(nullptr, resource) : nullptr;
    void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
    DWORD fonts = 0;
    if (data != nullptr &&
        AddFontMemResourceEx(data, SizeofResource(nullptr, resource), nullptr, &fonts) != nullptr &&
        fonts > 0)
        g.Face = L"Noto Sans";
}

void Layout() {
    g.Panel1 = Box(8, 8, 213, 273);
    g.Dial = Box(8, 8, 193, 253, {g.Panel1.left, g.Panel1.top});
    g.Panel2 = Box(246, 8, 423, 273);
    g.Tank = Box(6, 8, 381, 253, {g.Panel2.left, g.Panel2.top});
    const RECT buttons[] = {Box(16, 306, 117, 37), Box(336, 287, 97, 37), Box(447, 287, 97, 37),
                            Box(561, 287, 97, 37)};
    for (int i = 0; i < 4; ++i) {
        if (g.Buttons[i] == nullptr)
            continue;
        const RECT& r = buttons[i];
        MoveWindow(g.Buttons[i], r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
        SendMessageW(g.Buttons[i], WM_SETFONT, reinterpret_cast<WPARAM>(Font(-Scale(12))), TRUE);
    }
}

void Fill(HDC dc, const RECT& r, int sysColor) {
    FillRect(dc, &r, GetSysColorBrush(sysColor));
}

// The panel's face around its instrument and its raised bevel.
void DrawPanel(HDC dc, const RECT& panel, const RECT& box) {
    const TSavedDC saved(dc);
    ExcludeClipRect(dc, box.left, box.top, box.right, box.bottom);
    Fill(dc, panel, COLOR_BTNFACE);
    const LONG l = panel.left, t = panel.top, r = panel.right, b = panel.bottom;
    Fill(dc, RECT{l, t, r, t + 1}, COLOR_BTNHIGHLIGHT);
    Fill(dc, RECT{l, t, l + 1, b}, COLOR_BTNHIGHLIGHT);
    Fill(dc, RECT{l, b - 1, r, b}, COLOR_BTNSHADOW);
    Fill(dc, RECT{r - 1, t, r, b}, COLOR_BTNSHADOW);
}

// The text's width and cell height in the selected font.
SIZE Extent(HDC dc, const std::wstring& text) {
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size;
}

void Text(HDC dc, int x, int y, const std::wstring& text) {
    TextOutW(dc, x, y, text.c_str(), static_cast<int>(text.size()));
}

void DrawDial(HDC dc, int width, int height) {
    const int cx = width / 2;
    const int cy = height / 2;
    const int radius = std::min(width, height) / 2 - Scale(20);
    const RECT all{0, 0, width, height};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    Ellipse(dc, cx - radius, cy - radius, cx + radius, cy + radius);

    // The needle's angle in single precision, its tip's too, as the program keeps them.
    const auto angle = static_cast<float>(-150.0 + g.Value / 100.0 * 300.0);
    const double tip = static_cast<double>(static_cast<float>(angle * kDegToRad));
    const int needle = radius / 16;
    const double base1 = (angle - 90.0) * kDegToRad;
    const double base2 = (angle + 90.0) * kDegToRad;
    const POINT triangle[] = {
        {cx + Round(radius * std::cos(tip)), cy + Round(radius * std::sin(tip))},
        {cx + Round(needle * std::cos(base1)), cy + Round(needle * std::sin(base1))},
        {cx + Round(needle * std::cos(base2)), cy + Round(needle * std::sin(base2))}};
    SelectObject(dc, g.RedPen);
    SelectObject(dc, g.Red);
    Polygon(dc, triangle, 3);

    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, PointFont(8));
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    const int labelRadius = radius + Scale(10);
    for (int i = 0; i <= 100; ++i) {
        const double t = (-150.0 + i / 100.0 * 300.0) * kDegToRad;
        const double c = std::cos(t);
        const double s = std::sin(t);
        const int inner = radius - Scale(i % 10 == 0 ? 15 : 5);
        MoveToEx(dc, cx + Round(inner * c), cy + Round(inner * s), nullptr);
        LineTo(dc, cx + Round(radius * c), cy + Round(radius * s));
        if (i % 10 == 0) {
            const std::wstring label = std::to_wstring(i);
            const SIZE size = Extent(dc, label);
            Text(dc, cx + Round(labelRadius * c) - size.cx / 2,
                 cy + Round(labelRadius * s) - size.cy / 2, label);
        }
    }
    SelectObject(dc, PointFont(12));
    const std::wstring reading = std::to_wstring(g.Value);
    Text(dc, cx - Extent(dc, reading).cx / 2, cy + radius - Scale(30), reading);
    SelectObject(dc, PointFont(10));
    SetTextColor(dc, RGB(0, 0, 0));
    const std::wstring title = L"Simulazione Contagiri";
    Text(dc, cx - Extent(dc, title).cx / 2, cy - radius - Scale(35), title);
}

void DrawTank(HDC dc, int width, int height) {
    const RECT all{0, 0, width, height};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    const RECT tank{Scale(50), Scale(20), width - Scale(50), height - Scale(20)};
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, tank.left, tank.top, tank.right, tank.bottom);
    const int tankHeight = tank.bottom - tank.top;
    const int fill = Round(static_cast<double>(tankHeight * g.Level) / kCapacity);
    const RECT filled{tank.left, tank.bottom - fill, tank.right, tank.bottom};
    FillRect(dc, &filled, g.Blue);

    SetTextColor(dc, RGB(0, 0, 0));
    SelectObject(dc, PointFont(10));
    for (int i = 0; i <= 10; ++i) {
        const int y = tank.bottom - Round(static_cast<double>(i * tankHeight) / 10);
        MoveToEx(dc, tank.right + Scale(5), y, nullptr);
        LineTo(dc, tank.right + Scale(15), y);
        Text(dc, tank.right + Scale(20), y - Scale(7), std::to_wstring(i * 80) + L" L");
    }
    SelectObject(dc, PointFont(12));
    Text(dc, tank.left, tank.top - Scale(20),
         L"Livello del serbatoio: " + std::to_wstring(g.Level) + L" L");
}

// Draws one instrument with its top-left corner at the origin, kept inside its box.
template <class Draw> void DrawIn(HDC dc, const RECT& box, Draw draw) {
    const TSavedDC saved(dc);
    IntersectClipRect(dc, box.left, box.top, box.right, box.bottom);
    SetViewportOrgEx(dc, box.left, box.top, nullptr);
    draw(dc, box.right - box.left, box.bottom - box.top);
}

bool Inside(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

void Paint(HWND wnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(wnd, &ps);
    SetBkMode(dc, TRANSPARENT);
    RECT overlap;
    // A tick's paint is its instrument alone; the panels only when more was exposed.
    for (const auto& [panel, box] : {std::pair{g.Panel1, g.Dial}, std::pair{g.Panel2, g.Tank}}) {
        if (IntersectRect(&overlap, &ps.rcPaint, &panel) != 0 && !Inside(overlap, box))
            DrawPanel(dc, panel, box);
    }
    if (IntersectRect(&overlap, &ps.rcPaint, &g.Dial) != 0)
        DrawIn(dc, g.Dial, DrawDial);
    if (IntersectRect(&overlap, &ps.rcPaint, &g.Tank) != 0)
        DrawIn(dc, g.Tank, DrawTank);
    EndPaint(wnd, &ps);
}

void Command(int id) {
    switch (id) {
    case kStartButton:
        g.Sweeping = !g.Sweeping;
        if (g.Sweeping)
            SetTimer(g.Window, kSweepTimer, 50, nullptr);
        else
            KillTimer(g.Window, kSweepTimer);
        SetWindowTextW(g.Buttons[0], g.Sweeping ? L"Stop Simulazione" : L"Start Simulazione");
        break;
    case kFillButton:
    case kDrainButton:
        g.Valve = id == kFillButton ? 1 : -1;
        if (!g.Filling)
            SetTimer(g.Window, kFillTimer, 50, nullptr);
        g.Filling = true;
        break;
    case kCloseButton:
        g.Valve = 0;
        KillTimer(g.Window, kFillTimer);
        g.Filling = false;
        break;
    default:
        break;
    }
}

void Tick(UINT_PTR id) {
    if (id == kSweepTimer) {
        g.Value += 2 * g.Direction;
        if (g.Value >= 100 || g.Value <= 0)
            g.Direction = -g.Direction;
        if (g.PaintTicks)
            InvalidateRect(g.Window, &g.Dial, FALSE);
    } else if (id == kFillTimer) {
        if (g.Valve > 0 && g.Level < kCapacity) {
            ++g.Level;
        } else if (g.Valve < 0) {
            if (g.Level > 0) {
                --g.Level;
            } else { // drained dry, as the program stops
                KillTimer(g.Window, kFillTimer);
                g.Filling = false;
            }
        }
        if (g.PaintTicks)
            InvalidateRect(g.Window, &g.Tank, FALSE);
    }
}

bool FloorSwitchOn() {
    wchar_t value[16] = {};
    const DWORD length = GetEnvironmentVariableW(L"VELOMETRA_PEER_FLOOR", value, 16);
    return length > 0 && length < 16 && std::wcstol(value, nullptr, 10) != 0;
}

LRESULT CALLBACK WindowProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        Paint(wnd);
        return 0;
    case WM_TIMER:
        Tick(wParam);
        return 0;
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED)
            Command(LOWORD(wParam));
        return 0;
    case WM_DPICHANGED: {
        g.Dpi = std::max<int>(HIWORD(wParam), 96);
        Layout();
        const auto* r = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(wnd, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        InvalidateRect(wnd, nullptr, TRUE);
        return 0;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(wnd, message, wParam, lParam);
    }
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    g.PaintTicks = !FloorSwitchOn();
    // The buttons come from the common controls the manifest names, as the program's do.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    ChooseFace();
    HDC screen = GetDC(nullptr);
    g.Dpi = std::max(GetDeviceCaps(screen, LOGPIXELSY), 96);
    ReleaseDC(nullptr, screen);
    g.Red = CreateSolidBrush(RGB(255, 0, 0));
    g.RedPen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    g.Blue = CreateSolidBrush(RGB(0, 0, 255));

    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = L"VelometraPeer";
    RegisterClassExW(&windowClass);

    constexpr DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    RECT frame{0, 0, Scale(685), Scale(356)};
    AdjustWindowRectExForDpi(&frame, style, FALSE, 0, static_cast<UINT>(g.Dpi));
    g.Window = CreateWindowExW(0, windowClass.lpszClassName,
                               L"DIDATTICA PER LE SCUOLE a richiesta i sorgenti (peer)", style,
                               CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left,
                               frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
    if (g.Window == nullptr)
        return 1;
    const wchar_t* captions[] = {L"Start Simulazione", L"RIEMPI", L"CHIUDI", L"SVUOTA"};
    for (int i = 0; i < 4; ++i)
        g.Buttons[i] = CreateWindowExW(
            0, L"BUTTON", captions[i], WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0,
            0, g.Window, reinterpret_cast<HMENU>(kStartButton + i), instance, nullptr);
    // The window may have opened on a monitor of another density than the primary one.
    if (const int dpi = std::max<int>(GetDpiForWindow(g.Window), 96); dpi != g.Dpi) {
        g.Dpi = dpi;
        RECT client{0, 0, Scale(685), Scale(356)};
        AdjustWindowRectExForDpi(&client, style, FALSE, 0, static_cast<UINT>(dpi));
        SetWindowPos(g.Window, nullptr, 0, 0, client.right - client.left,
                     client.bottom - client.top, SWP_NOMOVE | SWP_NOZORDER);
    }
    Layout();
    SetTimer(g.Window, kFillTimer, 50, nullptr);
    ShowWindow(g.Window, show);
    SetFocus(g.Buttons[0]); // the first button has the focus, as in the program
    UpdateWindow(g.Window);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (IsDialogMessageW(g.Window, &message) != 0)
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}

// The panels' windows and their paints: what the system asks to be drawn (WM_PAINT), drawn
// through TPanel::Expose with only the parts asked for reaching GDI; prints of the panel into
// another DC (WM_PRINTCLIENT), drawn the same way from what it shows; and the bands of pixels
// handed to GDI, by those paints and by the put-ups that set a paint box's changed pixels
// straight into the panel's window as they are rasterised (TWindowHandle::PutUpBand).
#include "platform/SysUtils.h"
#include "platform/win32/Win32Backend.h"

#include <algorithm>
#include <utility>

namespace vcl::win32 {

// The DC's own brush takes the colour: no brush is made and deleted for each fill.
void FillSolid(HDC dc, const RECT& rect, TColor color) {
    SetDCBrushColor(dc, static_cast<COLORREF>(ColorToRGB(color)));
    ::FillRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

// Copies the part of pixels (placed at origin) inside rect: only the rows of the band are
// handed to GDI. False where GDI set none of them.
bool CopyBand(HDC dc, const raster::TPixelBuffer& pixels, TPoint origin, const RECT& rect) {
    const RECT whole{origin.X, origin.Y, origin.X + pixels.Width, origin.Y + pixels.Height};
    RECT band;
    if (pixels.Pixels == nullptr || IntersectRect(&band, &whole, &rect) == 0)
        return true;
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
    return SetDIBitsToDevice(dc, band.left, band.top, static_cast<DWORD>(band.right - band.left),
                             static_cast<DWORD>(rows), band.left - origin.X, 0, 0,
                             static_cast<UINT>(rows), first, &info, DIB_RGB_COLORS) != 0;
}

namespace {

// No DC held for bands spans a paint: the panel's own DC is the one BeginPaint clips.
HDC BeginPanelPaint(HWND wnd, PAINTSTRUCT& paint) {
    ReleaseHeldDC();
    return BeginPaint(wnd, &paint);
}

// A panel's WM_PAINT, as TPanel::Expose draws into it: the update area's bounding rectangle,
// which the paint's DC clips to the update region itself.
class TExposedArea final : public IExposedArea {
  public:
    explicit TExposedArea(HWND wnd) : FWnd(wnd), FDC(BeginPanelPaint(wnd, FPaint)) {}
    ~TExposedArea() override {
        ReleaseHeldDC();
        EndPaint(FWnd, &FPaint);
    }
    TExposedArea(const TExposedArea&) = delete;
    TExposedArea& operator=(const TExposedArea&) = delete;

    std::vector<TRect> Rects() const override {
        const TRect paint = FromRECT(FPaint.rcPaint);
        return paint.Empty() ? std::vector<TRect>{} : std::vector<TRect>{paint};
    }
    void FillRect(const TRect& rect, TColor color) override { FillSolid(FDC, ToRECT(rect), color); }
    // The system's own paint: a band GDI did not take is not asked for again, which could
    // repeat for ever.
    void Copy(const raster::TPixelBuffer& pixels, TPoint origin) override {
        CopyBand(FDC, pixels, origin, FPaint.rcPaint);
    }
    // Pixels to put up later go through the system's next WM_PAINT.
    void PutUpLater(const TRect& rect) override {
        const RECT area = ToRECT(rect);
        ::InvalidateRect(FWnd, &area, FALSE);
    }

  private:
    HWND FWnd;
    PAINTSTRUCT FPaint{};
    HDC FDC;
};

// A print of the panel into another DC (WM_PRINTCLIENT: PrintWindow, and capture and
// screen-sharing tools that use it): the whole client area, drawn from what the panel shows.
// It is not the system's paint of the screen, which it leaves as it is.
class TPrintedArea final : public IExposedArea {
  public:
    TPrintedArea(HWND wnd, HDC dc) : FWnd(wnd), FDC(dc) { GetClientRect(wnd, &FClient); }

    std::vector<TRect> Rects() const override {
        const TRect client = FromRECT(FClient);
        return client.Empty() ? std::vector<TRect>{} : std::vector<TRect>{client};
    }
    void FillRect(const TRect& rect, TColor color) override {
        const RECT wanted = ToRECT(rect);
        RECT part;
        if (IntersectRect(&part, &wanted, &FClient) != 0)
            FillSolid(FDC, part, color);
    }
    void Copy(const raster::TPixelBuffer& pixels, TPoint origin) override {
        CopyBand(FDC, pixels, origin, FClient);
    }
    // A copy puts nothing up; should the layer still leave pixels for later, the screen's own
    // paint takes them.
    void PutUpLater(const TRect& rect) override {
        const RECT area = ToRECT(rect);
        ::InvalidateRect(FWnd, &area, FALSE);
    }
    bool IsCopy() const override { return true; }

  private:
    HWND FWnd;
    HDC FDC;
    RECT FClient{};
};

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
    case WM_PRINTCLIENT:
        if (panel != nullptr && wParam != 0) {
            TPrintedArea area(wnd, reinterpret_cast<HDC>(wParam));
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

} // namespace

LRESULT CALLBACK PanelProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return Sealed(TCallback::PanelProc, LRESULT{0},
                  [&] { return PanelMessage(wnd, message, wParam, lParam); });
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

} // namespace vcl::win32

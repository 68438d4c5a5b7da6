// The panels' windows and their paints: what the system asks to be drawn (WM_PAINT), drawn
// through TPanel::Expose with only the parts asked for reaching GDI, and the changed pixels
// of a paint box's paint, set straight into the panel's window as they are rasterised.
#include "platform/Forms.h"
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

namespace {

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

// No DC held for bands spans a paint: the panel's own DC is the one BeginPaint clips.
HDC BeginPanelPaint(HWND wnd, PAINTSTRUCT& paint) {
    ReleaseHeldDC();
    return BeginPaint(wnd, &paint);
}

// A panel's WM_PAINT, as TPanel::Expose draws into it.
class TExposedArea final : public TPanelArea {
  public:
    explicit TExposedArea(HWND wnd) : TPanelArea(wnd), FDC(BeginPanelPaint(wnd, FPaint)) {}
    ~TExposedArea() override {
        ReleaseHeldDC();
        EndPaint(FWnd, &FPaint);
    }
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

} // namespace

LRESULT CALLBACK PanelProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return Sealed(TCallback::PanelProc, LRESULT{0},
                  [&] { return PanelMessage(wnd, message, wParam, lParam); });
}

void TWindowHandle::Invalidate(const TRect& rect) {
    const RECT area = ToRECT(rect);
    ::InvalidateRect(Wnd, &area, FALSE);
}

// Paints put their pixels up themselves (PutUpPixels): what is handed up here is served by
// the panel's next paint.
void TWindowHandle::PutUp(const std::vector<TRect>& rects) {
    for (const TRect& r : rects)
        Invalidate(r);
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
// reach the screen while the tick runs.
bool TWindowHandle::PutUpPixels(const raster::TPixelBuffer& pixels, TPoint origin) {
    if (gHeld.Wnd != Wnd) {
        ReleaseHeldDC();
        gHeld = {Wnd, GetDC(Wnd)};
    }
    if (gHeld.DC == nullptr)
        return false;
    CopyBand(gHeld.DC, pixels, origin,
             RECT{origin.X, origin.Y, origin.X + pixels.Width, origin.Y + pixels.Height});
    return true;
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

// Text through GDI. The canvas draws into a plain pixel buffer, which GDI cannot address,
// so each text cell is copied into a scratch DIB section, drawn on there and copied back:
// the glyphs blend with what the canvas already holds, as they would on screen.
#include "platform/win32/Win32Backend.h"

#include <algorithm>
#include <cstring>

namespace vcl::win32 {

TGdiTextRenderer::TGdiTextRenderer() {
    HDC screen = GetDC(nullptr);
    FDC = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    SetBkMode(FDC, TRANSPARENT);
    SetTextAlign(FDC, TA_LEFT | TA_TOP | TA_NOUPDATECP);
}

TGdiTextRenderer::~TGdiTextRenderer() {
    if (FOldBitmap != nullptr)
        SelectObject(FDC, FOldBitmap);
    if (FSelectedFont != nullptr)
        SelectObject(FDC, GetStockObject(SYSTEM_FONT));
    if (FBitmap != nullptr)
        DeleteObject(FBitmap);
    DeleteDC(FDC);
}

void TGdiTextRenderer::Reserve(int width, int height) {
    if (width <= FWidth && height <= FHeight && FBitmap != nullptr)
        return;
    width = std::max(width, FWidth);
    height = std::max(height, FHeight);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top-down, as the canvas buffer is
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(FDC, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr)
        return;
    HGDIOBJ old = SelectObject(FDC, bitmap);
    if (FOldBitmap == nullptr)
        FOldBitmap = old;
    if (FBitmap != nullptr)
        DeleteObject(FBitmap);
    FBitmap = bitmap;
    FBits = static_cast<raster::TPixel*>(bits);
    FWidth = width;
    FHeight = height;
}

void TGdiTextRenderer::Select(HFONT font) {
    if (font == FSelectedFont)
        return;
    SelectObject(FDC, font);
    FSelectedFont = font;
}

int TGdiTextRenderer::CellHeight(HFONT font) {
    if (const auto it = FCellHeights.find(font); it != FCellHeights.end())
        return it->second;
    Select(font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(FDC, &metrics);
    const int height = metrics.tmAscent + metrics.tmDescent;
    FCellHeights.emplace(font, height);
    return height;
}

TPoint TGdiTextRenderer::Extent(const TFont& font, const String& text) {
    // The key reuses one buffer: a look-up that finds its text allocates nothing.
    FKey.assign(font.Name());
    FKey.push_back(u'\0');
    FKey.push_back(static_cast<char16_t>(font.Height() & 0xFFFF));
    FKey.push_back(static_cast<char16_t>((font.Height() >> 16) & 0xFFFF));
    FKey += text;
    if (const auto it = FExtents.find(FKey); it != FExtents.end())
        return it->second;
    HFONT handle = FontHandle(font);
    const int height = CellHeight(handle);
    SIZE size{};
    if (!text.empty()) {
        Select(handle);
        GetTextExtentPoint32W(FDC, WideOf(text), static_cast<int>(text.size()), &size);
    }
    // A bound on what is kept: labels repeat, but a property can make any number appear.
    if (FExtents.size() >= 1024)
        FExtents.clear();
    const TPoint extent{size.cx, height};
    FExtents.emplace(FKey, extent);
    return extent;
}

void TGdiTextRenderer::Draw(const raster::TPixelBuffer& target, std::int32_t x, std::int32_t y,
                            const TFont& font, const String& text) {
    if (target.Pixels == nullptr || text.empty())
        return;
    const TPoint extent = Extent(font, text);
    // Only the part of the cell inside the surface; text wholly outside draws nothing, which
    // also keeps far-off coordinates away from GDI.
    const std::int64_t left = std::max<std::int64_t>(x, target.OriginX);
    const std::int64_t top = std::max<std::int64_t>(y, target.OriginY);
    const std::int64_t right = std::min<std::int64_t>(std::int64_t{x} + extent.X, target.Right());
    const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{y} + extent.Y, target.Bottom());
    if (left >= right || top >= bottom)
        return;
    // GDI draws the whole visible cell as an unclipped draw would, so that every glyph lands
    // where it always does; only the part inside the target's clip is copied back.
    const std::int64_t keepLeft = std::max<std::int64_t>(left, target.Clip.Left);
    const std::int64_t keepTop = std::max<std::int64_t>(top, target.Clip.Top);
    const std::int64_t keepRight = std::min<std::int64_t>(right, target.Clip.Right);
    const std::int64_t keepBottom = std::min<std::int64_t>(bottom, target.Clip.Bottom);
    if (keepLeft >= keepRight || keepTop >= keepBottom)
        return;
    const int width = static_cast<int>(right - left);
    const int height = static_cast<int>(bottom - top);
    Reserve(width, height);
    if (FBits == nullptr || FWidth < width || FHeight < height)
        return;

    for (int row = 0; row < height; ++row)
        std::memcpy(FBits + static_cast<std::ptrdiff_t>(row) * FWidth,
                    target.Address(left, top + row),
                    static_cast<std::size_t>(width) * sizeof(raster::TPixel));
    Select(FontHandle(font));
    if (const auto color = static_cast<COLORREF>(ColorToRGB(font.Color())); color != FTextColor) {
        SetTextColor(FDC, color);
        FTextColor = color;
    }
    const RECT clip{0, 0, width, height};
    ExtTextOutW(FDC, static_cast<int>(x - left), static_cast<int>(y - top), ETO_CLIPPED, &clip,
                WideOf(text), static_cast<UINT>(text.size()), nullptr);
    GdiFlush();
    // GDI leaves the unused alpha byte as it likes; the buffer's pixels are opaque.
    for (std::int64_t row = keepTop; row < keepBottom; ++row) {
        const raster::TPixel* from = FBits + (row - top) * FWidth;
        raster::TPixel* to = target.Address(keepLeft, row);
        for (std::int64_t column = keepLeft; column < keepRight; ++column)
            to[column - keepLeft] = from[column - left] | 0xFF000000u;
    }
}

} // namespace vcl::win32

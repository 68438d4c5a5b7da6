// The program's window with the Win32 backend, in this process, for the suites that look at
// how it meets the system.
#pragma once

#include "KeptReport.h"
#include "Unit1.h"
#include "platform/Platform.h"
#include "platform/Services.h"
#include "platform/win32/Win32Backend.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace velometra_test {

// What draw(memory, dc) puts into a width x height bitmap, $00RRGGBB row after row: memory
// is a DC with the bitmap selected, dc the window's own.
template <class F> std::vector<std::uint32_t> DrawnPixels(HWND wnd, int width, int height, F draw) {
    HDC dc = GetDC(wnd);
    HDC memory = CreateCompatibleDC(dc);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    draw(memory, dc);
    GdiFlush();
    const auto* pixels = static_cast<const std::uint32_t*>(bits);
    std::vector<std::uint32_t> result(pixels, pixels + static_cast<std::size_t>(width) *
                                                           static_cast<std::size_t>(height));
    for (auto& p : result)
        p &= 0xFFFFFF;
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(wnd, dc);
    return result;
}

// The paint box's pixels as its panel's window shows them, $00RRGGBB.
inline std::vector<std::uint32_t> OnScreen(const vcl::TPaintBox& box) {
    return DrawnPixels(
        vcl::win32::Wnd(*box.Parent()), box.Width(), box.Height(), [&box](HDC memory, HDC dc) {
            BitBlt(memory, 0, 0, box.Width(), box.Height(), dc, box.Left(), box.Top(), SRCCOPY);
        });
}

// A buffer's pixels as $00RRGGBB, row after row, to compare with OnScreen.
inline std::vector<std::uint32_t> Pixels(const raster::TPixelBuffer& buffer) {
    std::vector<std::uint32_t> result;
    for (int y = 0; y < buffer.Height; ++y)
        for (int x = 0; x < buffer.Width; ++x)
            result.push_back(buffer.At(x, y) & 0xFFFFFF);
    return result;
}

// Whether the system still has part of control's window to paint.
inline bool HasUpdateArea(const vcl::TWinControl& control) {
    return GetUpdateRect(vcl::win32::Wnd(control), nullptr, FALSE) != 0;
}

// One pixel of a panel as its window shows it.
inline COLORREF PanelPixel(const vcl::TPanel& panel, int x, int y) {
    HWND wnd = vcl::win32::Wnd(panel);
    HDC dc = GetDC(wnd);
    const COLORREF pixel = GetPixel(dc, x, y);
    ReleaseDC(wnd, dc);
    return pixel;
}

// The running backend's services with report in place of its own: null sends reports to
// standard error, and no test waits on a message box.
inline vcl::TServices WithReport(vcl::IErrorReport* report) {
    vcl::TServices services = vcl::Services();
    services.ErrorReport = report;
    return services;
}

class Win32WindowTest : public ::testing::Test {
  protected:
    std::unique_ptr<vcl::TPlatform> Platform;
    testing_support::TKeptReport Report;
    std::optional<vcl::TServicesOverride> Recording;
    std::unique_ptr<vcl::TApplication> App;

    // Starts the backend and the program's window; dpi, when given, stands for the system's,
    // and clock, when given, for the steady clock from the start on.
    void Start(vcl::win32::TDpiSource dpi = {}, const vcl::IClock* clock = nullptr) {
        vcl::win32::SetDpiSource(std::move(dpi));
        Platform = std::make_unique<vcl::TPlatform>("Velometra.exe");
        vcl::TServices services = WithReport(&Report);
        services.Clock = clock;
        Recording.emplace(services);
        App = std::make_unique<vcl::TApplication>("Velometra.exe");
        App->CreateForm(Form1);
        Form1->Show();
        vcl::TPlatform::ProcessEvents(100);
    }
    void TearDown() override {
        vcl::win32::SetCallbackProbe(nullptr);
        App.reset();
        Recording.reset();
        Platform.reset();
        vcl::win32::SetDpiSource({});
    }
    static HWND FormWnd() { return vcl::win32::Wnd(*Form1); }
};

} // namespace velometra_test

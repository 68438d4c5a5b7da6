// The worked examples built as WebAssembly, under node: the layer's services on a backend
// without a window system (HeadlessBackend.h), one screen at 96 DPI.
#include "HeadlessBackend.h"

#include "platform/Screen.h"
#include "platform/Services.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    testing_support::THeadlessBackend backend;
    const vcl::TServicesOverride services(vcl::TServices{
        .Backend = &backend,
        .TextRenderer = &backend.TextRenderer(),
        .SystemColors = [](vcl::TSystemColor color) { return vcl::Backend()->SystemColor(color); },
        .Timers = &backend.Timers(),
        .ErrorReport = &backend.ErrorReport()});
    vcl::TScreen screen;
    screen.SetFontPixelsPerInch(96);
    vcl::Screen = &screen;
    const int result = RUN_ALL_TESTS();
    vcl::Screen = nullptr;
    return result;
}

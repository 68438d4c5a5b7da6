// The instruments as the Linux program paints them, for the page's pixel tests
// (tests/web/test_page.py): the dial and the tank at a layout DPI and a font DPI (the one read
// at start-up, which point sizes use), a needle value and a tank level,
// each written as bytes R, G, B, A, with a mask of where texts lie, since the page draws its
// texts with the browser's engine and the desktop with Qt's.
//
//   velometra_web_reference DPI FONT_DPI GAUGE_VALUE TANK_LEVEL PREFIX
//
// writes PREFIX-gauge.rgba, PREFIX-tank.rgba and their masks PREFIX-gauge.mask and
// PREFIX-tank.mask (one byte a pixel, 1 where a text's ink lies), and prints the sizes as
// JSON.
#include "../CountingRenderer.h"
#include "Fixture.h"
#include "platform/Platform.h"
#include "platform/Services.h"
#include "platform/WholePaint.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace vcl;

namespace {

// Draws no glyphs: what a paint leaves without its texts.
class TNoGlyphs final : public testing_support::TForwardingRenderer {
  public:
    using TForwardingRenderer::TForwardingRenderer;
    void Draw(const raster::TPixelBuffer& /*target*/, std::int32_t /*x*/, std::int32_t /*y*/,
              const TFont& /*font*/, const String& /*text*/) override {}
};

std::vector<raster::TPixel> PaintOf(TPaintBox& box) {
    const raster::TPixelBuffer& s = PaintWhole(box);
    std::vector<raster::TPixel> pixels;
    pixels.reserve(static_cast<std::size_t>(s.Width) * static_cast<std::size_t>(s.Height));
    for (int y = 0; y < s.Height; ++y)
        for (int x = 0; x < s.Width; ++x)
            pixels.push_back(s.At(x, y));
    return pixels;
}

bool Write(const std::string& path, const void* data, std::size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

// The paint box painted with and without glyphs: the picture, and where the two differ.
bool WriteBox(TPaintBox& box, ITextRenderer& glyphs, const std::string& prefix) {
    const std::vector<raster::TPixel> with = PaintOf(box);
    std::vector<raster::TPixel> without;
    {
        TNoGlyphs none(glyphs);
        TServices services = Services();
        services.TextRenderer = &none;
        const TServicesOverride noText(services);
        without = PaintOf(box);
    }
    std::vector<unsigned char> rgba;
    std::vector<unsigned char> mask;
    for (std::size_t i = 0; i < with.size(); ++i) {
        const raster::TPixel p = with[i];
        rgba.insert(rgba.end(),
                    {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                     static_cast<unsigned char>(p), 0xFF});
        mask.push_back(p != without[i] ? 1 : 0);
    }
    return Write(prefix + ".rgba", rgba.data(), rgba.size()) &&
           Write(prefix + ".mask", mask.data(), mask.size());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fputs("usage: velometra_web_reference DPI FONT_DPI GAUGE_VALUE TANK_LEVEL PREFIX\n",
                   stderr);
        return 2;
    }
    const int dpi = std::atoi(argv[1]);
    const int fontDpi = std::atoi(argv[2]);
    const int value = std::atoi(argv[3]);
    const int level = std::atoi(argv[4]);
    const std::string prefix = argv[5];
    TPlatform platform("Velometra");
    // Scripted timers and report: nothing ticks while the pictures are taken.
    testing_support::TRecordingTimers timers;
    testing_support::TRecordingReport report;
    const TServicesOverride doubles(testing_support::WithTimersAndReport(timers, report));
    TApplication application("Velometra");
    Screen->SetFontPixelsPerInch(fontDpi);
    Screen->NewWindowPixelsPerInch = dpi;
    application.CreateForm(Form1);
    Form1->SetCurrentValue(value);
    TForm1Access::SetTankLevel(*Form1, level);
    ITextRenderer& glyphs = *Services().TextRenderer;
    if (!WriteBox(*Form1->PaintBox1, glyphs, prefix + "-gauge") ||
        !WriteBox(*Form1->PaintBox2, glyphs, prefix + "-tank"))
        return 1;
    std::printf("{\"gauge\": [%d, %d, %d, %d], \"tank\": [%d, %d, %d, %d]}\n",
                Form1->PaintBox1->Left(), Form1->PaintBox1->Top(), Form1->PaintBox1->Width(),
                Form1->PaintBox1->Height(), Form1->PaintBox2->Left(), Form1->PaintBox2->Top(),
                Form1->PaintBox2->Width(), Form1->PaintBox2->Height());
    return report.Shown.empty() ? 0 : 1;
}

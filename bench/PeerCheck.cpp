// The paint benchmarks' peer draws the program's pictures: each instrument drawn by
// bench/Peer.cpp is compared pixel by pixel with the program's own paint of it, at the DPIs
// the benchmarks use, so that a figure never compares two different drawings.
#include "BenchForm.h"
#include "Peer.h"
#include "Unit1.h"
#include "platform/Platform.h"
#include "platform/SysUtils.h"

#include "platform/WholePaint.h"
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

using namespace vcl;

namespace {

enum class TInstrument { Dial, Tank };

struct TCase {
    TInstrument Instrument;
    int Dpi;
    int State; // the dial's value or the tank's level
};

std::string Name(const testing::TestParamInfo<TCase>& info) {
    return std::string(info.param.Instrument == TInstrument::Dial ? "Dial" : "Tank") +
           std::to_string(info.param.Dpi) + "dpi_" + std::to_string(info.param.State);
}

// How far apart two rasterisers may set the pixels of one slanted edge. Every scaled offset of the
// drawings moves something by more at 144 DPI (the shortest, 5 pixels at 96 DPI, by 3).
constexpr int kNear = 2;

// How two pictures of one size differ.
struct TDifference {
    // Pixels of lines, outline, needle or fill where the other picture has the same colour
    // within kNear pixels: the two rasterisers disagree on which pixel of an edge to set.
    int Near = 0;
    // Pixels of those whose colour the other picture has nowhere within kNear pixels:
    // something drawn at another place or size.
    int Far = 0;
    // Differing pixels where either picture holds a blend, which only glyph edges have.
    int Text = 0;
    std::string FirstFar; // where, for the failure message
};

bool Pure(std::uint32_t rgb) {
    return rgb == 0xFFFFFF || rgb == 0x000000 || rgb == 0xFF0000 || rgb == 0x0000FF;
}

// An RGB picture read either from the program's surface or from the peer's image.
class TPicture {
  public:
    explicit TPicture(const raster::TPixelBuffer& b)
        : FWidth(b.Width), FHeight(b.Height), FAt([b](int x, int y) {
              return b.Pixels[static_cast<std::ptrdiff_t>(y) * b.Stride + x] & 0xFFFFFFu;
          }) {}
    explicit TPicture(const QImage& image)
        : FWidth(image.width()), FHeight(image.height()),
          FAt([&image](int x, int y) { return image.pixel(x, y) & 0xFFFFFFu; }) {}
    std::uint32_t At(int x, int y) const { return FAt(x, y); }
    // Whether the colour is within kNear pixels of (x, y), across or along.
    bool HasNear(int x, int y, std::uint32_t rgb) const {
        for (int v = std::max(y - kNear, 0); v <= std::min(y + kNear, FHeight - 1); ++v)
            for (int u = std::max(x - kNear, 0); u <= std::min(x + kNear, FWidth - 1); ++u)
                if (At(u, v) == rgb)
                    return true;
        return false;
    }

  private:
    int FWidth, FHeight;
    std::function<std::uint32_t(int, int)> FAt;
};

TDifference Compare(const TPicture& ours, const TPicture& peer, int width, int height) {
    TDifference d;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t a = ours.At(x, y);
            const std::uint32_t b = peer.At(x, y);
            if (a == b)
                continue;
            if (!Pure(a) || !Pure(b)) {
                ++d.Text;
            } else if (peer.HasNear(x, y, a) && ours.HasNear(x, y, b)) {
                ++d.Near;
            } else if (++d.Far <= 5) {
                char line[64];
                std::snprintf(line, sizeof line, " (%d,%d) %06X/%06X", x, y, a, b);
                d.FirstFar += line;
            }
        }
    }
    return d;
}

// The program's window at one DPI, as a monitor of that density opens it.
class PeerPictureTest : public testing::TestWithParam<TCase> {
  protected:
    void SetUp() override {
        Screen->SetFontPixelsPerInch(GetParam().Dpi);
        Form1->ScaleForPPI(GetParam().Dpi);
    }
    void TearDown() override {
        Form1->ScaleForPPI(96);
        Screen->SetFontPixelsPerInch(96);
        Form1->SetCurrentValue(0);
        TForm1Access::SetTankLevel(*Form1, 0);
    }
};

TEST_P(PeerPictureTest, PeerDrawsTheProgramsPicture) {
    const TCase c = GetParam();
    const bool dial = c.Instrument == TInstrument::Dial;
    TPaintBox& box = dial ? *Form1->PaintBox1 : *Form1->PaintBox2;
    // The paint box's size at this DPI is the layout's, scaled edge by edge.
    ASSERT_EQ(box.Width(), MulDiv(dial ? 201 : 387, c.Dpi, 96) - MulDiv(dial ? 8 : 6, c.Dpi, 96));
    ASSERT_EQ(box.Height(), MulDiv(261, c.Dpi, 96) - MulDiv(8, c.Dpi, 96));
    if (dial)
        Form1->SetCurrentValue(c.State);
    else
        TForm1Access::SetTankLevel(*Form1, c.State);
    const raster::TPixelBuffer& ours = vcl::PaintWhole(box);

    QImage peer(ours.Width, ours.Height, QImage::Format_RGB32);
    {
        QPainter painter(&peer);
        if (dial)
            PeerDrawGauge(painter, peer.size(), {0, 100, c.State}, c.Dpi);
        else
            PeerDrawTank(painter, peer.size(), c.State, c.Dpi);
    }
    const TDifference d = Compare(TPicture(ours), TPicture(peer), ours.Width, ours.Height);
    // Everything is drawn at the same place and size: a pixel lacks its colour nearby in the
    // other picture only at the needle's tip, where it narrows to one pixel and the program
    // sets a red pixel or two past QPainter's tip. (Drawn with the 96-DPI offsets at 144 DPI,
    // thousands of pixels lack it.) Both pictures' texts come from Qt's text engine in the
    // same font at the same origin, so every glyph pixel, blended edges included, is the
    // same; a text one pixel off would differ there. The tank's edges are all straight, so
    // its pictures are the same to the pixel; the dial's slanted lines, ellipse and needle
    // edges are set by two rasterisers (the program's and QPainter's aliased one) that
    // differ by a pixel or two along them: some hundreds of pixels, recorded here.
    EXPECT_LE(d.Far, dial ? 2 : 0) << "first pixels drawn elsewhere (ours/peer):" << d.FirstFar;
    EXPECT_EQ(d.Text, 0) << "pixels of text differ";
    if (!dial) {
        EXPECT_EQ(d.Near, 0) << "pixels of the tank's straight edges differ";
    }
    RecordProperty("RasterisedApart", d.Near);
    if (HasFailure()) {
        const std::string name = "peer-check-" + Name({c, 0});
        const QImage program(reinterpret_cast<const uchar*>(ours.Pixels), ours.Width, ours.Height,
                             ours.Stride * 4, QImage::Format_RGB32);
        program.save(QString::fromStdString(name + "-ours.png"));
        peer.save(QString::fromStdString(name + "-peer.png"));
        std::fprintf(stderr, "pictures left in %s-ours.png and -peer.png\n", name.c_str());
    }
}

INSTANTIATE_TEST_SUITE_P(
    AtEachDpi, PeerPictureTest,
    testing::Values(TCase{TInstrument::Dial, 96, 0}, TCase{TInstrument::Dial, 96, 37},
                    TCase{TInstrument::Dial, 144, 0}, TCase{TInstrument::Dial, 144, 37},
                    TCase{TInstrument::Dial, 144, 100}, TCase{TInstrument::Dial, 192, 62},
                    TCase{TInstrument::Tank, 96, 0}, TCase{TInstrument::Tank, 96, 400},
                    TCase{TInstrument::Tank, 144, 0}, TCase{TInstrument::Tank, 144, 555},
                    TCase{TInstrument::Tank, 144, 800}, TCase{TInstrument::Tank, 192, 213}),
    Name);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing::InitGoogleTest(&argc, argv);
    const TPlatform platform("Velometra");
    const bench::TQuietServices services;
    TApplication application("Velometra");
    application.CreateForm(Form1);
    return RUN_ALL_TESTS();
}

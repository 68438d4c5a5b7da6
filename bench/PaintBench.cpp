// The cost of one full paint of each instrument, beside the plain-QPainter peer.
#include "BenchForm.h"
#include "Peer.h"
#include "Unit1.h"
#include "platform/Platform.h"
#include "platform/SysUtils.h"

#include "platform/WholePaint.h"
#include <benchmark/benchmark.h>

#include <QImage>

#include <cstdlib>
#include <iostream>

using namespace vcl;

namespace {

// Dereferences Form1 unchecked, so it may be called only after main has created the form. The
// benchmark bodies meet this because they run from RunSpecifiedBenchmarks.
TForm1& Form() {
    return *Form1;
}

// Width and Height are final pixels at Dpi, not 96-DPI units to be scaled again.
struct TSize {
    int Width, Height;
    int Dpi = 96; // the program's drawing scales its offsets to it, and so does the peer's
};

// The window at the case's DPI for one benchmark, as a monitor of that density opens it.
class TDpiScope {
  public:
    // The form is one object shared by the benchmarks, so the density is a loan that the
    // destructor gives back.
    explicit TDpiScope(int dpi) {
        Screen->SetFontPixelsPerInch(dpi);
        Form().ScaleForPPI(dpi);
    }
    // Undoes the two steps in reverse order. It goes back to 96 rather than to the density found
    // on entry, so scopes must not be nested.
    ~TDpiScope() {
        Form().ScaleForPPI(96);
        Screen->SetFontPixelsPerInch(96);
    }
    TDpiScope(const TDpiScope&) = delete;
    TDpiScope& operator=(const TDpiScope&) = delete;
};

// The bounds are set after the scope has scaled the form, so the box has exactly the case's size.
// The needle stands at 37% of the range: 37 of 100, or 3700 of 10000.
void GaugeOurs(benchmark::State& state, TSize size, int max) {
    const TDpiScope dpi(size.Dpi);
    TForm1& form = Form();
    form.PaintBox1->SetBounds(0, 0, size.Width, size.Height);
    form.SetMaxValue(max);
    form.SetCurrentValue(max * 37 / 100);
    for (auto _ : state)
        benchmark::DoNotOptimize(vcl::PaintWhole(*form.PaintBox1).Pixels);
    // GaugeSweepingOurs sets no maximum of its own and steps through 0 to 100, so a range of 10000
    // must not be left behind.
    form.SetMaxValue(100);
}

// The image is allocated once, outside the timed loop, while opening and closing the painter is
// part of each timed paint.
void GaugePeer(benchmark::State& state, TSize size, int max) {
    QImage image(size.Width, size.Height, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&image);
        PeerDrawGauge(painter, image.size(), {0, max, max * 37 / 100}, size.Dpi);
        // Painting is finished before the pixels are handed to DoNotOptimize.
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

// As on screen: the value changes between paints, so its text is new to the text engine.
void GaugeSweepingOurs(benchmark::State& state) {
    TForm1& form = Form();
    form.PaintBox1->SetBounds(0, 0, 193, 253);
    std::int32_t value = 0;
    for (auto _ : state) {
        // Steps 0, 2, ... 100, then 102 % 101 = 1, 3, ... 99, and back to 0. All 101 values come
        // up before one repeats, and two paints in a row never show the same one.
        form.SetCurrentValue(value = (value + 2) % 101);
        benchmark::DoNotOptimize(vcl::PaintWhole(*form.PaintBox1).Pixels);
    }
}

void GaugeSweepingPeer(benchmark::State& state) {
    QImage image(193, 253, QImage::Format_RGB32);
    int value = 0;
    for (auto _ : state) {
        value = (value + 2) % 101;
        QPainter painter(&image);
        PeerDrawGauge(painter, image.size(), {0, 100, value}, 96);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

void TankFillingOurs(benchmark::State& state) {
    TForm1& form = Form();
    form.PaintBox2->SetBounds(0, 0, 381, 253);
    std::int32_t level = 0;
    for (auto _ : state) {
        // Runs 1, 2, ... 800 and then 0, so every level from empty to full is painted in turn.
        TForm1Access::SetTankLevel(form, level = (level + 1) % 801);
        benchmark::DoNotOptimize(vcl::PaintWhole(*form.PaintBox2).Pixels);
    }
    // TankOurs paints whatever level the form holds, and TankPeer draws level 0, so the form must
    // be left empty for the two to match.
    TForm1Access::SetTankLevel(form, 0);
}

void TankFillingPeer(benchmark::State& state) {
    QImage image(381, 253, QImage::Format_RGB32);
    int level = 0;
    for (auto _ : state) {
        level = (level + 1) % 801;
        QPainter painter(&image);
        PeerDrawTank(painter, image.size(), level, 96);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

void TankOurs(benchmark::State& state, TSize size) {
    const TDpiScope dpi(size.Dpi);
    TForm1& form = Form();
    form.PaintBox2->SetBounds(0, 0, size.Width, size.Height);
    for (auto _ : state)
        benchmark::DoNotOptimize(vcl::PaintWhole(*form.PaintBox2).Pixels);
}

void TankPeer(benchmark::State& state, TSize size) {
    QImage image(size.Width, size.Height, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&image);
        PeerDrawTank(painter, image.size(), 0, size.Dpi);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

// Each case is registered as a pair with equal arguments. The 144-DPI sizes are the 96-DPI boxes
// with both edges scaled and rounded: the dial's width is 302 - 12 = 290. The largest sizes are
// four times the 96-DPI box with the offsets left unscaled.
void Register() {
    const TSize gaugeSizes[] = {{193, 253}, {290, 380, 144}, {772, 1012}};
    for (const TSize s : gaugeSizes) {
        const std::string name =
            "Gauge/" + std::to_string(s.Width) + "x" + std::to_string(s.Height);
        benchmark::RegisterBenchmark((name + "/Ours").c_str(), GaugeOurs, s, 100);
        benchmark::RegisterBenchmark((name + "/Peer").c_str(), GaugePeer, s, 100);
    }
    // With one mark per unit, the peer draws 10001 marks and 1001 labels here, so the scale
    // outweighs the rest of the picture.
    benchmark::RegisterBenchmark("Gauge/193x253-range10000/Ours", GaugeOurs, TSize{193, 253},
                                 10000);
    benchmark::RegisterBenchmark("Gauge/193x253-range10000/Peer", GaugePeer, TSize{193, 253},
                                 10000);
    benchmark::RegisterBenchmark("Gauge/193x253-sweeping/Ours", GaugeSweepingOurs);
    benchmark::RegisterBenchmark("Gauge/193x253-sweeping/Peer", GaugeSweepingPeer);
    benchmark::RegisterBenchmark("Tank/381x253-filling/Ours", TankFillingOurs);
    benchmark::RegisterBenchmark("Tank/381x253-filling/Peer", TankFillingPeer);
    const TSize tankSizes[] = {{381, 253}, {572, 380, 144}, {1524, 1012}};
    for (const TSize s : tankSizes) {
        const std::string name = "Tank/" + std::to_string(s.Width) + "x" + std::to_string(s.Height);
        benchmark::RegisterBenchmark((name + "/Ours").c_str(), TankOurs, s);
        benchmark::RegisterBenchmark((name + "/Peer").c_str(), TankPeer, s);
    }
}

} // namespace

int main(int argc, char** argv) {
    // The final 0 keeps a value the caller has already set. Qt reads the variable as its
    // application starts, so this comes before the platform.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const TPlatform platform("Velometra");
    // Copies the services current at this point, so it follows the platform. The copy points at
    // timers and a report owned by this object, which is declared before the application and so
    // outlives it.
    const bench::TQuietServices services;
    TApplication application("Velometra");
    application.CreateForm(Form1);
    benchmark::Initialize(&argc, argv);
    Register();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

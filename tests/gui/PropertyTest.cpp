// Random inputs through the only doors the program has: the gauge's four properties, the
// surface's size, and click/tick sequences on the tank. Every outcome must be a drawing or
// one of the program's own errors with its exact message; the sanitizer build runs these too.
#include "Fixture.h"
#include "Pixels.h"

#include "platform/WholePaint.h"
#include <climits>
#include <cmath>
#include <cstdlib>
#include <random>

using namespace vcl;
using namespace testing_support;

namespace {

std::uint32_t Seed() {
    const char* configured = std::getenv("VELOMETRA_PROPERTY_SEED");
    return configured != nullptr ? static_cast<std::uint32_t>(std::strtoul(configured, nullptr, 10))
                                 : 20261215u;
}

// Values that stress the arithmetic: the 32-bit ends and their neighbours, small numbers,
// and anything at all.
std::int32_t Interesting(std::mt19937& rng) {
    static const std::int32_t edges[] = {INT_MIN, INT_MIN + 1, INT_MIN + 2, -1,     0, 1, 2, 99,
                                         100,     INT_MAX - 2, INT_MAX - 1, INT_MAX};
    switch (rng() % 3) {
    case 0:
        return edges[rng() % std::size(edges)];
    case 1:
        return static_cast<std::int32_t>(rng() % 2001) - 1000;
    default:
        return static_cast<std::int32_t>(rng());
    }
}

class PropertyTest : public TCreatedForm1Fixture {
  protected:
    std::mt19937 Rng{Seed()};
};

// What a paint of these fields must raise, worked out in 64 bits; empty when it draws.
String ExpectedGaugeError(std::int64_t min, std::int64_t max, std::int64_t value) {
    const std::int64_t valueSpan = value - min;
    const std::int64_t scaleSpan = max - min;
    if (valueSpan < INT_MIN || valueSpan > INT_MAX || scaleSpan < INT_MIN || scaleSpan > INT_MAX)
        return u"Integer overflow.";
    if (scaleSpan == 0)
        return valueSpan == 0 ? u"Invalid floating point operation."
                              : u"Floating point division by zero.";
    return u"";
}

TEST_F(PropertyTest, GaugePaintsDrawOrRaiseTheirOwnErrors) {
    int drawn = 0, failed = 0;
    for (int round = 0; round < 300; ++round) {
        std::int32_t min = Interesting(Rng), max = Interesting(Rng);
        // The scale draws one tick per integer, so a drawable range is kept to a size a paint
        // finishes in; wider ones are exercised through their overflow errors.
        const std::int64_t span = static_cast<std::int64_t>(max) - min;
        if (span > 20000 && span <= INT_MAX)
            max = static_cast<std::int32_t>(min + static_cast<std::int64_t>(Rng() % 20000));
        const std::int32_t value = Interesting(Rng);
        const int width = static_cast<int>(Rng() % 7 == 0 ? Rng() % 3 : Rng() % 500);
        const int height = static_cast<int>(Rng() % 7 == 0 ? Rng() % 3 : Rng() % 500);
        SCOPED_TRACE(::testing::Message()
                     << "round " << round << ": range " << min << ".." << max << ", value " << value
                     << ", surface " << width << "x" << height);
        Form->SetMinValue(min);
        Form->SetMaxValue(max);
        Form->SetCurrentValue(value);
        Form->PaintBox1->SetBounds(0, 0, width, height);
        Report.DismissAll();
        const std::size_t reports = Report.Shown.size();
        const raster::TPixelBuffer& surface = vcl::PaintWhole(*Form->PaintBox1);

        const String expected = ExpectedGaugeError(min, max, value);
        if (!expected.empty()) {
            ++failed;
            ASSERT_EQ(Report.Shown.size(), reports + 1);
            EXPECT_EQ(Report.Shown.back().Text, expected);
            // The paint stopped after the circle: nothing red was drawn.
            EXPECT_EQ(CountColor(surface, Px(clRed)), 0);
            continue;
        }
        ++drawn;
        ASSERT_EQ(Report.Shown.size(), reports) << Utf8(Report.Shown.back().Text);
        if (width == 0 || height == 0)
            continue;
        const int radius = std::min(width, height) / 2 - 20;
        // The needle's base straddles the centre; with a dial this large neither the scale
        // nor the read-out reaches it, so it stays red.
        if (radius >= 60) {
            EXPECT_EQ(PixelAt(surface, width / 2, height / 2), Px(clRed));
        }
        if (radius > 20 && max >= min) {
            EXPECT_GT(CountColor(surface, Px(clBlack)), 0) << "no scale drawn";
        }
    }
    // The generator must reach both outcomes, or the test proves little.
    EXPECT_GT(drawn, 50);
    EXPECT_GT(failed, 20);
}

TEST_F(PropertyTest, GaugeOnAreasAnywhereInTheCoordinateRange) {
    // DrawGauge on a small surface with the area anywhere: the far-off parts are clipped,
    // and only the program's own range and overflow errors may come out.
    std::vector<raster::TPixel> pixels(64 * 64);
    const raster::TPixelBuffer buffer{pixels.data(), 64, 64, 64};
    TCanvas canvas;
    TPaintRecord record;
    for (int round = 0; round < 400; ++round) {
        const TRect area =
            Rect(Interesting(Rng), Interesting(Rng), Interesting(Rng), Interesting(Rng));
        Form->SetMinValue(0);
        Form->SetMaxValue(static_cast<std::int32_t>(Rng() % 120));
        Form->SetCurrentValue(static_cast<std::int32_t>(Rng() % 130) - 10);
        canvas.BindRecord(record, buffer.Width, buffer.Height, Px(clBtnFace));
        canvas.Font.SetHeight(-12);
        try {
            Form->DrawGauge(canvas, area);
        } catch (const Exception& e) {
            const String& m = e.Message();
            EXPECT_TRUE(m == u"Integer overflow" || m == u"Range check error" ||
                        m == u"Floating point division by zero" ||
                        m == u"Invalid floating point operation")
                << Utf8(m) << " for area " << area.Left << "," << area.Top << "," << area.Right
                << "," << area.Bottom;
        }
        // What was recorded, up to the error if one came, is replayed as a paint box's paint
        // is: the parts far off are clipped there.
        canvas.Unbind();
        Replay(record, buffer);
    }
}

TEST_F(PropertyTest, SweepTicksFollowTheRuleOrOverflowWithTheWrappedValue) {
    Form->ButtonContagiri->Click();
    for (int round = 0; round < 200; ++round) {
        const std::int32_t min = Interesting(Rng), max = Interesting(Rng);
        std::int32_t value = Interesting(Rng);
        std::int32_t direction = Rng() % 2 == 0 ? 1 : -1;
        Form->SetMinValue(min);
        Form->SetMaxValue(max);
        Form->SetCurrentValue(value);
        TForm1Access::SetDirection(*Form, direction);
        for (int tick = 0; tick < 5; ++tick) {
            SCOPED_TRACE(::testing::Message() << "round " << round << " tick " << tick << ": "
                                              << min << ".." << max << " at " << value);
            Report.DismissAll();
            const std::size_t reports = Report.Shown.size();
            ASSERT_TRUE(Timers.Fire(*Form->Timer1));
            const std::int64_t next = static_cast<std::int64_t>(value) + 2 * direction;
            if (next < INT_MIN || next > INT_MAX) {
                value = static_cast<std::int32_t>(static_cast<std::uint32_t>(next));
                ASSERT_EQ(Report.Shown.size(), reports + 1);
                EXPECT_EQ(Report.Shown.back().Text, u"Integer overflow.");
            } else {
                value = static_cast<std::int32_t>(next);
                if (value >= max || value <= min)
                    direction = -direction;
                EXPECT_EQ(Report.Shown.size(), reports);
            }
            ASSERT_EQ(Form->CurrentValue(), value);
            ASSERT_EQ(Form->Direction(), direction);
        }
    }
}

TEST_F(PropertyTest, RandomTankSequencesStayInsideTheStateTable) {
    enum { Riempi, Chiudi, Svuota, Tick };
    for (int run = 0; run < 20; ++run) {
        // Long runs of one event reach both ends of the tank.
        for (int step = 0; step < 600; ++step) {
            const int event = Rng() % 10 < 7 ? Tick : static_cast<int>(Rng() % 3);
            const int repeat = event == Tick ? static_cast<int>(Rng() % 900) + 1 : 1;
            for (int i = 0; i < repeat; ++i) {
                switch (event) {
                case Riempi:
                    Form->Button2->Click();
                    break;
                case Chiudi:
                    Form->Button3->Click();
                    break;
                case Svuota:
                    Form->Button4->Click();
                    break;
                default:
                    if (!Timers.Fire(*Form->Timer2))
                        i = repeat; // a stopped timer delivers nothing
                    break;
                }
            }
            const bool open = Form->ValveOpen(), close = Form->ValveClose();
            const bool running = Timers.Running(*Form->Timer2);
            ASSERT_GE(Form->TankLevel(), 0);
            ASSERT_LE(Form->TankLevel(), 800);
            ASSERT_EQ(running, Form->Timer2->Enabled());
            // Filling with the timer stopped, and both valves at once, never happen.
            ASSERT_FALSE(open && close) << "run " << run << " step " << step;
            ASSERT_FALSE(open && !running) << "run " << run << " step " << step;
        }
        Form->Button3->Click();
        TForm1Access::SetTankLevel(*Form, 0);
    }
    EXPECT_TRUE(Report.Shown.empty());
}

} // namespace

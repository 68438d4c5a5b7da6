// Paints are recorded and compared before anything is rasterised: a paint that draws what the
// last one drew writes no pixel at all, a changed paint writes only around what changed, and
// a repaint the system asks for writes all it exposes. Pixels are marked in the picture the
// screen shows; a mark that survives a paint was not written by it.
#include "CountingRenderer.h"
#include "Fixture.h"
#include "OnScreen.h"
#include "Pixels.h"
#include "TestNames.h"
#include "platform/qt/QtWidgets.h"

#include <QWidget>

#include <functional>
#include <optional>

using namespace vcl;
using namespace testing_support;

namespace {

using testing_support::PrintTo;
using testing_support::TRowNames;

constexpr raster::TPixel kMark = 0xFF13579B;

class RecordedPaintTest : public TCountedPaintsFixture {
  protected:
    // Marks a pixel of box's picture on screen at (x, y); false where there is none.
    static bool Mark(const TPaintBox& box, int x, int y) {
        const raster::TPixelBuffer shown = box.Shown();
        if (shown.Pixels == nullptr)
            return false;
        shown.Pixels[static_cast<std::ptrdiff_t>(y) * shown.Stride + x] = kMark;
        return true;
    }
    static bool Marked(const TPaintBox& box, int x, int y) { return box.Shown().At(x, y) == kMark; }
};

struct TMarkCase {
    const char* Label;
    // What happens between marking and looking.
    std::function<void(TRecordingTimers&, TForm1&)> Act;
    // Whether the paint box's paint handler runs, and where a mark is written over.
    int TankPaints;
    bool CornerWritten; // the top-left corner, far from the reading and the fill
    bool FillWritten;   // a pixel in the tank, above the fill, on the row it rises to
};

class MarkTest : public RecordedPaintTest, public ::testing::WithParamInterface<TMarkCase> {};

TEST_P(MarkTest, APaintWritesOnlyWhereItsRecordChanged) {
    const TMarkCase& c = GetParam();
    Create(96);
    TPaintBox& tank = *Form->PaintBox2;
    // Five litres in, the valves closed: the tank's timer ticks on, and nothing moves.
    TForm1Access::SetTankLevel(*Form, 5);
    tank.Invalidate();
    Settle();
    // The row just above the fill's top, in the middle of the tank.
    const int x = tank.Width() / 2;
    int y = tank.Height() - 1;
    while (y > 0 && tank.Shown().At(x, y) != Px(clBlue))
        --y;
    while (y > 0 && tank.Shown().At(x, y) == Px(clBlue))
        --y;
    ASSERT_EQ(tank.Shown().At(x, y), Px(clWhite)) << "no fill found";
    ASSERT_TRUE(Mark(tank, 0, 0)) << "no picture to mark";
    ASSERT_TRUE(Mark(tank, x, y));
    const int before = Paints2;
    c.Act(Timers, *Form);
    Settle();
    EXPECT_EQ(Paints2 - before, c.TankPaints);
    EXPECT_EQ(!Marked(tank, 0, 0), c.CornerWritten) << "the corner";
    EXPECT_EQ(!Marked(tank, x, y), c.FillWritten) << "the row above the fill";
}

INSTANTIATE_TEST_SUITE_P(
    Paints, MarkTest,
    ::testing::Values(
        // The tick's paint draws what the last one drew.
        TMarkCase{"UnchangedTick",
                  [](TRecordingTimers& timers, TForm1& f) { ASSERT_TRUE(timers.Fire(*f.Timer2)); },
                  1, false, false},
        // RIEMPI, and ticks until the fill rises a row: that row and the reading are
        // written, the corner of the surface is not.
        TMarkCase{"RisingFill",
                  [](TRecordingTimers& timers, TForm1& f) {
                      f.Button2->Click();
                      for (int i = 0; i < 6; ++i)
                          ASSERT_TRUE(timers.Fire(*f.Timer2));
                  },
                  1, false, true},
        // The system asks for the whole window: every pixel it exposes is written.
        TMarkCase{"SystemRepaint",
                  [](TRecordingTimers&, TForm1& f) { vcl::qt::Widget(*f.Panel2)->repaint(); }, 1,
                  true, true}),
    TRowNames());

// A tick that repeats the last paint measures none of its texts again; once the text renderer
// is another, the next tick measures them all with the new one.
TEST_F(RecordedPaintTest, TextMeasuresAreKeptOnlyWhileTheRendererStays) {
    Create(96);
    ITextRenderer& running = *Services().TextRenderer;
    TCountingRenderer first(running), second(running);
    TServices services = Services();
    services.TextRenderer = &first;
    std::optional<TServicesOverride> installed(services);
    ASSERT_TRUE(Timers.Fire(*Form->Timer2));
    Settle();
    const int measured = first.Measures;
    EXPECT_GE(measured, 12) << "the first paint with this renderer measured too few texts";
    ASSERT_TRUE(Timers.Fire(*Form->Timer2));
    Settle();
    EXPECT_EQ(first.Measures, measured) << "an unchanged tick measured its texts again";

    services.TextRenderer = &second;
    installed.reset();
    installed.emplace(services);
    ASSERT_TRUE(Timers.Fire(*Form->Timer2));
    Settle();
    // The eleven labels and the reading, each measured and bounded.
    EXPECT_GE(second.Measures, 2 * 12) << "texts kept the old renderer's measures";
}

} // namespace

// The window's layout at the monitor's DPI: edges scaled, not sizes.
#include "Fixture.h"
#include "TestNames.h"
#include "platform/qt/QtWidgets.h"

#include <QCoreApplication>
#include <QWidget>

using namespace vcl;
using namespace testing_support;

namespace {

using testing_support::PrintTo;
using testing_support::TRowNames;

// Checks the form's layout against fixed numbers, on the controls and on the Qt widgets behind
// them. One test creates the form at several densities, another moves a single form through a
// series of densities, where each result is the next step's input. The other two cover the
// settings that do not depend on density and the controls' places while the window is resized.
// Positions are relative to the parent, so a paint box is placed within its panel and not within
// the window.
struct TBounds {
    const char16_t* Name;
    std::int32_t Left, Top, Width, Height;
};

// The expected layout of a form created at Dpi. Widths and heights are differences of rounded
// edges, so equal sizes can part: at 144 DPI Button2's edges 336 and 433 become 504 and 650, a
// width of 146, while Button3's 447 and 544 become 671 and 816, a width of 145. Both are 97 wide
// at 96 DPI.
struct TLayoutCase {
    const char* Label;
    int Dpi;
    std::int32_t ClientWidth, ClientHeight, FontHeight;
    std::vector<TBounds> Controls; // only the controls the case pins down
};

// Shared by the cases at 96 and at 72 DPI, which expect the same layout.
const std::vector<TBounds> kAt96 = {{u"Panel1", 8, 8, 213, 273},
                                    {u"PaintBox1", 8, 8, 193, 253},
                                    {u"ButtonContagiri", 16, 306, 117, 37},
                                    {u"Panel2", 246, 8, 423, 273},
                                    {u"PaintBox2", 6, 8, 381, 253},
                                    {u"Button2", 336, 287, 97, 37},
                                    {u"Button3", 447, 287, 97, 37},
                                    {u"Button4", 561, 287, 97, 37}};

// Serves both TEST_P and TEST_F. Only the TEST_P body has a parameter; GetParam must not be called
// from the others.
class LayoutTest : public TForm1Fixture, public ::testing::WithParamInterface<TLayoutCase> {};

TEST_P(LayoutTest, ClientAreaFontAndEveryControl) {
    const TLayoutCase& c = GetParam();
    TForm1& form = CreateForm(c.Dpi);
    EXPECT_EQ(form.ClientWidth(), c.ClientWidth);
    EXPECT_EQ(form.ClientHeight(), c.ClientHeight);
    EXPECT_EQ(form.Font().Height(), c.FontHeight);
    for (const TBounds& b : c.Controls) {
        // Null both when no component has the name and when the one found is no control, so the
        // assertion has to come before the first use.
        auto* control = dynamic_cast<TControl*>(form.FindComponent(b.Name));
        ASSERT_NE(control, nullptr) << Utf8(b.Name);
        EXPECT_EQ(control->BoundsRect(), Rect(b.Left, b.Top, b.Left + b.Width, b.Top + b.Height))
            << Utf8(b.Name);
        // Every control takes the window's font.
        EXPECT_EQ(control->Font().Height(), c.FontHeight) << Utf8(b.Name);
        // The widget follows the control.
        if (auto* win = dynamic_cast<TWinControl*>(control)) {
            // Asserted, not just expected, because the lines below reach for the widget.
            ASSERT_TRUE(win->HandleAllocated());
            EXPECT_EQ(vcl::qt::Widget(*win)->geometry(), QRect(b.Left, b.Top, b.Width, b.Height))
                << Utf8(b.Name);
            // Font heights are negative and Qt's pixel sizes positive: -18 at 144 DPI is 18
            // pixels.
            EXPECT_EQ(vcl::qt::Widget(*win)->font().pixelSize(), -c.FontHeight) << Utf8(b.Name);
        }
    }
    ASSERT_TRUE(form.HandleAllocated());
    // QWidget::size leaves out the window frame, so it can be compared with the client area.
    EXPECT_EQ(vcl::qt::Widget(form)->size(), QSize(c.ClientWidth, c.ClientHeight));
}

INSTANTIATE_TEST_SUITE_P(
    Dpi, LayoutTest,
    ::testing::Values(TLayoutCase{"At96", 96, 685, 356, -12, kAt96},
                      TLayoutCase{"At144",
                                  144,
                                  1028,
                                  534,
                                  -18,
                                  {{u"Panel1", 12, 12, 320, 410},
                                   {u"PaintBox1", 12, 12, 290, 380},
                                   {u"ButtonContagiri", 24, 459, 176, 56},
                                   {u"Panel2", 369, 12, 635, 410},
                                   {u"PaintBox2", 9, 12, 572, 380},
                                   {u"Button2", 504, 431, 146, 55},
                                   {u"Button3", 671, 431, 145, 55},
                                   {u"Button4", 842, 431, 145, 55}}},
                      TLayoutCase{"At120", 120, 856, 445, -15, {{u"Panel1", 10, 10, 266, 341}}},
                      TLayoutCase{"Below96KeepsThe96Layout", 72, 685, 356, -12, kAt96}),
    TRowNames());

// The window moved from monitor to monitor, each step from where the step before left it. An
// edge scales from the DPI it is at, rounded to the nearest pixel: from 120 to 144, Panel1's
// right and bottom edges 276 and 351 become 331.2 and 421.2, the client area 856 x 445 becomes
// 1027.2 x 534 (scaled from the 96 layout they would be 331.5, 421.5 and 1027.5, rounded up).
// Back at 96, 331 x 96 / 144 = 220.7, 421 x 96 / 144 = 280.7 and 1027 x 96 / 144 = 684.7 round
// to the 96 layout's 221, 281 and 685. A monitor below 96 changes nothing.
struct TRescaleStep {
    int Dpi;
    int PixelsPerInch; // the window's, after the step
    TRect Panel1;
    std::int32_t ClientWidth, ClientHeight, FontHeight;
};

TEST_F(LayoutTest, DpiChangeRescalesFromTheCurrentDpi) {
    TForm1& form = CreateForm(120);
    // The starting point of the steps below; their expected numbers hold only if these edges do.
    ASSERT_EQ(form.Panel1->BoundsRect(), Rect(10, 10, 276, 351));
    const TRescaleStep steps[] = {
        {144, 144, Rect(12, 12, 331, 421), 1027, 534, -18},
        {96, 96, Rect(8, 8, 221, 281), 685, 356, -12},
        {72, 96, Rect(8, 8, 221, 281), 685, 356, -12},
    };
    for (const TRescaleStep& step : steps) {
        SCOPED_TRACE(::testing::Message() << "to " << step.Dpi << " DPI");
        // The order of the steps matters, as rounding carries over. Panel1 arrives at 144 DPI with
        // edges 12 and 331, 319 wide, whereas a form created at 144 has it 320 wide.
        form.ScaleForPPI(step.Dpi);
        EXPECT_EQ(form.PixelsPerInch(), step.PixelsPerInch);
        EXPECT_EQ(form.Panel1->BoundsRect(), step.Panel1);
        EXPECT_EQ(form.ClientWidth(), step.ClientWidth);
        EXPECT_EQ(form.ClientHeight(), step.ClientHeight);
        EXPECT_EQ(form.Font().Height(), step.FontHeight);
        // PaintBox2 sits inside Panel2, so this shows the new font height reaching a control below
        // the window's direct children.
        EXPECT_EQ(form.PaintBox2->Font().Height(), step.FontHeight);
        const TRect& p = step.Panel1;
        // QRect takes a width and a height, not the right and bottom edges.
        EXPECT_EQ(vcl::qt::Widget(*form.Panel1)->geometry(),
                  QRect(p.Left, p.Top, p.Right - p.Left, p.Bottom - p.Top));
    }
}

TEST_F(LayoutTest, WindowSettings) {
    TForm1& form = CreateForm();
    EXPECT_EQ(form.Caption(),
              u"DIDATTICA PER LE SCUOLE a richiesta i sorgenti velometra@example.org");
    EXPECT_EQ(form.Color(), clBtnFace);
    EXPECT_EQ(form.Font().Name(), u"Segoe UI");
    EXPECT_EQ(form.Font().Color(), clWindowText);
    EXPECT_EQ(form.ButtonContagiri->Caption(), u"Start Simulazione");
    EXPECT_EQ(form.Button2->Caption(), u"RIEMPI");
    EXPECT_EQ(form.Button3->Caption(), u"CHIUDI");
    EXPECT_EQ(form.Button4->Caption(), u"SVUOTA");
    EXPECT_FALSE(form.Panel1->TabStop());
    EXPECT_FALSE(form.Panel2->TabStop());
    // The caption has to reach the native window too, not just the form's property.
    EXPECT_EQ(vcl::qt::Widget(form)->windowTitle().toStdU16String(), form.Caption());
    EXPECT_FALSE(vcl::qt::Widget(form)->windowIcon().isNull());
    EXPECT_EQ(form.PaintBox1->Parent(), form.Panel1);
    EXPECT_EQ(form.PaintBox2->Parent(), form.Panel2);
    EXPECT_EQ(form.ButtonContagiri->Parent(), &form);
}

TEST_F(LayoutTest, ResizingMovesAndStretchesNothing) {
    TForm1& form = CreateForm();
    form.Show();
    const auto geometries = [&form] {
        std::vector<QRect> result;
        for (TControl* c : form.Controls()) {
            // Controls without a widget of their own are skipped, as there is no geometry to read.
            if (auto* w = dynamic_cast<TWinControl*>(c))
                result.push_back(vcl::qt::Widget(*w)->geometry());
        }
        return result;
    };
    const std::vector<QRect> before = geometries();
    // The two panels and the four buttons; the paint boxes belong to the panels. The count also
    // keeps two empty lists from passing as equal.
    ASSERT_EQ(before.size(), 6u);
    // Larger, smaller than the layout, and maximised: the controls stay where they are.
    const std::function<void()> changes[] = {
        [&] { vcl::qt::Widget(form)->resize(1200, 900); },
        [&] { vcl::qt::Widget(form)->resize(300, 200); },
        [&] { vcl::qt::Widget(form)->showMaximized(); },
    };
    // The changes build on one another: the window is maximised from 300 x 200, not from its first
    // size.
    for (const auto& change : changes) {
        change();
        // Lets pending resize and window state events be handled first, so that a control moved in
        // response would be seen.
        QCoreApplication::processEvents();
        EXPECT_EQ(geometries(), before);
    }
    // Without this, a maximise request that had no effect would let the last comparison pass for
    // nothing.
    EXPECT_TRUE(vcl::qt::Widget(form)->isMaximized());
}

} // namespace

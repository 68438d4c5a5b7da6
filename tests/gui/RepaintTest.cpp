// A repaint the system asks for runs the paint handlers: what the handlers draw may have
// changed without a request (a property written while the sweep is stopped, the desktop's
// colours), and the window shows it once the system exposes it or changes its colours.
#include "Fixture.h"
#include "OnScreen.h"
#include "Pixels.h"

#include <QCoreApplication>
#include <QEvent>
#include <QExposeEvent>
#include <QPalette>
#include <QRegion>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <memory>
#include <optional>
#include <string>

using namespace vcl;
using namespace testing_support;

namespace {

class RepaintFixture : public TCountedPaintsFixture {
  protected:
    QWidget* Window() const { return vcl::qt::Widget(*Form); }
    // The panel's face, just inside its bevel, as the window system shows it.
    QRgb PanelFace(const TPanel& panel) const {
        QWidget* widget = vcl::qt::Widget(panel);
        const QPoint at = widget->mapTo(Window(), QPoint(2, 2));
        return Window()->grab(QRect(at, QSize(1, 1))).toImage().pixel(0, 0) | 0xFF000000u;
    }
};

struct TExposeWay {
    const char* Label;
    std::function<void(QWidget*)> Expose;
};

class ExposeRunsPaintTest : public RepaintFixture,
                            public ::testing::WithParamInterface<TExposeWay> {};

TEST_P(ExposeRunsPaintTest, APropertyWrittenWhileStoppedShowsAfterTheExposeAndNotBefore) {
    Create(96);
    const QImage before = OnScreen(*Form->PaintBox1);
    const int paints = Paints1;
    Form->SetCurrentValue(70);
    Settle();
    EXPECT_EQ(OnScreen(*Form->PaintBox1), before) << "the value showed without a repaint";
    EXPECT_EQ(Paints1, paints);
    GetParam().Expose(Window());
    Settle();
    EXPECT_GT(Paints1, paints) << "the expose did not run the paint handler";
    EXPECT_NE(OnScreen(*Form->PaintBox1), before) << "the new value is not on screen";
    ExpectOnScreenIsFreshPaint(*Form->PaintBox1);
    ExpectOnScreenIsFreshPaint(*Form->PaintBox2);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ExposeRunsPaintTest,
    ::testing::Values(
        // What the window system sends when a window on top of this one goes away.
        TExposeWay{"Uncovered",
                   [](QWidget* w) {
                       QExposeEvent expose(QRegion(0, 0, w->width(), w->height()));
                       QCoreApplication::sendEvent(w->windowHandle(), &expose);
                   }},
        TExposeWay{"HiddenAndShown",
                   [](QWidget* w) {
                       w->hide();
                       Settle();
                       w->show();
                   }}),
    [](const auto& row) { return std::string(row.param.Label); });

// A palette change while the sweep is stopped: the labels take the colour the legibility rule
// gives under the new palette, with no tick; the panels take the new face.
struct TPaletteCase {
    const char* Label;
    std::function<QPalette()> Palette;
    // The colour the dial's labels take under it; nullopt: black, as before the change.
    std::optional<TColor> LabelInk;
    bool DarkFace;
};

class PaletteChangeTest : public RepaintFixture,
                          public ::testing::WithParamInterface<TPaletteCase> {};

TEST_P(PaletteChangeTest, RepaintsTheLabelsInTheNewColourWithoutATick) {
    Create(96);
    TPaintBox& dial = *Form->PaintBox1;
    const QImage before = OnScreen(dial);
    const int paints = Paints1;
    const TSwappedPalette swapped(GetParam().Palette());
    Settle();
    EXPECT_GT(Paints1, paints) << "the palette change did not run the paint handler";
    const QImage after = OnScreen(dial);
    ExpectOnScreenIsFreshPaint(dial);
    ExpectOnScreenIsFreshPaint(*Form->PaintBox2);
    if (const auto ink = GetParam().LabelInk) {
        const QRgb inked = QColorOf(*ink).rgb();
        int count = 0;
        for (int y = 0; y < after.height(); ++y)
            for (int x = 0; x < after.width(); ++x)
                count += (after.pixel(x, y) | 0xFF000000u) == inked ? 1 : 0;
        EXPECT_GT(count, 0) << "no label pixel in the window's text colour";
    } else {
        // An illegible window-text colour leaves the dial exactly as it was: black labels.
        EXPECT_EQ(after, before);
    }
    const QColor face(PanelFace(*Form->Panel1));
    EXPECT_EQ(face.lightness() < 96, GetParam().DarkFace) << face.name().toStdString();
}

QPalette Dark() {
    // Built from a dark button colour, the rest follows: light window text, dark window.
    return QPalette(QColor(0x35, 0x35, 0x35));
}

INSTANTIATE_TEST_SUITE_P(
    Palettes, PaletteChangeTest,
    ::testing::Values(TPaletteCase{"Dark", Dark, std::nullopt, true},
                      TPaletteCase{"LegibleDarkBlueText", [] { return WithWindowText(0x8B0000); },
                                   TColor{0x8B0000}, false},
                      TPaletteCase{"IllegibleWhiteText", [] { return WithWindowText(clWhite); },
                                   std::nullopt, false}),
    [](const auto& row) { return std::string(row.param.Label); });

} // namespace

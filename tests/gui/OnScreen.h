// What the window system shows of a paint box, read back from the window in tests.
#pragma once

#include "Fixture.h"
#include "platform/Controls.h"
#include "platform/Platform.h"
#include "platform/qt/QtWidgets.h"

#include "platform/WholePaint.h"
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

namespace testing_support {

// Serves every event the toolkit has queued, paints included.
inline void Settle() {
    for (int i = 0; i < 5; ++i)
        vcl::TPlatform::ProcessEvents(10);
}

// The paint box's pixels as the window system has them now.
inline QImage OnScreen(const vcl::TPaintBox& box) {
    QWidget* panel = vcl::qt::Widget(*box.Parent());
    const QPoint at = panel->mapTo(panel->window(), QPoint(box.Left(), box.Top()));
    return QGuiApplication::primaryScreen()
        ->grabWindow(panel->window()->winId(), at.x(), at.y(), box.Width(), box.Height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The screen shows exactly the picture a fresh paint of box draws.
inline void ExpectOnScreenIsFreshPaint(vcl::TPaintBox& box) {
    const QImage screen = OnScreen(box);
    const raster::TPixelBuffer& fresh = vcl::PaintWhole(box);
    ASSERT_EQ(screen.width(), fresh.Width);
    ASSERT_EQ(screen.height(), fresh.Height);
    int wrong = 0;
    for (int y = 0; y < fresh.Height; ++y)
        for (int x = 0; x < fresh.Width; ++x)
            wrong += (screen.pixel(x, y) | 0xFF000000u) != fresh.At(x, y) ? 1 : 0;
    EXPECT_EQ(wrong, 0) << "pixels on screen that differ from a fresh paint";
}

// The main window shown, its paint handlers counted while they still do the drawing.
class TCountedPaintsFixture : public TForm1Fixture {
  protected:
    TForm1* Form = nullptr;
    int Paints1 = 0;
    int Paints2 = 0;

    void Create(int dpi) {
        Form = &CreateForm(dpi);
        Form->PaintBox1->SetOnPaint([this, inner = Form->PaintBox1->OnPaint()](vcl::TObject* s) {
            ++Paints1;
            inner(s);
        });
        Form->PaintBox2->SetOnPaint([this, inner = Form->PaintBox2->OnPaint()](vcl::TObject* s) {
            ++Paints2;
            inner(s);
        });
        Form->Show();
        Settle();
        ASSERT_FALSE(Form->PaintBox1->NeedsPaint());
        ASSERT_FALSE(Form->PaintBox2->NeedsPaint());
    }
};

} // namespace testing_support

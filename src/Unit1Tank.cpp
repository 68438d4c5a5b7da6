// The tank: its level, the three valve buttons and its drawing.
#include "Unit1.h"

#include "platform/SysUtils.h"

using namespace vcl;

// One litre per tick in the direction the valves choose, within 0..800. The surface is
// repainted on every tick, also when nothing moved, so it always shows the current level.
void TForm1::Timer2Timer(TObject* /*Sender*/) {
    if (FValveOpen) {
        if (FTankLevel < 800)
            FTankLevel = CheckedAdd(FTankLevel, 1);
    } else if (FValveClose) {
        if (FTankLevel > 0)
            FTankLevel = CheckedSub(FTankLevel, 1);
        else
            Timer2->SetEnabled(false); // drained dry: nothing left to do until a button
    }
    PaintBox2->Invalidate();
}

// "RIEMPI": a running timer is left alone, so the next tick keeps its schedule.
void TForm1::Button2Click(TObject* /*Sender*/) {
    FValveOpen = true;
    FValveClose = false;
    if (!Timer2->Enabled())
        Timer2->SetEnabled(true);
}

// "CHIUDI": stops the ticks; FValveClose is left as it was, both restarting buttons set it.
void TForm1::Button3Click(TObject* /*Sender*/) {
    FValveOpen = false;
    Timer2->SetEnabled(false);
}

// "SVUOTA": assigning true to a running timer changes nothing, so its period is not restarted.
void TForm1::Button4Click(TObject* /*Sender*/) {
    FValveClose = true;
    FValveOpen = false;
    Timer2->SetEnabled(true);
}

void TForm1::PaintBox2Paint(TObject* /*Sender*/) {
    if (PaintBox2->Width() <= 0 || PaintBox2->Height() <= 0)
        return;
    TCanvas& canvas = PaintBox2->Canvas;

    canvas.Brush.SetColor(clWhite);
    canvas.FillRect(PaintBox2->ClientRect());

    // Fixed pixel margins: only the surface follows the monitor's density.
    const TRect TankRect =
        Rect(50, 20, CheckedSub(PaintBox2->Width(), 50), CheckedSub(PaintBox2->Height(), 20));

    canvas.Pen.SetColor(clBlack);
    canvas.Brush.SetStyle(bsClear);
    canvas.Rectangle(TankRect);

    // The paint corrects a level that was stored out of range.
    if (FTankLevel < 0)
        FTankLevel = 0;
    else if (FTankLevel > 800)
        FTankLevel = 800;

    // Multiplied before dividing, so the fill top meets tick i exactly at 80 * i litres.
    const std::int32_t FillHeight =
        RangeChecked(Round(static_cast<double>(CheckedMul(TankRect.Height(), FTankLevel)) / 800.0));
    const TRect FillRect = Rect(TankRect.Left, CheckedSub(TankRect.Bottom, FillHeight),
                                TankRect.Right, TankRect.Bottom);
    canvas.Brush.SetColor(clBlue);
    canvas.FillRect(FillRect);

    canvas.Pen.SetColor(clBlack);
    canvas.Font.SetColor(clBlack);
    canvas.Font.SetSize(10);
    canvas.Brush.SetStyle(bsClear);
    for (std::int32_t i = 0; i <= 10; ++i) {
        const std::int32_t TickY = RangeChecked(CheckedSub64(
            TankRect.Bottom, Round(static_cast<double>(CheckedMul(i, TankRect.Height())) / 10.0)));
        canvas.MoveTo(CheckedAdd(TankRect.Right, 5), TickY);
        canvas.LineTo(CheckedAdd(TankRect.Right, 15), TickY);
        const String TickLabel = IntToStr(CheckedMul(i, 80)) + u" L";
        canvas.TextOut(CheckedAdd(TankRect.Right, 20), CheckedSub(TickY, 7), TickLabel);
    }

    canvas.Font.SetColor(clBlack);
    canvas.Font.SetSize(12);
    canvas.TextOut(TankRect.Left, CheckedSub(TankRect.Top, 20),
                   u"Livello del serbatoio: " + IntToStr(FTankLevel) + u" L");
}

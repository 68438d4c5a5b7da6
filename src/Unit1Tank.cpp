// The tank: its level, the three valve buttons, its drawing and what it tells a screen reader.
#include "Unit1.h"

#include "platform/SysUtils.h"

#include <array>

using namespace vcl;

namespace {

constexpr std::int32_t ScaleDivisions = 10;
constexpr std::int32_t LitresPerDivision = TForm1::TankCapacity / ScaleDivisions;

// Distances in pixels at 96 DPI; they grow with the window's density as the fonts do.
constexpr std::int32_t SideMargin = 50;  // left and right of the tank
constexpr std::int32_t EndMargin = 20;   // above and below it
constexpr std::int32_t TickStart = 5;    // from the tank's right edge
constexpr std::int32_t TickEnd = 15;     // end of the tick line, not drawn
constexpr std::int32_t LabelStart = 20;  // from the tank's right edge
constexpr std::int32_t LabelRise = 7;    // label top above its tick
constexpr std::int32_t ReadoutRise = 20; // read-out top above the tank

// A quantity as the scale and the read-out write it: "400 L".
String Litres(std::int32_t litres) {
    return IntToStr(litres) + u" L";
}

// The scale's labels, from the bottom up: the same on every paint, so written once.
const std::array<String, ScaleDivisions + 1>& ScaleLabels() {
    static const std::array<String, ScaleDivisions + 1> Labels = [] {
        std::array<String, ScaleDivisions + 1> Written;
        for (std::size_t i = 0; i < Written.size(); ++i)
            Written[i] = Litres(static_cast<std::int32_t>(i) * LitresPerDivision);
        return Written;
    }();
    return Labels;
}

} // namespace

// One litre per tick in the direction the valves choose, within 0..TankCapacity. The surface is
// repainted on every tick, also when nothing moved, so it always shows the current level.
void TForm1::Timer2Timer(TObject* /*Sender*/) {
    if (FValveOpen) {
        if (FTankLevel < TankCapacity)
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

TTankGeometry TForm1::TankGeometry(const TRect& Area) const {
    const TRect TankRect = CheckedInset(Area, Scaled(SideMargin), Scaled(EndMargin));
    return TTankGeometry{TankRect,
                         CheckedAdd(TankRect.Right, Scaled(TickStart)),
                         CheckedAdd(TankRect.Right, Scaled(TickEnd)),
                         CheckedAdd(TankRect.Right, Scaled(LabelStart)),
                         Scaled(LabelRise),
                         {TankRect.Left, CheckedSub(TankRect.Top, Scaled(ReadoutRise))}};
}

namespace {

// The black outline; the brush is left clear.
void DrawOutline(TCanvas& Canvas, const TRect& TankRect) {
    Canvas.Pen.SetColor(clBlack);
    Canvas.Brush.SetStyle(bsClear);
    Canvas.Rectangle(TankRect);
}

// The blue fill from the bottom up to the level; the brush is left solid blue.
void DrawFill(TCanvas& Canvas, const TRect& TankRect, std::int32_t Level) {
    // Multiplied before dividing and rounded as the ticks are, so the fill top meets tick i
    // exactly at 80 * i litres.
    const std::int32_t FillHeight = RoundedOffset(
        0, static_cast<double>(CheckedMul(TankRect.Height(), Level)) / TForm1::TankCapacity);
    const TRect FillRect = Rect(TankRect.Left, CheckedSub(TankRect.Bottom, FillHeight),
                                TankRect.Right, TankRect.Bottom);
    Canvas.Brush.SetColor(clBlue);
    Canvas.FillRect(FillRect);
}

// The litre scale right of the tank, one tick and label per division from the bottom up.
void DrawLitreScale(TCanvas& Canvas, const TTankGeometry& Tank) {
    Canvas.Pen.SetColor(clBlack);
    Canvas.Font.SetColor(clBlack);
    Canvas.Font.SetSize(10);
    Canvas.Brush.SetStyle(bsClear);
    const TRect& TankRect = Tank.TankRect;
    for (std::int32_t i = 0; i <= ScaleDivisions; ++i) {
        const std::int32_t TickY =
            RoundedOffset(TankRect.Bottom, -(static_cast<double>(CheckedMul(i, TankRect.Height())) /
                                             ScaleDivisions));
        Canvas.MoveTo(Tank.TickX1, TickY);
        Canvas.LineTo(Tank.TickX2, TickY);
        Canvas.TextOut(Tank.LabelX, CheckedSub(TickY, Tank.LabelUp),
                       ScaleLabels()[static_cast<std::size_t>(i)]);
    }
}

} // namespace

void TForm1::PaintBox2Paint(TObject* /*Sender*/) {
    if (PaintBox2->Width() <= 0 || PaintBox2->Height() <= 0)
        return;
    TCanvas& Canvas = PaintBox2->Canvas;

    Canvas.Brush.SetColor(clWhite);
    Canvas.FillRect(PaintBox2->ClientRect());

    const TTankGeometry Tank = TankGeometry(PaintBox2->ClientRect());
    DrawOutline(Canvas, Tank.TankRect);

    // The paint corrects a level that was stored out of range.
    if (FTankLevel < 0)
        FTankLevel = 0;
    else if (FTankLevel > TankCapacity)
        FTankLevel = TankCapacity;

    DrawFill(Canvas, Tank.TankRect, FTankLevel);
    DrawLitreScale(Canvas, Tank);

    Canvas.Font.SetColor(clBlack);
    Canvas.Font.SetSize(12);
    Canvas.TextOut(Tank.Readout.X, Tank.Readout.Y, TankReading());
}

String TForm1::TankReading() const {
    return u"Livello del serbatoio: " + Litres(FTankLevel);
}

TAccessibleState TForm1::TankAccessibleState() const {
    const String State = !Timer2->Enabled() ? u"fermo"
                         : FValveOpen       ? u"in riempimento"
                         : FValveClose      ? u"in svuotamento"
                                            : u"fermo";
    // Named for what it is, not for its reading: the name stays put while the level changes,
    // and a screen reader does not speak the level twice.
    return TAccessibleState{TAccessibleRole::Level,
                            u"Livello del serbatoio",
                            State,
                            Litres(FTankLevel),
                            static_cast<double>(FTankLevel),
                            0.0,
                            static_cast<double>(TankCapacity)};
}

#include "Unit1.h"

#include "platform/SysUtils.h"

using namespace vcl;

TForm1* Form1 = nullptr;

TForm1::TForm1(TComponent* owner) : TForm(owner) {
    ReadLayout(Form1Layout());
    // What a screen reader hears of the two instruments; it only reads the fields.
    PaintBox1->SetAccessibleProvider([this] { return GaugeAccessibleState(); });
    PaintBox2->SetAccessibleProvider([this] { return TankAccessibleState(); });
}

std::int32_t TForm1::Scaled(std::int32_t Pixels) const {
    // The layout never scales below its design density, and neither do the drawings.
    const std::int32_t Ppi = PixelsPerInch();
    return Ppi > DesignPixelsPerInch ? MulDiv(Pixels, Ppi, DesignPixelsPerInch) : Pixels;
}

std::int32_t RoundedOffset(std::int32_t Origin, double Offset, std::int32_t Extent) {
    return RangeChecked(CheckedSub64(CheckedAdd64(Origin, Round(Offset)), Extent / 2));
}

void TForm1::FormCreate(TObject* /*Sender*/) {
    FMinValue = 0;
    FMaxValue = 100;
    FCurrentValue = 0;
    FTitle = u"Simulazione Contagiri";
    FDirection = 1;
    FValveOpen = false;
    FValveClose = false;
    FTankLevel = 0;
    Timer1->SetInterval(50);
    Timer1->SetEnabled(false);
    Panel1->Invalidate();
    Panel2->Invalidate();
}

// One sweep step: two units in the current direction, turning at either end of the scale.
void TForm1::Timer1Timer(TObject* /*Sender*/) {
    // On overflow the wrapped sum is stored before the error is raised.
    StoreCheckedAdd(FCurrentValue, FCurrentValue, CheckedMul(FDirection, 2));
    if (FCurrentValue >= FMaxValue || FCurrentValue <= FMinValue)
        FDirection = CheckedNeg(FDirection);
    Panel1->Invalidate();
}

void TForm1::ButtonContagiriClick(TObject* /*Sender*/) {
    Timer1->SetEnabled(!Timer1->Enabled());
    // Read back, so the caption follows the timer even if arming it failed half-way.
    ButtonContagiri->SetCaption(Timer1->Enabled() ? u"Stop Simulazione" : u"Start Simulazione");
}

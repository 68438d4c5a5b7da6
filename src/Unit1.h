// The main window: a dial gauge on the left, a tank on the right.
#pragma once

#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/Timers.h"

#include <cstdint>
#include <vector>

// Where the dial lies in an area, in device pixels at the window's density.
struct TGaugeGeometry {
    vcl::TPoint Center;
    std::int32_t Radius = 0;
    std::int32_t LongTickLength = 0; // on every multiple of ten
    std::int32_t ShortTickLength = 0;
    std::int32_t LabelRadius = 0; // from the centre to a label's centre
    std::int32_t ReadoutRise = 0; // read-out top above the circle's bottom
    std::int32_t TitleRise = 0;   // title top above the circle's top
};

// Where the tank's parts lie in its paint box, at the window's density.
struct TTankGeometry {
    vcl::TRect TankRect;
    std::int32_t TickX1 = 0;  // a scale tick's first pixel, right of the tank
    std::int32_t TickX2 = 0;  // the tick's end, not drawn
    std::int32_t LabelX = 0;  // the left edge of the scale's labels
    std::int32_t LabelUp = 0; // a label's top above its tick
    vcl::TPoint Readout;      // the read-out's top-left corner
};

// Which way each value's tick points from the centre, kept from one paint to the next: it
// changes only with the scale's ends, and working it out is most of drawing the scale.
struct TScaleDirections {
    struct TDirection {
        double Cos = 0.0;
        double Sin = 0.0;
    };
    std::vector<TDirection> Values; // from First to Last, while Valid
    std::int32_t First = 0;
    std::int32_t Last = 0;
    bool Valid = false;
};

// The needle's tip and the two corners of its base, which lies across the centre.
struct TNeedleCorners {
    vcl::TPoint Tip, Base1, Base2;
};

class TForm1 : public vcl::TForm {
  public:
    // Components, created from the layout with the window and destroyed with it.
    vcl::TPanel* Panel1 = nullptr;
    vcl::TTimer* Timer1 = nullptr;
    vcl::TPaintBox* PaintBox1 = nullptr;
    vcl::TButton* ButtonContagiri = nullptr;
    vcl::TPanel* Panel2 = nullptr;
    vcl::TPaintBox* PaintBox2 = nullptr;
    vcl::TButton* Button2 = nullptr;
    vcl::TButton* Button3 = nullptr;
    vcl::TButton* Button4 = nullptr;
    vcl::TTimer* Timer2 = nullptr;

    // The tank holds this many litres; its scale and fill are shares of it.
    static constexpr std::int32_t TankCapacity = 800;

    explicit TForm1(vcl::TComponent* owner);

    // Event handlers, bound by the layout.
    void FormCreate(vcl::TObject* Sender);
    void PaintBox1Paint(vcl::TObject* Sender);
    void ButtonContagiriClick(vcl::TObject* Sender);
    void Timer1Timer(vcl::TObject* Sender);
    void PaintBox2Paint(vcl::TObject* Sender);
    void Button2Click(vcl::TObject* Sender);
    void Button3Click(vcl::TObject* Sender);
    void Button4Click(vcl::TObject* Sender);
    void Timer2Timer(vcl::TObject* Sender);

    // Draws the whole dial into Area of Canvas from the gauge fields.
    void DrawGauge(vcl::TCanvas& Canvas, const vcl::TRect& Area);
    // The dial's geometry for ARect; it depends on no field, only on the window's density.
    TGaugeGeometry GaugeGeometry(const vcl::TRect& ARect) const;
    // The tank in the paint box's client area.
    TTankGeometry TankGeometry(const vcl::TRect& Area) const;
    // The needle at the current value; fails as the drawing does when the scale has no span.
    TNeedleCorners NeedleCorners(const TGaugeGeometry& Dial) const;

    // The gauge's scale, value and title; writing one neither checks it nor repaints.
    std::int32_t MinValue() const { return FMinValue; }
    void SetMinValue(std::int32_t value) { FMinValue = value; }
    std::int32_t MaxValue() const { return FMaxValue; }
    void SetMaxValue(std::int32_t value) { FMaxValue = value; }
    std::int32_t CurrentValue() const { return FCurrentValue; }
    void SetCurrentValue(std::int32_t value) { FCurrentValue = value; }
    const vcl::String& Title() const { return FTitle; }
    void SetTitle(const vcl::String& value) { FTitle = value; }

    // Read-only views of the private state, for the instruments' observers and tests.
    std::int32_t Direction() const { return FDirection; }
    std::int32_t TankLevel() const { return FTankLevel; }
    bool ValveOpen() const { return FValveOpen; }
    bool ValveClose() const { return FValveClose; }

  private:
    // A drawing distance given at 96 DPI, in pixels at the DPI the window is scaled to.
    std::int32_t Scaled(std::int32_t Pixels) const;

    // What each instrument shows as its reading and tells a screen reader, from the fields.
    vcl::String GaugeReading() const;
    vcl::TAccessibleState GaugeAccessibleState() const;
    vcl::String TankReading() const;
    vcl::TAccessibleState TankAccessibleState() const;

    std::int32_t FMinValue = 0;
    std::int32_t FMaxValue = 0;
    std::int32_t FCurrentValue = 0;
    vcl::String FTitle;
    std::int32_t FDirection = 0;
    std::int32_t FTankLevel = 0;
    bool FValveOpen = false;
    bool FValveClose = false;
    TScaleDirections FScaleDirections;

    friend struct TForm1Access; // lets tests put the tank into states the buttons never reach
};

extern TForm1* Form1;

// origin plus a rounded offset, less half of extent (a text's width or height, to centre the
// text on the point). Formed in 64 bits, so only the final narrowing to 32 bits can fail.
std::int32_t RoundedOffset(std::int32_t Origin, double Offset, std::int32_t Extent = 0);
// Where value lies on the dial's scale from First to Last, in degrees from 3 o'clock.
double ScaleAngle(std::int32_t Value, std::int32_t First, std::int32_t Last);

// Whether text in color reads on the instruments' white faces: a contrast of at least 4.5 : 1
// with white. A system colour is judged by the colour it stands for now.
bool LegibleOnWhite(vcl::TColor Color);

// The window's layout at 96 DPI: its settings, then the ten components in creation order.
const vcl::TFormLayout& Form1Layout();

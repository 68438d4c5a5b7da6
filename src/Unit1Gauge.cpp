// The dial gauge's drawing, its reading and what it tells a screen reader.
#include "Unit1.h"

#include "platform/SysUtils.h"

#include <cmath>

using namespace vcl;

namespace {

// pi / 180 as a double: degrees to radians.
constexpr double DegToRad = 0.017453292519943295;

// The scale runs clockwise from the upper left through 300 degrees to the lower left.
constexpr float StartAngle = -150.0f;
constexpr float SweepAngle = 300.0f;

// Distances in pixels at 96 DPI; they grow with the window's density as the fonts do.
constexpr std::int32_t RimMargin = 20; // between the circle and the area's smaller side
constexpr std::int32_t LongTick = 15;  // on every multiple of ten
constexpr std::int32_t ShortTick = 5;
constexpr std::int32_t LabelGap = 10;    // from the circle out to a label's centre
constexpr std::int32_t ReadoutRise = 30; // read-out top above the circle's bottom
constexpr std::int32_t TitleRise = 35;   // title top above the circle's top

constexpr TColor FaceColor = clWhite;
constexpr TColor NeedleColor = clRed;

// The white face with the black circle; the brush is left clear.
void DrawFace(TCanvas& Canvas, const TRect& ARect, const TGaugeGeometry& Dial) {
    const TPoint C = Dial.Center;
    Canvas.Brush.SetColor(FaceColor);
    Canvas.FillRect(ARect);
    Canvas.Pen.SetColor(clBlack);
    Canvas.Brush.SetStyle(bsClear);
    Canvas.Ellipse(CheckedSub(C.X, Dial.Radius), CheckedSub(C.Y, Dial.Radius),
                   CheckedAdd(C.X, Dial.Radius), CheckedAdd(C.Y, Dial.Radius));
}

// A red triangle, filled and outlined; the brush is left solid red.
void DrawNeedle(TCanvas& Canvas, const TNeedleCorners& Needle) {
    Canvas.Brush.SetColor(NeedleColor);
    Canvas.Pen.SetColor(NeedleColor);
    Canvas.Polygon({Needle.Tip, Needle.Base1, Needle.Base2});
}

// Which way value's tick points from the centre.
TScaleDirections::TDirection ScaleDirection(std::int32_t Value, std::int32_t First,
                                            std::int32_t Last) {
    // Ticks stay in double precision, so a tick and the needle can differ by a pixel.
    const double TickRadians = ScaleAngle(Value, First, Last) * DegToRad;
    return {std::cos(TickRadians), std::sin(TickRadians)};
}

// Scales up to this many values keep their directions; longer ones (a property can make the
// scale span every 32-bit value) work them out on every paint.
constexpr std::int64_t KeptDirections = 4096;

// How many values a scale from First to Last has; none or less where Last is below First.
std::int64_t ScaleValues(std::int32_t First, std::int32_t Last) {
    return static_cast<std::int64_t>(Last) - static_cast<std::int64_t>(First) + 1;
}

// One tick per integer from First to Last and a label on every multiple of ten, in ink. Says
// whether it wrote a label, which leaves the brush clear. The directions are taken from
// Directions where it holds this scale's, and kept there once a whole scale is drawn.
bool DrawScale(TCanvas& Canvas, const TGaugeGeometry& Dial, std::int32_t First, std::int32_t Last,
               TColor Ink, TScaleDirections& Directions) {
    const TPoint C = Dial.Center;
    Canvas.Pen.SetColor(clBlack);
    Canvas.Font.SetSize(8);
    Canvas.Font.SetColor(Ink);
    const bool Kept = Directions.Valid && Directions.First == First && Directions.Last == Last;
    const bool Keep = !Kept && ScaleValues(First, Last) <= KeptDirections;
    if (Keep) {
        Directions.Valid = false;
        Directions.Values.clear();
    }
    bool Labelled = false;
    // A 64-bit counter, so a scale that ends at the largest 32-bit value still ends the loop.
    for (std::int64_t Counter = First; Counter <= Last; ++Counter) {
        const auto i = static_cast<std::int32_t>(Counter);
        TScaleDirections::TDirection Direction;
        if (Kept) {
            Direction = Directions.Values[static_cast<std::size_t>(Counter - First)];
        } else {
            Direction = ScaleDirection(i, First, Last);
            if (Keep)
                Directions.Values.push_back(Direction);
        }
        const double Cos = Direction.Cos;
        const double Sin = Direction.Sin;
        const bool Decade = i % 10 == 0;
        const std::int32_t Inner =
            CheckedSub(Dial.Radius, Decade ? Dial.LongTickLength : Dial.ShortTickLength);
        const TPoint From{RoundedOffset(C.X, Inner * Cos), RoundedOffset(C.Y, Inner * Sin)};
        const TPoint To{RoundedOffset(C.X, Dial.Radius * Cos),
                        RoundedOffset(C.Y, Dial.Radius * Sin)};
        Canvas.MoveTo(From.X, From.Y);
        Canvas.LineTo(To.X, To.Y);

        if (Decade) {
            const String ValueText = IntToStr(i);
            Canvas.Brush.SetStyle(bsClear);
            Labelled = true;
            const std::int32_t X =
                RoundedOffset(C.X, Dial.LabelRadius * Cos, Canvas.TextWidth(ValueText));
            const std::int32_t Y =
                RoundedOffset(C.Y, Dial.LabelRadius * Sin, Canvas.TextHeight(ValueText));
            Canvas.TextOut(X, Y, ValueText);
        }
    }
    if (Keep) {
        Directions.First = First;
        Directions.Last = Last;
        Directions.Valid = true;
    }
    return Labelled;
}

// The reading centred inside the circle near its bottom, in the scale's ink, on the brush in
// force.
void DrawReadout(TCanvas& Canvas, const TGaugeGeometry& Dial, const String& Reading) {
    Canvas.Font.SetSize(12);
    Canvas.TextOut(CheckedSub(Dial.Center.X, Canvas.TextWidth(Reading) / 2),
                   CheckedSub(CheckedAdd(Dial.Center.Y, Dial.Radius), Dial.ReadoutRise), Reading);
}

// The title in black, centred above the circle; the canvas is left with a clear brush.
void DrawTitle(TCanvas& Canvas, const TGaugeGeometry& Dial, const String& Title) {
    Canvas.Font.SetSize(10);
    Canvas.Font.SetColor(clBlack);
    Canvas.Brush.SetStyle(bsClear);
    Canvas.TextOut(CheckedSub(Dial.Center.X, Canvas.TextWidth(Title) / 2),
                   CheckedSub(CheckedSub(Dial.Center.Y, Dial.Radius), Dial.TitleRise), Title);
}

// sRGB channel (0..255) to linear light.
double Linear(std::uint32_t Channel) {
    const double C = Channel / 255.0;
    return C <= 0.04045 ? C / 12.92 : std::pow((C + 0.055) / 1.055, 2.4);
}

} // namespace

// The division fails for a scale without span, as it must. The product is rounded before the
// sum, as the arithmetic is written (the build keeps the compiler from fusing the two).
double ScaleAngle(std::int32_t Value, std::int32_t First, std::int32_t Last) {
    const auto ValueSpan = static_cast<double>(CheckedSub(Value, First));
    const auto ScaleSpan = static_cast<double>(CheckedSub(Last, First));
    return static_cast<double>(StartAngle) +
           CheckedDivide(ValueSpan, ScaleSpan) * static_cast<double>(SweepAngle);
}

bool LegibleOnWhite(TColor Color) {
    const auto Rgb = static_cast<std::uint32_t>(ColorToRGB(Color)); // $00BBGGRR
    const double Luminance = 0.2126 * Linear(Rgb & 0xFF) + 0.7152 * Linear((Rgb >> 8) & 0xFF) +
                             0.0722 * Linear((Rgb >> 16) & 0xFF);
    // White's luminance is 1; the 0.05 on both sides stands for the screen's flare.
    return (1.0 + 0.05) / (Luminance + 0.05) >= 4.5;
}

TGaugeGeometry TForm1::GaugeGeometry(const TRect& ARect) const {
    // Centred in the area and sized from its smaller side.
    const std::int32_t Radius = CheckedSub(ARect.SmallerSide() / 2, Scaled(RimMargin));
    return TGaugeGeometry{CheckedCenter(ARect),
                          Radius,
                          Scaled(LongTick),
                          Scaled(ShortTick),
                          CheckedAdd(Radius, Scaled(LabelGap)),
                          Scaled(ReadoutRise),
                          Scaled(TitleRise)};
}

TNeedleCorners TForm1::NeedleCorners(const TGaugeGeometry& Dial) const {
    const TPoint C = Dial.Center;
    // The needle's angle is kept in single precision, which decides the tip's pixel when an
    // offset lies within a hair of a half.
    const auto ValueAngle = static_cast<float>(ScaleAngle(FCurrentValue, FMinValue, FMaxValue));
    const auto TipAngle =
        static_cast<double>(static_cast<float>(static_cast<double>(ValueAngle) * DegToRad));
    // The base corners stay in double precision throughout.
    const double BaseAngle1 = (static_cast<double>(ValueAngle) - 90.0) * DegToRad;
    const double BaseAngle2 = (static_cast<double>(ValueAngle) + 90.0) * DegToRad;
    const std::int32_t NeedleWidth = Dial.Radius / 16;
    return TNeedleCorners{{RoundedOffset(C.X, Dial.Radius * std::cos(TipAngle)),
                           RoundedOffset(C.Y, Dial.Radius * std::sin(TipAngle))},
                          {RoundedOffset(C.X, NeedleWidth * std::cos(BaseAngle1)),
                           RoundedOffset(C.Y, NeedleWidth * std::sin(BaseAngle1))},
                          {RoundedOffset(C.X, NeedleWidth * std::cos(BaseAngle2)),
                           RoundedOffset(C.Y, NeedleWidth * std::sin(BaseAngle2))}};
}

String TForm1::GaugeReading() const {
    return IntToStr(FCurrentValue);
}

TAccessibleState TForm1::GaugeAccessibleState() const {
    return TAccessibleState{TAccessibleRole::Dial,
                            FTitle,
                            Timer1->Enabled() ? u"in movimento" : u"fermo",
                            GaugeReading(),
                            static_cast<double>(FCurrentValue),
                            static_cast<double>(FMinValue),
                            static_cast<double>(FMaxValue)};
}

void TForm1::PaintBox1Paint(TObject* /*Sender*/) {
    DrawGauge(PaintBox1->Canvas, PaintBox1->ClientRect());
}

void TForm1::DrawGauge(TCanvas& Canvas, const TRect& Area) {
    const TRect ARect = Area;
    const TGaugeGeometry Dial = GaugeGeometry(ARect);
    DrawFace(Canvas, ARect, Dial);
    DrawNeedle(Canvas, NeedleCorners(Dial));

    // The labels and the read-out take the font's inherited colour, unless it would fade
    // into the white face, as a dark desktop's light window text does.
    const TColor Inherited = Canvas.Font.Color();
    const TColor Ink = LegibleOnWhite(Inherited) ? Inherited : clBlack;
    const bool Labelled = DrawScale(Canvas, Dial, FMinValue, FMaxValue, Ink, FScaleDirections);

    // The read-out stands on the brush the scale leaves: clear once it wrote a label,
    // otherwise still the needle's, so the number sits on an opaque red box.
    if (Labelled)
        Canvas.Brush.SetStyle(bsClear);
    else
        Canvas.Brush.SetColor(NeedleColor);
    DrawReadout(Canvas, Dial, GaugeReading());
    DrawTitle(Canvas, Dial, FTitle);
}

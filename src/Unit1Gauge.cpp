// The dial gauge's drawing.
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

// Centre coordinate plus a rounded offset, formed in 64 bits so only the final narrowing
// can fail.
std::int32_t Offset(std::int32_t centre, double offset) {
    return RangeChecked(CheckedAdd64(centre, Round(offset)));
}

// As Offset, less half a text extent: the top-left corner of a label centred on the point.
std::int32_t CentredOffset(std::int32_t centre, double offset, std::int32_t extent) {
    return RangeChecked(CheckedSub64(CheckedAdd64(centre, Round(offset)), extent / 2));
}

} // namespace

void TForm1::PaintBox1Paint(TObject* /*Sender*/) {
    DrawGauge(PaintBox1->Canvas, PaintBox1->ClientRect());
}

void TForm1::DrawGauge(TCanvas& Canvas, const TRect& Area) {
    const TRect ARect = Area;

    // Geometry: centred in the area and sized from its smaller side.
    const std::int32_t CenterX = CheckedAdd(ARect.Left, ARect.Right) / 2;
    const std::int32_t CenterY = CheckedAdd(ARect.Top, ARect.Bottom) / 2;
    const std::int32_t AreaWidth = ARect.Width();
    const std::int32_t AreaHeight = ARect.Height();
    const std::int32_t SmallerSide = AreaWidth < AreaHeight ? AreaWidth : AreaHeight;
    const std::int32_t Radius = CheckedSub(SmallerSide / 2, Scaled(RimMargin));

    Canvas.Brush.SetColor(clWhite);
    Canvas.FillRect(ARect);

    Canvas.Pen.SetColor(clBlack);
    Canvas.Brush.SetStyle(bsClear);
    Canvas.Ellipse(CheckedSub(CenterX, Radius), CheckedSub(CenterY, Radius),
                   CheckedAdd(CenterX, Radius), CheckedAdd(CenterY, Radius));

    // The needle's angle is kept in single precision, which decides the tip's pixel when
    // an offset lies within a hair of a half.
    const double ValueSpan = static_cast<double>(CheckedSub(FCurrentValue, FMinValue));
    const double ScaleSpan = static_cast<double>(CheckedSub(FMaxValue, FMinValue));
    const float ValueAngle =
        static_cast<float>(static_cast<double>(StartAngle) +
                           CheckedDivide(ValueSpan, ScaleSpan) * static_cast<double>(SweepAngle));

    const std::int32_t NeedleWidth = Radius / 16;

    const double TipAngle =
        static_cast<double>(static_cast<float>(static_cast<double>(ValueAngle) * DegToRad));
    const std::int32_t TipX = Offset(CenterX, Radius * std::cos(TipAngle));
    const std::int32_t TipY = Offset(CenterY, Radius * std::sin(TipAngle));

    // The base corners stay in double precision throughout.
    const double BaseAngle1 = (static_cast<double>(ValueAngle) - 90.0) * DegToRad;
    const std::int32_t BaseX1 = Offset(CenterX, NeedleWidth * std::cos(BaseAngle1));
    const std::int32_t BaseY1 = Offset(CenterY, NeedleWidth * std::sin(BaseAngle1));
    const double BaseAngle2 = (static_cast<double>(ValueAngle) + 90.0) * DegToRad;
    const std::int32_t BaseX2 = Offset(CenterX, NeedleWidth * std::cos(BaseAngle2));
    const std::int32_t BaseY2 = Offset(CenterY, NeedleWidth * std::sin(BaseAngle2));

    Canvas.Brush.SetColor(clRed);
    Canvas.Pen.SetColor(clRed);
    Canvas.Polygon({Point(TipX, TipY), Point(BaseX1, BaseY1), Point(BaseX2, BaseY2)});

    Canvas.Pen.SetColor(clBlack);
    Canvas.Font.SetSize(8);
    const std::int32_t LongTickLength = Scaled(LongTick);
    const std::int32_t ShortTickLength = Scaled(ShortTick);
    const std::int32_t LabelRadius = CheckedAdd(Radius, Scaled(LabelGap));

    // A 64-bit counter, so a scale that ends at the largest 32-bit value still ends the loop.
    const std::int32_t First = FMinValue;
    const std::int32_t Last = FMaxValue;
    for (std::int64_t Counter = First; Counter <= Last; ++Counter) {
        const auto i = static_cast<std::int32_t>(Counter);
        // Ticks stay in double precision, so a tick and the needle can differ by a pixel.
        const double TickAngle =
            static_cast<double>(StartAngle) +
            CheckedDivide(static_cast<double>(CheckedSub(i, FMinValue)), ScaleSpan) *
                static_cast<double>(SweepAngle);
        const double Cos = std::cos(TickAngle * DegToRad);
        const double Sin = std::sin(TickAngle * DegToRad);
        const bool Decade = i % 10 == 0;
        const std::int32_t TickLength = Decade ? LongTickLength : ShortTickLength;

        const std::int32_t Inner = CheckedSub(Radius, TickLength);
        const std::int32_t TickX1 = Offset(CenterX, Inner * Cos);
        const std::int32_t TickY1 = Offset(CenterY, Inner * Sin);
        const std::int32_t TickX2 = Offset(CenterX, Radius * Cos);
        const std::int32_t TickY2 = Offset(CenterY, Radius * Sin);
        Canvas.MoveTo(TickX1, TickY1);
        Canvas.LineTo(TickX2, TickY2);

        if (Decade) {
            const String ValueText = IntToStr(i);
            Canvas.Brush.SetStyle(bsClear);
            const std::int32_t X =
                CentredOffset(CenterX, LabelRadius * Cos, Canvas.TextWidth(ValueText));
            const std::int32_t Y =
                CentredOffset(CenterY, LabelRadius * Sin, Canvas.TextHeight(ValueText));
            Canvas.TextOut(X, Y, ValueText);
        }
    }

    // The read-out keeps whatever brush the scale left: clear after a label, otherwise the
    // needle's solid red.
    Canvas.Font.SetSize(12);
    const String Reading = IntToStr(FCurrentValue);
    Canvas.TextOut(CheckedSub(CenterX, Canvas.TextWidth(Reading) / 2),
                   CheckedSub(CheckedAdd(CenterY, Radius), Scaled(ReadoutRise)), Reading);

    Canvas.Font.SetSize(10);
    Canvas.Font.SetColor(clBlack);
    Canvas.Brush.SetStyle(bsClear);
    Canvas.TextOut(CheckedSub(CenterX, Canvas.TextWidth(FTitle) / 2),
                   CheckedSub(CheckedSub(CenterY, Radius), Scaled(TitleRise)), FTitle);
}

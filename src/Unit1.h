// The main window: a dial gauge on the left, a tank on the right.
#pragma once

#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/Timers.h"

#include <cstdint>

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

    // Draws the whole dial into ARect of Canvas from the gauge fields.
    void DrawGauge(vcl::TCanvas& Canvas, const vcl::TRect& ARect);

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
    std::int32_t Scaled(std::int32_t pixels) const;

    std::int32_t FMinValue = 0;
    std::int32_t FMaxValue = 0;
    std::int32_t FCurrentValue = 0;
    vcl::String FTitle;
    std::int32_t FDirection = 0;
    std::int32_t FTankLevel = 0;
    bool FValveOpen = false;
    bool FValveClose = false;

    friend struct TForm1Access; // lets tests put the tank into states the buttons never reach
};

extern TForm1* Form1;

// The window's layout at 96 DPI: its settings, then the ten components in creation order.
const vcl::TFormLayout& Form1Layout();

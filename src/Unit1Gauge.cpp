// The dial gauge's drawing.
#include "Unit1.h"

#include "platform/SysUtils.h"

using namespace vcl;

void TForm1::PaintBox1Paint(TObject* /*Sender*/) {}

void TForm1::DrawGauge(TCanvas& /*Canvas*/, const TRect& /*ARect*/) {}

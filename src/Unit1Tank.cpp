// The tank: its level, the three valve buttons and its drawing.
#include "Unit1.h"

#include "platform/SysUtils.h"

using namespace vcl;

void TForm1::Timer2Timer(TObject* /*Sender*/) {}

void TForm1::Button2Click(TObject* /*Sender*/) {}

void TForm1::Button3Click(TObject* /*Sender*/) {}

void TForm1::Button4Click(TObject* /*Sender*/) {}

void TForm1::PaintBox2Paint(TObject* /*Sender*/) {}

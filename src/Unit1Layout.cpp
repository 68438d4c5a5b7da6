// The main window's layout: pixel values at 96 DPI, scaled to the monitor when it opens.
#include "Unit1.h"

#include "platform/SysUtils.h"

#ifndef VELOMETRA_CONTACT
#define VELOMETRA_CONTACT "velometra@example.org"
#endif

using namespace vcl;

namespace {

// Stores the component in its field of TForm1 and binds one event of it to a handler.
template <class TComponentType, TComponentType* TForm1::*Field>
void Store(TForm& form, TComponent& component) {
    static_cast<TForm1&>(form).*Field = &static_cast<TComponentType&>(component);
}

template <void (TForm1::*Handler)(TObject*)> TNotifyEvent Handler_(TForm& form) {
    auto* owner = &static_cast<TForm1&>(form);
    return [owner](TObject* sender) { (owner->*Handler)(sender); };
}

template <TPaintBox* TForm1::*Field, void (TForm1::*Handler)(TObject*)>
void BindPaint(TForm& form, TComponent& component) {
    Store<TPaintBox, Field>(form, component);
    static_cast<TPaintBox&>(component).SetOnPaint(Handler_<Handler>(form));
}

template <TButton* TForm1::*Field, void (TForm1::*Handler)(TObject*)>
void BindClick(TForm& form, TComponent& component) {
    Store<TButton, Field>(form, component);
    static_cast<TButton&>(component).SetOnClick(Handler_<Handler>(form));
}

// Binding OnTimer arms the timer at once with whatever interval it has by then.
template <TTimer* TForm1::*Field, void (TForm1::*Handler)(TObject*)>
void BindTimer(TForm& form, TComponent& component) {
    Store<TTimer, Field>(form, component);
    static_cast<TTimer&>(component).SetOnTimer(Handler_<Handler>(form));
}

TFormLayout MakeLayout() {
    using C = TComponentClass;
    TFormLayout layout{
        .Name = u"Form1",
        .Caption =
            u"DIDATTICA PER LE SCUOLE a richiesta i sorgenti " + Utf8ToString(VELOMETRA_CONTACT),
        .ClientWidth = 685,
        .ClientHeight = 356,
        .Color = clBtnFace,
        .FontName = u"Segoe UI",
        .FontHeight = -12,
        .FontColor = clWindowText,
        .Bind = [](TForm& form) { form.SetOnCreate(Handler_<&TForm1::FormCreate>(form)); },
        .Components = {},
    };
    // In creation order. Fields left out keep their defaults: no caption, no tab order, the
    // class's tab stop and the timer's default interval. Kept as a table, one component to
    // a row or two.
    // clang-format off
    layout.Components = {
        {.Class = C::Panel, .Name = u"Panel1", .Left = 8, .Top = 8, .Width = 213, .Height = 273,
         .TabOrder = 0, .TabStop = false, .Bind = Store<TPanel, &TForm1::Panel1>},
        {.Class = C::PaintBox, .Name = u"PaintBox1", .Parent = u"Panel1", .Left = 8, .Top = 8,
         .Width = 193, .Height = 253,
         .Bind = BindPaint<&TForm1::PaintBox1, &TForm1::PaintBox1Paint>},
        {.Class = C::Button, .Name = u"ButtonContagiri", .Left = 16, .Top = 306, .Width = 117,
         .Height = 37, .Caption = u"Start Simulazione", .TabOrder = 1,
         .Bind = BindClick<&TForm1::ButtonContagiri, &TForm1::ButtonContagiriClick>},
        {.Class = C::Panel, .Name = u"Panel2", .Left = 246, .Top = 8, .Width = 423, .Height = 273,
         .TabOrder = 2, .TabStop = false, .Bind = Store<TPanel, &TForm1::Panel2>},
        {.Class = C::PaintBox, .Name = u"PaintBox2", .Parent = u"Panel2", .Left = 6, .Top = 8,
         .Width = 381, .Height = 253,
         .Bind = BindPaint<&TForm1::PaintBox2, &TForm1::PaintBox2Paint>},
        {.Class = C::Button, .Name = u"Button2", .Left = 336, .Top = 287, .Width = 97, .Height = 37,
         .Caption = u"RIEMPI", .TabOrder = 3,
         .Bind = BindClick<&TForm1::Button2, &TForm1::Button2Click>},
        {.Class = C::Button, .Name = u"Button3", .Left = 447, .Top = 287, .Width = 97, .Height = 37,
         .Caption = u"CHIUDI", .TabOrder = 4,
         .Bind = BindClick<&TForm1::Button3, &TForm1::Button3Click>},
        {.Class = C::Button, .Name = u"Button4", .Left = 561, .Top = 287, .Width = 97, .Height = 37,
         .Caption = u"SVUOTA", .TabOrder = 5,
         .Bind = BindClick<&TForm1::Button4, &TForm1::Button4Click>},
        {.Class = C::Timer, .Name = u"Timer1",
         .Bind = BindTimer<&TForm1::Timer1, &TForm1::Timer1Timer>},
        {.Class = C::Timer, .Name = u"Timer2", .Interval = 50u,
         .Bind = BindTimer<&TForm1::Timer2, &TForm1::Timer2Timer>},
    };
    // clang-format on
    return layout;
}

} // namespace

const TFormLayout& Form1Layout() {
    static const TFormLayout layout = MakeLayout();
    return layout;
}

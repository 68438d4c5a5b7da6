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
    TFormLayout layout;
    layout.Name = u"Form1";
    layout.Caption =
        u"DIDATTICA PER LE SCUOLE a richiesta i sorgenti " + Utf8ToString(VELOMETRA_CONTACT);
    layout.ClientWidth = 685;
    layout.ClientHeight = 356;
    layout.Color = clBtnFace;
    layout.FontName = u"Segoe UI";
    layout.FontHeight = -12;
    layout.FontColor = clWindowText;
    layout.Bind = [](TForm& form) { form.SetOnCreate(Handler_<&TForm1::FormCreate>(form)); };
    layout.Components = {
        {C::Panel,
         u"Panel1",
         u"",
         8,
         8,
         213,
         273,
         {},
         0,
         false,
         {},
         Store<TPanel, &TForm1::Panel1>},
        {C::PaintBox,
         u"PaintBox1",
         u"Panel1",
         8,
         8,
         193,
         253,
         {},
         -1,
         {},
         {},
         BindPaint<&TForm1::PaintBox1, &TForm1::PaintBox1Paint>},
        {C::Button,
         u"ButtonContagiri",
         u"",
         16,
         306,
         117,
         37,
         u"Start Simulazione",
         1,
         {},
         {},
         BindClick<&TForm1::ButtonContagiri, &TForm1::ButtonContagiriClick>},
        {C::Panel,
         u"Panel2",
         u"",
         246,
         8,
         423,
         273,
         {},
         2,
         false,
         {},
         Store<TPanel, &TForm1::Panel2>},
        {C::PaintBox,
         u"PaintBox2",
         u"Panel2",
         6,
         8,
         381,
         253,
         {},
         -1,
         {},
         {},
         BindPaint<&TForm1::PaintBox2, &TForm1::PaintBox2Paint>},
        {C::Button,
         u"Button2",
         u"",
         336,
         287,
         97,
         37,
         u"RIEMPI",
         3,
         {},
         {},
         BindClick<&TForm1::Button2, &TForm1::Button2Click>},
        {C::Button,
         u"Button3",
         u"",
         447,
         287,
         97,
         37,
         u"CHIUDI",
         4,
         {},
         {},
         BindClick<&TForm1::Button3, &TForm1::Button3Click>},
        {C::Button,
         u"Button4",
         u"",
         561,
         287,
         97,
         37,
         u"SVUOTA",
         5,
         {},
         {},
         BindClick<&TForm1::Button4, &TForm1::Button4Click>},
        {C::Timer,
         u"Timer1",
         u"",
         0,
         0,
         0,
         0,
         {},
         -1,
         {},
         {},
         BindTimer<&TForm1::Timer1, &TForm1::Timer1Timer>},
        {C::Timer,
         u"Timer2",
         u"",
         0,
         0,
         0,
         0,
         {},
         -1,
         {},
         50u,
         BindTimer<&TForm1::Timer2, &TForm1::Timer2Timer>},
    };
    return layout;
}

} // namespace

const TFormLayout& Form1Layout() {
    static const TFormLayout layout = MakeLayout();
    return layout;
}

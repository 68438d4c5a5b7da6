/*
 * Builds a form's component tree from a layout description, scales it to a monitor's DPI and gives
 * it native windows. ReadLayout creates and parents the components; AfterConstruction then scales
 * them, runs OnCreate and calls HandleNeeded, which comes back into CreateNativeWindow and
 * HandleCreated here. Scaling, window creation and tab order all walk the components the form owns
 * directly, so a control owned by another component is passed over by all three.
 */
#include "platform/Forms.h"

#include "platform/Backend.h"
#include "platform/SysUtils.h"
#include "platform/Timers.h"

#include <algorithm>

namespace vcl {

TForm::TForm(TComponent* owner) : TWinControl(owner) {
    SetTabStop(false);
}

TForm::~TForm() {
    // The widgets go first, while every control they point at still exists.
    for (const auto& component : Components()) {
        if (auto* control = dynamic_cast<TWinControl*>(component.get()))
            control->DestroyHandle();
    }
    DestroyHandle();
    // Run here rather than left to the base destructor, so that each control can still remove
    // itself from its parent's control list while the form's own list exists.
    DestroyComponents();
}

void TForm::ReadLayout(const TFormLayout& layout) {
    SetName(layout.Name);
    SetCaption(layout.Caption);
    SetClientSize(layout.ClientWidth, layout.ClientHeight);
    SetColor(layout.Color);
    TFont font;
    font.SetName(layout.FontName);
    font.SetHeight(layout.FontHeight);
    font.SetColor(layout.FontColor);
    SetFont(font);
    if (layout.Bind)
        layout.Bind(*this);

    for (const TComponentLayout& item : layout.Components) {
        TComponent* component = nullptr;
        TControl* control = nullptr;
        switch (item.Class) {
        case TComponentClass::Panel:
            control = Own(std::make_unique<TPanel>(this));
            break;
        case TComponentClass::PaintBox:
            control = Own(std::make_unique<TPaintBox>(this));
            break;
        case TComponentClass::Button:
            control = Own(std::make_unique<TButton>(this));
            break;
        case TComponentClass::Timer:
            component = Own(std::make_unique<TTimer>(this));
            break;
        }
        if (control != nullptr) {
            component = control;
            TWinControl* parent = this;
            if (!item.Parent.empty())
                parent = dynamic_cast<TWinControl*>(FindComponent(item.Parent));
            // The lookup finds only components already created and named, so a parent must come
            // before its children in the layout. An unknown name, or one that is not a windowed
            // control, ends here.
            if (parent == nullptr)
                throw Exception(u"Control " + item.Name + u" has no parent " + item.Parent);
            control->SetParent(parent);
            control->SetBounds(item.Left, item.Top, item.Width, item.Height);
        }
        component->SetName(item.Name);
        if (auto* win = dynamic_cast<TWinControl*>(component)) {
            win->SetTabOrder(item.TabOrder);
            if (item.TabStop)
                win->SetTabStop(*item.TabStop);
        }
        if (auto* button = dynamic_cast<TButton*>(component); button != nullptr && item.Caption)
            button->SetCaption(*item.Caption);
        if (auto* timer = dynamic_cast<TTimer*>(component); timer != nullptr && item.Interval)
            timer->SetInterval(*item.Interval);
        // Binding comes last, so the callback sees the component named, placed and configured.
        if (item.Bind)
            item.Bind(*this, *component);
    }
}

void TForm::SetClientSize(std::int32_t width, std::int32_t height) {
    SetBounds(Left(), Top(), width, height);
}

bool TForm::RescaleNeeded(std::int32_t monitorPpi) const {
    return monitorPpi >= DesignPixelsPerInch && monitorPpi != FPixelsPerInch;
}

void TForm::ScaleForPPI(std::int32_t monitorPpi) {
    if (!RescaleNeeded(monitorPpi))
        return;
    const std::int32_t to = monitorPpi;
    // Scaling starts from the current DPI, not the design DPI: a width of 300 at 96 becomes 450 at
    // 144, and a later move to 120 gives 450 * 120 / 144 = 375. Rounding therefore carries over
    // from one change to the next.
    const std::int32_t from = FPixelsPerInch;
    for (const auto& component : Components()) {
        if (auto* control = dynamic_cast<TControl*>(component.get()))
            control->ChangeScale(to, from);
    }
    // The window keeps its place; only its client area and font follow the new DPI.
    SetClientSize(MulDiv(ClientWidth(), to, from), MulDiv(ClientHeight(), to, from));
    TFont font = Font();
    font.SetHeight(MulDiv(font.Height(), to, from));
    // Setting the form's font also passes it down to every control below, replacing any font a
    // control was given itself.
    SetFont(font);
    FPixelsPerInch = to;
}

void TForm::AfterConstruction() {
    // Scaling precedes OnCreate so that the handler sees final sizes. Without a Screen the design
    // DPI is passed.
    ScaleForPPI(Screen != nullptr ? Screen->NewWindowPixelsPerInch : DesignPixelsPerInch);
    Dispatch(FOnCreate, this);
    HandleNeeded();
}

std::unique_ptr<INativeWindow> TForm::CreateNativeWindow(INativeWindow* /*parent*/) {
    auto window = RequireBackend().CreateFormWindow(*this);
    window->SetText(FCaption);
    return window;
}

void TForm::HandleCreated() {
    // Controls that others own in the layout still get their windows in creation order.
    for (const auto& component : Components()) {
        // The form's handle is already set at this point, so a child asking its parent for a
        // window does not start this again. A nested control makes its parent's window first, and
        // a repeated call does nothing.
        if (auto* control = dynamic_cast<TWinControl*>(component.get()))
            control->HandleNeeded();
    }
    // Collected only after the loop above, when every control in the tab list has a handle.
    std::vector<INativeWindow*> order;
    for (const TWinControl* control : TabList())
        order.push_back(control->Handle());
    Handle()->SetTabOrder(order);
    Handle()->FollowMonitor();
}

void TForm::SetCaption(const String& value) {
    FCaption = value;
    if (Handle() != nullptr)
        Handle()->SetText(FCaption);
}

void TForm::Show() {
    HandleNeeded();
    Handle()->Show(TShowState::Normal);
}

void TForm::ShowAsStarted() {
    HandleNeeded();
    Handle()->Show(RequireBackend().RequestedStartState());
}

void TForm::Close() {
    if (Handle() != nullptr)
        Handle()->Close();
}

bool TForm::Visible() const {
    return Handle() != nullptr && Handle()->Visible();
}

void TForm::CloseRequested() {
    // For a form other than the main one, nothing happens here.
    if (Application != nullptr && Application->MainForm() == this)
        Application->Terminate();
}

std::vector<TWinControl*> TForm::TabList() const {
    std::vector<TWinControl*> list;
    for (const auto& component : Components()) {
        auto* control = dynamic_cast<TWinControl*>(component.get());
        // Only direct children of the form count; a button inside a panel is left out.
        if (control != nullptr && control->TabStop() && control->Parent() == this)
            list.push_back(control);
    }
    // Stability keeps creation order among equal values: orders 1, 0, 0 give the two zeros as
    // created, then the 1. An unset order of -1 sorts ahead of them.
    std::stable_sort(list.begin(), list.end(), [](const TWinControl* a, const TWinControl* b) {
        return a->TabOrder() < b->TabOrder();
    });
    return list;
}

TWinControl* TForm::FirstTabStop() const {
    const auto list = TabList();
    return list.empty() ? nullptr : list.front();
}

} // namespace vcl

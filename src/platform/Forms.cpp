#include "platform/Forms.h"

#include "platform/Backend.h"
#include "platform/Services.h"
#include "platform/SysUtils.h"
#include "platform/Timers.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>

namespace vcl {

TApplication* Application = nullptr;
TScreen* Screen = nullptr;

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
    const std::int32_t from = FPixelsPerInch;
    for (const auto& component : Components()) {
        if (auto* control = dynamic_cast<TControl*>(component.get()))
            control->ChangeScale(to, from);
    }
    // The window keeps its place; only its client area and font follow the new DPI.
    SetClientSize(MulDiv(ClientWidth(), to, from), MulDiv(ClientHeight(), to, from));
    TFont font = Font();
    font.SetHeight(MulDiv(font.Height(), to, from));
    SetFont(font);
    FPixelsPerInch = to;
}

void TForm::AfterConstruction() {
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
        if (auto* control = dynamic_cast<TWinControl*>(component.get()))
            control->HandleNeeded();
    }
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
    if (Application != nullptr && Application->MainForm() == this)
        Application->Terminate();
}

std::vector<TWinControl*> TForm::TabList() const {
    std::vector<TWinControl*> list;
    for (const auto& component : Components()) {
        auto* control = dynamic_cast<TWinControl*>(component.get());
        if (control != nullptr && control->TabStop() && control->Parent() == this)
            list.push_back(control);
    }
    std::stable_sort(list.begin(), list.end(), [](const TWinControl* a, const TWinControl* b) {
        return a->TabOrder() < b->TabOrder();
    });
    return list;
}

TWinControl* TForm::FirstTabStop() const {
    const auto list = TabList();
    return list.empty() ? nullptr : list.front();
}

String TitleFromExeName(const std::string& exeName) {
    std::string name = FileNameOf(exeName);
    if (const auto dot = name.find('.'); dot != std::string::npos)
        name.erase(dot);
    for (std::size_t i = 1; i < name.size(); ++i) {
        if (name[i] >= 'A' && name[i] <= 'Z')
            name[i] = static_cast<char>(name[i] - 'A' + 'a');
    }
    return Utf8ToString(name);
}

TApplication::TApplication(const std::string& exeName)
    : TComponent(nullptr), FExeName(exeName), FTitle(TitleFromExeName(exeName)) {
    if (Application == nullptr)
        Application = this;
}

TApplication::~TApplication() {
    DestroyComponents();
    if (Application == this)
        Application = nullptr;
}

namespace {

String MessageOf(const std::exception& error) {
    if (const auto* e = dynamic_cast<const Exception*>(&error))
        return e->Message();
    return Utf8ToString(error.what());
}

} // namespace

String TApplication::ReportText(const std::exception& error) {
    String text = MessageOf(error);
    if (!text.empty() && text.back() > u'.')
        text += u'.';
    return text;
}

String TApplication::FatalReportText(const std::exception& error) const {
    const auto* e = dynamic_cast<const Exception*>(&error);
    std::string module = FileNameOf(FExeName);
    std::uintptr_t offset = 0;
    if (e != nullptr) {
        offset = reinterpret_cast<std::uintptr_t>(e->Address());
        // The offset within the module, which stays the same from run to run under ASLR.
        if (const std::optional<TCodeModule> found = CodeModuleAt(e->Address())) {
            offset -= found->Base;
            if (found->Path)
                module = FileNameOf(*found->Path);
        }
    }
    char address[32];
    std::snprintf(address, sizeof address, "%016llX", static_cast<unsigned long long>(offset));
    String message = MessageOf(error);
    const String stop = !message.empty() && message.back() != u'.' ? u"." : u"";
    return u"Exception " + Utf8ToString(e != nullptr ? e->ClassName() : "Exception") +
           u" in module " + Utf8ToString(module) + u" at " + Utf8ToString(address) + u".\r\n" +
           message + stop + u"\r\n";
}

void TApplication::HandleException(const std::exception& error) {
    const String text = ReportText(error);
    IErrorReport* report = Services().ErrorReport;
    if (FReportOpen || report == nullptr) {
        const std::string line = StringToUtf8(FTitle) + ": " + StringToUtf8(text) + "\n";
        std::fputs(line.c_str(), stderr);
        return;
    }
    FReportOpen = true;
    report->Show(FTitle, text, [this] { FReportOpen = false; });
}

void TApplication::Run() {
    if (FMainForm == nullptr)
        return;
    FMainForm->ShowAsStarted();
    RequireBackend().RunEventLoop();
}

void TApplication::Terminate() {
    RequireBackend().QuitEventLoop();
}

void Dispatch(const TNotifyEvent& handler, TObject* sender) {
    if (!handler)
        return;
    try {
        handler(sender);
    } catch (...) {
        HandleCurrentException();
    }
}

void HandleCurrentException() noexcept {
    const std::exception_ptr current = std::current_exception();
    if (!current)
        return;
    try {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& error) {
            if (Application == nullptr)
                throw;
            Application->HandleException(error);
        } catch (...) {
            if (Application == nullptr)
                throw;
            Application->HandleException(Exception(u"Unknown exception"));
        }
    } catch (const std::exception& error) {
        std::fputs("Error: ", stderr);
        std::fputs(error.what(), stderr);
        std::fputs("\n", stderr);
    } catch (...) {
        std::fputs("Error: unknown exception\n", stderr);
    }
}

int TApplication::Execute(const std::function<void()>& body) {
    String text;
    try {
        body();
        return 0;
    } catch (const std::exception& error) {
        text = FatalReportText(error);
    } catch (...) {
        text = FatalReportText(Exception(u"Unknown exception"));
    }
    if (IErrorReport* report = Services().ErrorReport; report != nullptr)
        report->ShowFatal(u"Application Error", text);
    else
        std::fputs(StringToUtf8(text).c_str(), stderr);
    return 1;
}

} // namespace vcl

#include "HeadlessBackend.h"

#include "../unit/BlendingRenderer.h"
#include "platform/Application.h"
#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/Screen.h"

#include <deque>
#include <stdexcept>

namespace testing_support {

std::map<vcl::TSystemColor, vcl::TColor> THeadlessBackend::Colors = {
    {vcl::scWindowText, 0x000000},
    {vcl::scBtnFace, 0xF0F0F0},
    {vcl::scBtnShadow, 0xA0A0A0},
    {vcl::scBtnHighlight, 0xFFFFFF},
};

namespace {

// A window that is only the layer's state: it keeps what it is told and shows nothing.
class THeadlessWindow final : public vcl::INativeWindow {
  public:
    void SetBounds(const vcl::TRect& /*bounds*/) override {}
    void SetFont(const vcl::TFont& /*font*/) override {}
    void Show(vcl::TShowState /*state*/) override { FVisible = true; }
    void Close() override { FVisible = false; }
    bool Visible() const override { return FVisible; }
    void Invalidate(const vcl::TRect& /*rect*/) override {}
    void CallLater(std::uint32_t /*milliseconds*/, std::function<void()> /*call*/) override {}
    void CancelLater() override {}

  private:
    bool FVisible = false;
};

// Timers and reports come from the suites' own doubles; a backend's are never reached.
class TNoTimers final : public vcl::ITimerService {
  public:
    int Start(std::uint32_t /*interval*/, std::function<void()> /*onTick*/) override { return 0; }
    void Kill(int /*id*/) override {}
};

class TNoReport final : public vcl::IErrorReport {
  public:
    void Show(const vcl::String& /*title*/, const vcl::String& /*text*/,
              std::function<void()> closed) override {
        closed();
    }
    void ShowFatal(const vcl::String& /*title*/, const vcl::String& /*text*/) override {}
};

} // namespace

struct THeadlessBackend::TParts {
    TNoTimers Timers;
    TNoReport Report;
    // Glyphs inside their cells: the worked examples' text checks hold for any engine that
    // keeps its ink in the cell it measures.
    TBlendingRenderer Text{0};
    std::deque<void (*)()> Posted;
};

THeadlessBackend::THeadlessBackend() : FParts(std::make_unique<TParts>()) {}
THeadlessBackend::~THeadlessBackend() = default;

std::unique_ptr<vcl::INativeWindow> THeadlessBackend::CreateFormWindow(vcl::TForm& /*form*/) {
    return std::make_unique<THeadlessWindow>();
}
std::unique_ptr<vcl::INativeWindow>
THeadlessBackend::CreatePanelWindow(vcl::TPanel& /*panel*/, vcl::INativeWindow& /*parent*/) {
    return std::make_unique<THeadlessWindow>();
}
std::unique_ptr<vcl::INativeWindow>
THeadlessBackend::CreateButtonWindow(vcl::TButton& /*button*/, vcl::INativeWindow& /*parent*/) {
    return std::make_unique<THeadlessWindow>();
}
vcl::ITimerService& THeadlessBackend::Timers() {
    return FParts->Timers;
}
vcl::IErrorReport& THeadlessBackend::ErrorReport() {
    return FParts->Report;
}
vcl::ITextRenderer& THeadlessBackend::TextRenderer() {
    return FParts->Text;
}
void THeadlessBackend::PostToEventLoop(void (*call)()) {
    FParts->Posted.push_back(call);
}
void THeadlessBackend::ProcessEvents(int /*milliseconds*/) {
    std::deque<void (*)()> calls;
    calls.swap(FParts->Posted);
    for (void (*call)() : calls)
        call();
}

} // namespace testing_support

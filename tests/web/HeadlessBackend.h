// A backend without a window system, for the worked examples built as WebAssembly and run
// under node, where there is no page: windows that exist only as the layer's state, the
// desktop's classic colours, and the pure suites' text engine in miniature. The suites
// script timers and reports themselves (tests/gui/Fixture.h).
#pragma once

#include "platform/Backend.h"
#include "platform/Timers.h"

#include <map>
#include <memory>

namespace testing_support {

class THeadlessBackend final : public vcl::IBackend {
  public:
    // The colours SystemColor answers with; tests may change them (TWindowTextColor).
    static std::map<vcl::TSystemColor, vcl::TColor> Colors;

    THeadlessBackend();
    ~THeadlessBackend() override;

    std::unique_ptr<vcl::INativeWindow> CreateFormWindow(vcl::TForm& form) override;
    std::unique_ptr<vcl::INativeWindow> CreatePanelWindow(vcl::TPanel& panel,
                                                          vcl::INativeWindow& parent) override;
    std::unique_ptr<vcl::INativeWindow> CreateButtonWindow(vcl::TButton& button,
                                                           vcl::INativeWindow& parent) override;
    vcl::ITimerService& Timers() override;
    vcl::IErrorReport& ErrorReport() override;
    vcl::ITextRenderer& TextRenderer() override;
    vcl::TColor SystemColor(vcl::TSystemColor color) override { return Colors[color]; }
    std::int32_t FontPixelsPerInch() override { return 96; }
    std::int32_t NewWindowPixelsPerInch() override { return 96; }
    void PostToEventLoop(void (*call)()) override;
    void EndPaintRound() override {}
    vcl::TShowState RequestedStartState() override { return vcl::TShowState::Normal; }
    void RunEventLoop() override {}
    void QuitEventLoop() override {}
    void ProcessEvents(int milliseconds) override;

  private:
    struct TParts;
    std::unique_ptr<TParts> FParts;
};

} // namespace testing_support

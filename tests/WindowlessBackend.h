// A backend that makes no window, runs no loop and ends rounds of paints quietly: what a pure
// test needs of one, with the services it hands out left to the test.
#pragma once

#include "platform/Backend.h"

#include <cstdint>
#include <memory>

namespace testing_support {

class TWindowlessBackend : public vcl::IBackend {
  public:
    std::unique_ptr<vcl::INativeWindow> CreateFormWindow(vcl::TForm& /*form*/) override {
        return nullptr;
    }
    std::unique_ptr<vcl::INativeWindow> CreatePanelWindow(vcl::TPanel& /*panel*/,
                                                          vcl::INativeWindow& /*parent*/) override {
        return nullptr;
    }
    std::unique_ptr<vcl::INativeWindow>
    CreateButtonWindow(vcl::TButton& /*button*/, vcl::INativeWindow& /*parent*/) override {
        return nullptr;
    }
    vcl::TColor SystemColor(vcl::TSystemColor /*color*/) override { return vcl::clBlack; }
    std::int32_t FontPixelsPerInch() override { return 96; }
    std::int32_t NewWindowPixelsPerInch() override { return 96; }
    void PostToEventLoop(void (* /*call*/)()) override {}
    void EndPaintRound() override {}
    vcl::TShowState RequestedStartState() override { return vcl::TShowState::Normal; }
    void RunEventLoop() override {}
    void QuitEventLoop() override {}
    void ProcessEvents(int /*milliseconds*/) override {}
};

} // namespace testing_support

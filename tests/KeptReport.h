// An error report for in-process suites: keeps every report's text instead of showing it,
// each closed at once.
#pragma once

#include "platform/Forms.h"

#include <functional>
#include <vector>

namespace testing_support {

class TKeptReport final : public vcl::IErrorReport {
  public:
    std::vector<vcl::String> Texts;
    void Show(const vcl::String& /*title*/, const vcl::String& text,
              std::function<void()> closed) override {
        Texts.push_back(text);
        closed();
    }
    void ShowFatal(const vcl::String& /*title*/, const vcl::String& text) override {
        Texts.push_back(text);
    }
};

} // namespace testing_support

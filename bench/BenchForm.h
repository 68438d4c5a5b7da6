// What the paint benchmark and the peer check share to run the program's window in process:
// timers that never fire, errors printed, and the tank's level set directly.
#pragma once

#include "Unit1.h"
#include "platform/Forms.h"
#include "platform/Services.h"
#include "platform/SysUtils.h"
#include "platform/Timers.h"

#include <cstdint>
#include <cstdio>
#include <functional>

// Sets the tank's level directly, as a picture of a part-filled tank needs without a timer.
struct TForm1Access {
    static void SetTankLevel(TForm1& form, std::int32_t level) { form.FTankLevel = level; }
};

namespace bench {

// Timers never fire here: only painting is measured or compared.
class TIdleTimers final : public vcl::ITimerService {
  public:
    int Start(std::uint32_t, std::function<void()>) override { return ++FNext; }
    void Kill(int) override {}

  private:
    int FNext = 0;
};

class TPrintedReport final : public vcl::IErrorReport {
  public:
    void Show(const vcl::String&, const vcl::String& text, std::function<void()> closed) override {
        std::fprintf(stderr, "%s\n", vcl::StringToUtf8(text).c_str());
        closed();
    }
    void ShowFatal(const vcl::String&, const vcl::String& text) override {
        std::fprintf(stderr, "%s\n", vcl::StringToUtf8(text).c_str());
    }
};

// The running backend's services with idle timers and printed errors, while it lives.
class TQuietServices {
  public:
    TQuietServices() : FOverride(Quiet(FTimers, FReport)) {}

  private:
    TIdleTimers FTimers;
    TPrintedReport FReport;
    vcl::TServicesOverride FOverride;

    static vcl::TServices Quiet(TIdleTimers& timers, TPrintedReport& report) {
        vcl::TServices services = vcl::Services();
        services.Timers = &timers;
        services.ErrorReport = &report;
        return services;
    }
};

} // namespace bench

// Test doubles for the toolkit services and a fixture that creates the main window.
#pragma once

#include "ManualClock.h"
#include "Unit1.h"
#include "platform/Forms.h"
#include "platform/Platform.h"
#include "platform/Services.h"
#include "platform/SysUtils.h"
#include "platform/Timers.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// Reaches TForm1's private tank state, for states the buttons never produce.
struct TForm1Access {
    static void SetTankLevel(TForm1& form, std::int32_t level) { form.FTankLevel = level; }
    static void SetDirection(TForm1& form, std::int32_t direction) { form.FDirection = direction; }
    static void ForgetScaleDirections(TForm1& form) { form.FScaleDirections = {}; }
};

namespace testing_support {

// What happened to system timers, in order.
struct TTimerEvent {
    enum TKind { Arm, Kill, Refused } Kind;
    int Id = 0;
    std::uint32_t Interval = 0;
    friend bool operator==(const TTimerEvent&, const TTimerEvent&) = default;
    friend std::ostream& operator<<(std::ostream& out, const TTimerEvent& e) {
        static const char* names[] = {"Arm", "Kill", "Refused"};
        return out << names[e.Kind] << "(" << e.Id << ", " << e.Interval << ")";
    }
};

// A scripted timer service: records arms and kills, refuses on request, ticks on demand.
class TRecordingTimers final : public vcl::ITimerService {
  public:
    std::vector<TTimerEvent> Log;
    bool Refuse = false;
    // Refuses every start from this one on (1 = the first), as a system out of timers does.
    int RefuseFrom = 0;

    int Start(std::uint32_t interval, std::function<void()> onTick) override {
        ++FStarts;
        if (Refuse || (RefuseFrom > 0 && FStarts >= RefuseFrom)) {
            Log.push_back({TTimerEvent::Refused, 0, interval});
            return 0;
        }
        const int id = FNextId++;
        FActive[id] = {interval, std::move(onTick)};
        Log.push_back({TTimerEvent::Arm, id, interval});
        return id;
    }
    void Kill(int id) override {
        FActive.erase(id);
        Log.push_back({TTimerEvent::Kill, id, 0});
    }
    // Delivers one tick of timer's system timer; false when none is running for it.
    bool Fire(const vcl::TTimer& timer) {
        const auto it = FActive.find(timer.Handle());
        if (timer.Handle() == 0 || it == FActive.end())
            return false;
        const auto tick = it->second.Tick;
        tick();
        return true;
    }
    bool Running(const vcl::TTimer& timer) const {
        return timer.Handle() != 0 && FActive.count(timer.Handle()) != 0;
    }
    std::uint32_t IntervalOf(const vcl::TTimer& timer) const {
        const auto it = FActive.find(timer.Handle());
        return it == FActive.end() ? 0 : it->second.Interval;
    }

  private:
    struct TActive {
        std::uint32_t Interval;
        std::function<void()> Tick;
    };
    int FNextId = 1;
    int FStarts = 0;
    std::map<int, TActive> FActive;
};

// Records reports; a report stays open until the test dismisses it.
class TRecordingReport final : public vcl::IErrorReport {
  public:
    struct TEntry {
        vcl::String Title;
        vcl::String Text;
    };
    std::vector<TEntry> Shown;
    std::vector<TEntry> Fatal;

    void Show(const vcl::String& title, const vcl::String& text,
              std::function<void()> closed) override {
        Shown.push_back({title, text});
        FOpen.push_back(std::move(closed));
    }
    void ShowFatal(const vcl::String& title, const vcl::String& text) override {
        Fatal.push_back({title, text});
    }
    // Presses OK on every open report.
    void DismissAll() {
        auto open = std::move(FOpen);
        FOpen.clear();
        for (auto& closed : open)
            closed();
    }

  private:
    std::vector<std::function<void()>> FOpen;
};

// The running backend's services with the given timers and report in place of its own.
inline vcl::TServices WithTimersAndReport(vcl::ITimerService& timers, vcl::IErrorReport& report) {
    vcl::TServices services = vcl::Services();
    services.Timers = &timers;
    services.ErrorReport = &report;
    return services;
}

// An application object on the test doubles, and the main window created through it. Time
// stands still for the layer's rules that count it until the test moves Clock, as ticks come
// only when the test fires them.
class TForm1Fixture : public ::testing::Test {
  protected:
    TRecordingTimers Timers;
    TRecordingReport Report;
    TManualClock Clock;
    std::optional<vcl::TServicesOverride> Doubles;
    std::unique_ptr<vcl::TApplication> App;

    void SetUp() override {
        vcl::TServices doubles = WithTimersAndReport(Timers, Report);
        doubles.Clock = &Clock;
        Doubles.emplace(doubles);
        App = std::make_unique<vcl::TApplication>("/opt/velometra/bin/Velometra");
        FSavedPPI = vcl::Screen->FontPixelsPerInch();
        FSavedNewWindowPPI = vcl::Screen->NewWindowPixelsPerInch;
    }
    void TearDown() override {
        App.reset();
        Form1 = nullptr;
        Doubles.reset();
        vcl::Screen->SetFontPixelsPerInch(FSavedPPI);
        vcl::Screen->NewWindowPixelsPerInch = FSavedNewWindowPPI;
    }
    // Creates Form1 on a monitor of the given DPI, with fonts sized for the same DPI.
    TForm1& CreateForm(int dpi = 96) {
        vcl::Screen->SetFontPixelsPerInch(dpi);
        vcl::Screen->NewWindowPixelsPerInch = dpi;
        App->CreateForm(Form1);
        return *Form1;
    }
    // Ticks timer n times.
    void Tick(const vcl::TTimer& timer, int n = 1) {
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE(Timers.Fire(timer)) << "tick " << i << " found no running timer";
    }

  private:
    int FSavedPPI = 96;
    int FSavedNewWindowPPI = 96;
};

// The same, with Form1 already created at 96 DPI before each test.
class TCreatedForm1Fixture : public TForm1Fixture {
  protected:
    TForm1* Form = nullptr;
    void SetUp() override {
        TForm1Fixture::SetUp();
        Form = &CreateForm();
    }
};

inline std::string Utf8(const vcl::String& text) {
    return vcl::StringToUtf8(text);
}

} // namespace testing_support

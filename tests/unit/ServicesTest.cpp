// The layer's services come from one place, and a test's override of them ends with every
// one of them back as it was, whichever it replaced.
#include "platform/Services.h"
#include "BlendingRenderer.h"
#include "KeptReport.h"
#include "ManualClock.h"
#include "TestNames.h"
#include "WindowlessBackend.h"
#include "platform/Backend.h"
#include "platform/Clock.h"
#include "platform/Forms.h"
#include "platform/PaintRecord.h"
#include "platform/SysUtils.h"
#include "platform/Timers.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

namespace vcl {
// Which service is which, when a set differs.
void PrintTo(const TServices& services, std::ostream* out) {
    *out << "{Backend " << services.Backend << ", TextRenderer " << services.TextRenderer
         << ", SystemColors " << reinterpret_cast<const void*>(services.SystemColors) << ", Timers "
         << services.Timers << ", ErrorReport " << services.ErrorReport << ", Clock "
         << services.Clock << "}";
}
} // namespace vcl

namespace {

using testing_support::PrintTo;
using testing_support::TBlendingRenderer;
using testing_support::TKeptReport;
using testing_support::TManualClock;
using testing_support::TRowNames;
using vcl::TServices;
using vcl::TServicesOverride;

class TCountingTimers final : public vcl::ITimerService {
  public:
    int Starts = 0;
    int Start(std::uint32_t /*interval*/, std::function<void()> /*onTick*/) override {
        return ++Starts;
    }
    void Kill(int /*id*/) override {}
};

// A backend that makes no window and runs no loop: only its address is of use here.
class TIdleBackend final : public testing_support::TWindowlessBackend {
  public:
    vcl::ITimerService& Timers() override { return FTimers; }
    vcl::IErrorReport& ErrorReport() override { return FReport; }
    vcl::ITextRenderer& TextRenderer() override { return FText; }

  private:
    TCountingTimers FTimers;
    TKeptReport FReport;
    TBlendingRenderer FText;
};

vcl::TColor GreyColors(vcl::TSystemColor color) {
    return color == vcl::scBtnFace ? 0x808080 : 0x404040;
}
vcl::TColor TealColors(vcl::TSystemColor color) {
    return color == vcl::scBtnFace ? 0x808000 : 0x004040;
}

// Two of each service: the set installed first, and the replacements.
struct TTwoOfEach {
    TIdleBackend Backends[2];
    TBlendingRenderer Renderers[2];
    TCountingTimers Timers[2];
    TKeptReport Reports[2];
    vcl::TSystemColorLookup Colors[2] = {GreyColors, TealColors};
    TManualClock Clocks[2];

    TServices Set(int i) {
        return {&Backends[i], &Renderers[i], Colors[i], &Timers[i], &Reports[i], &Clocks[i]};
    }
};

struct TServiceRow {
    const char* Name;
    // Puts the second of this service into services.
    std::function<void(TServices&, TTwoOfEach&)> Replace;
    // Whether pixels painted before may differ after the replacement.
    bool Distrusts;
};

class ServicesOverrideTest : public ::testing::TestWithParam<TServiceRow> {
  protected:
    TTwoOfEach Two;
};

TEST_P(ServicesOverrideTest, ReplacesOneServiceAndPutsBackTheWholeSetItFound) {
    ASSERT_EQ(vcl::Services(), TServices{}) << "a test before this one left services installed";
    {
        const TServicesOverride first(Two.Set(0));
        ASSERT_EQ(vcl::Services(), Two.Set(0));
        TServices replaced = vcl::Services();
        GetParam().Replace(replaced, Two);
        ASSERT_NE(replaced, Two.Set(0)) << "the row replaces nothing";
        const std::uint64_t before = vcl::PaintTrustGeneration();
        std::uint64_t during = 0;
        {
            const TServicesOverride second(replaced);
            EXPECT_EQ(vcl::Services(), replaced);
            during = vcl::PaintTrustGeneration();
            EXPECT_EQ(during != before, GetParam().Distrusts);
        }
        EXPECT_EQ(vcl::Services(), Two.Set(0));
        EXPECT_EQ(vcl::PaintTrustGeneration() != during, GetParam().Distrusts)
            << "what was painted with the replacement is not kept once the old one is back";
    }
    EXPECT_EQ(vcl::Services(), TServices{});
}

INSTANTIATE_TEST_SUITE_P(
    EachService, ServicesOverrideTest,
    ::testing::Values(
        TServiceRow{"Backend",
                    [](TServices& into, TTwoOfEach& from) { into.Backend = &from.Backends[1]; },
                    false},
        TServiceRow{
            "TextRenderer",
            [](TServices& into, TTwoOfEach& from) { into.TextRenderer = &from.Renderers[1]; },
            true},
        TServiceRow{"SystemColors",
                    [](TServices& into, TTwoOfEach& from) { into.SystemColors = from.Colors[1]; },
                    true},
        TServiceRow{"Timers",
                    [](TServices& into, TTwoOfEach& from) { into.Timers = &from.Timers[1]; },
                    false},
        TServiceRow{"ErrorReport",
                    [](TServices& into, TTwoOfEach& from) { into.ErrorReport = &from.Reports[1]; },
                    false},
        TServiceRow{"Clock",
                    [](TServices& into, TTwoOfEach& from) { into.Clock = &from.Clocks[1]; }, false},
        TServiceRow{"All", [](TServices& into, TTwoOfEach& from) { into = from.Set(1); }, true}),
    TRowNames());

// What the layer uses is what is installed now: each reader follows an override and its end.
TEST(ServicesTest, TheLayerUsesTheInstalledSet) {
    TTwoOfEach two;
    const TServicesOverride first(two.Set(0));
    vcl::TApplication application("/opt/velometra/bin/Velometra");
    vcl::TTimer timer(nullptr);
    timer.SetOnTimer([](vcl::TObject*) {});
    for (const int i : {1, 0}) {
        const TServicesOverride current(two.Set(i));
        EXPECT_EQ(vcl::Backend(), &two.Backends[i]);
        EXPECT_EQ(vcl::TextRenderer(), &two.Renderers[i]);
        EXPECT_EQ(vcl::TimerService(), &two.Timers[i]);
        EXPECT_EQ(&vcl::Clock(), &two.Clocks[i]);
        EXPECT_EQ(vcl::ColorToRGB(vcl::clBtnFace), two.Colors[i](vcl::scBtnFace));
        EXPECT_EQ(vcl::ColorToRGB(vcl::clWindowText), two.Colors[i](vcl::scWindowText));

        const int starts = two.Timers[i].Starts;
        timer.SetInterval(100U + static_cast<std::uint32_t>(i));
        EXPECT_EQ(two.Timers[i].Starts, starts + 1) << "the timer was armed elsewhere";

        application.HandleException(vcl::Exception(u"Boom"));
        EXPECT_EQ(two.Reports[i].Texts, std::vector<vcl::String>{u"Boom."});
    }
}

// Without a clock of their own, the rules that count time read the steady clock.
TEST(ServicesTest, WithoutAClockTheLayerReadsTheSteadyClock) {
    const TServicesOverride none(TServices{});
    EXPECT_EQ(&vcl::Clock(), &vcl::SteadyClock());
}

// Without a colour lookup the classic desktop colours stand in.
TEST(ServicesTest, WithoutALookupSystemColoursAreTheDesktopDefaults) {
    const TServicesOverride none(TServices{});
    EXPECT_EQ(vcl::ColorToRGB(vcl::clBtnFace), 0xF0F0F0);
    EXPECT_EQ(vcl::ColorToRGB(vcl::clWindowText), vcl::clBlack);
    EXPECT_EQ(vcl::ColorToRGB(vcl::clBtnHighlight), vcl::clWhite);
    EXPECT_EQ(vcl::ColorToRGB(vcl::clBtnShadow), 0xA0A0A0);
}

// The first application object is Application while it lives; a test needs no wiring.
TEST(ServicesTest, TheFirstApplicationObjectIsApplicationWhileItLives) {
    ASSERT_EQ(vcl::Application, nullptr);
    {
        const vcl::TApplication first("/opt/velometra/bin/Velometra");
        EXPECT_EQ(vcl::Application, &first);
        {
            const vcl::TApplication second("/opt/velometra/bin/Other");
            EXPECT_EQ(vcl::Application, &first);
        }
        EXPECT_EQ(vcl::Application, &first);
    }
    EXPECT_EQ(vcl::Application, nullptr);
}

} // namespace

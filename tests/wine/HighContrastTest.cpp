// Velometra.exe under Wine with high-contrast system colours set in the prefix before the
// program starts: the panels take the black face; the dial and the tank keep the pixels of the
// default colours, since the labels fall back to black on the white dial.
#include "TestNames.h"
#include "WindowLayout.h"
#include "XSession.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

using namespace e2e;
using namespace std::chrono_literals;

namespace {

using testing_support::TDpiNames;

const char* const kColourNames[] = {"WindowText", "Window", "ButtonFace", "ButtonText"};
const char* const kHighContrast[] = {"255 255 255", "0 0 0", "0 0 0", "255 255 255"};

// A command in the Wine prefix of dpi, on display (the prefix's first program fixes its
// desktop's display for every later one); its exit code.
std::string gDisplay;
int InPrefix(int dpi, const std::string& command) {
    const char* wine = std::getenv("VELOMETRA_WINE");
    const std::string line = "DISPLAY=" + gDisplay + " WINEPREFIX='" +
                             std::string(std::getenv("VELOMETRA_WINE_PREFIXES")) + "/" +
                             std::to_string(dpi) + "' WINEDEBUG=-all '" +
                             (wine != nullptr ? wine : "/usr/lib/wine/wine64") + "' " + command +
                             " >/dev/null 2>&1";
    return std::system(line.c_str());
}

// The high-contrast colours in the prefix's registry for as long as it lives; removing the
// values gives the prefix back Wine's own colours.
class THighContrastColours {
  public:
    explicit THighContrastColours(int dpi) : FDpi(dpi) {
        for (int i = 0; i < 4; ++i)
            FSet &= InPrefix(dpi, std::string("reg add 'HKCU\\Control Panel\\Colors' /v ") +
                                      kColourNames[i] + " /t REG_SZ /d '" + kHighContrast[i] +
                                      "' /f") == 0;
    }
    ~THighContrastColours() { Remove(FDpi); }
    THighContrastColours(const THighContrastColours&) = delete;
    THighContrastColours& operator=(const THighContrastColours&) = delete;
    bool Set() const { return FSet; }
    static void Remove(int dpi) {
        for (const char* name : kColourNames)
            InPrefix(dpi,
                     std::string("reg delete 'HKCU\\Control Panel\\Colors' /v ") + name + " /f");
    }

  private:
    int FDpi;
    bool FSet = true;
};

// Both panels' faces just inside their top-left corners.
void ExpectBlackPanels(const TPicture& p, const TScaled& s) {
    for (const TLayoutBox& panel : kPanels)
        EXPECT_TRUE(IsBlack(p.At(s(panel.Left) + s(4), s(panel.Top) + s(4))))
            << "panel at " << panel.Left << ": " << std::hex
            << p.At(s(panel.Left) + s(4), s(panel.Top) + s(4));
}

struct TRun {
    TXServer Server;
    TProgram Program;
    std::optional<TWindow> Window;
    explicit TRun(int dpi)
        : Program(Server, ExecutablePath(), dpi),
          Window(TWindow::Find(Server, "DIDATTICA PER LE SCUOLE", 20s)) {
        if (Window)
            std::this_thread::sleep_for(700ms); // first paint
    }
};

class HighContrastTest : public ::testing::TestWithParam<int> {
  protected:
    std::optional<TXServer> RegistryServer; // the display of the registry edits
    void SetUp() override {
        ASSERT_NE(std::getenv("VELOMETRA_LAUNCHER"), nullptr);
        ASSERT_NE(std::getenv("VELOMETRA_WINE_PREFIXES"), nullptr);
        RegistryServer.emplace();
        gDisplay = RegistryServer->Name();
    }
};

TEST_P(HighContrastTest, SetBeforeTheStartPanelsAreBlackAndThePaintBoxesUnchanged) {
    const int dpi = GetParam();
    const TScaled s{dpi};
    THighContrastColours::Remove(dpi);
    std::optional<TPicture> plain;
    {
        TRun run(dpi);
        ASSERT_TRUE(run.Window) << run.Program.ErrorOutput();
        plain = run.Window->Grab();
    }
    THighContrastColours colours(dpi);
    ASSERT_TRUE(colours.Set());
    TRun run(dpi);
    ASSERT_TRUE(run.Window) << run.Program.ErrorOutput();
    const TPicture high = run.Window->Grab();
    SaveShot(*plain, "schemes-wine-default-" + std::to_string(dpi));
    SaveShot(high, "schemes-wine-high-contrast-" + std::to_string(dpi));

    EXPECT_FALSE(IsBlack(plain->At(s(8) + s(4), s(8) + s(4)))) << "the default face is black";
    ExpectBlackPanels(high, s);
    EXPECT_TRUE(SameIn(*plain, high, DialSurface(s))) << "the dial changed with the colours";
    EXPECT_TRUE(SameIn(*plain, high, TankSurface(s))) << "the tank changed with the colours";
}

INSTANTIATE_TEST_SUITE_P(Dpi, HighContrastTest, ::testing::Values(96, 144), TDpiNames());

} // namespace

// The real executable under a dark palette that the desktop delivers (the qt6ct platform
// theme): the panels take the dark face while both paint boxes keep the default picture, as
// the labels fall back to black on the white dial.
#include "TestNames.h"
#include "WindowLayout.h"
#include "XSession.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

using namespace e2e;
using namespace std::chrono_literals;

namespace {

using testing_support::TDpiNames;

// A private configuration folder, removed at the end.
class TConfigHome {
  public:
    TConfigHome() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "velometra-scheme-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            FPath = pattern;
    }
    ~TConfigHome() {
        std::error_code ignored;
        if (!FPath.empty())
            std::filesystem::remove_all(FPath, ignored);
    }
    TConfigHome(const TConfigHome&) = delete;
    TConfigHome& operator=(const TConfigHome&) = delete;
    const std::string& Path() const { return FPath; }

  private:
    std::string FPath;
};

// The window's picture of one run of the program on its own server.
std::optional<TPicture> PictureOfRun(int dpi, const TProgram::TEnvironment& environment,
                                     std::string& errors) {
    TXServer server;
    TProgram program(server, ExecutablePath(), dpi, environment);
    const auto window = TWindow::Find(server, "DIDATTICA PER LE SCUOLE", 15s);
    if (!window) {
        errors = program.ErrorOutput();
        return std::nullopt;
    }
    std::this_thread::sleep_for(500ms); // first paint
    return window->Grab();
}

// Dark: each channel below 100 on average (Brightness sums the three).
bool IsDark(std::uint32_t rgb) {
    return Brightness(rgb) < 3 * 100;
}

class DarkPaletteTest : public ::testing::TestWithParam<int> {};

TEST_P(DarkPaletteTest, PanelsTurnDarkWhileBothPaintBoxesKeepTheDefaultPicture) {
    const int dpi = GetParam();
    const TScaled s{dpi};
    TConfigHome plainHome, darkHome;
    ASSERT_FALSE(plainHome.Path().empty());
    ASSERT_FALSE(darkHome.Path().empty());
    std::filesystem::create_directories(darkHome.Path() + "/qt6ct");
    {
        std::ofstream conf(darkHome.Path() + "/qt6ct/qt6ct.conf");
        conf << "[Appearance]\ncolor_scheme_path=/usr/share/qt6ct/colors/darker.conf\n"
                "custom_palette=true\n";
    }
    ASSERT_TRUE(std::filesystem::exists("/usr/share/qt6ct/colors/darker.conf"));

    std::string errors;
    const auto plain = PictureOfRun(
        dpi, {{"QT_QPA_PLATFORMTHEME", ""}, {"XDG_CONFIG_HOME", plainHome.Path()}}, errors);
    ASSERT_TRUE(plain) << "no window in the default run; stderr: " << errors;
    const auto dark = PictureOfRun(
        dpi, {{"QT_QPA_PLATFORMTHEME", "qt6ct"}, {"XDG_CONFIG_HOME", darkHome.Path()}}, errors);
    ASSERT_TRUE(dark) << "no window in the dark run; stderr: " << errors;
    SaveShot(*plain, "schemes-default-" + std::to_string(dpi));
    SaveShot(*dark, "schemes-dark-" + std::to_string(dpi));

    // The dark palette took effect: the window face and the panel faces are dark.
    const std::uint32_t face = dark->At(2, 2);
    EXPECT_TRUE(IsDark(face)) << std::hex << face;
    EXPECT_FALSE(IsDark(plain->At(2, 2))) << "the default run is not light";
    for (const TLayoutBox& p : kPanels) {
        const std::uint32_t panel = dark->At(s(p.Left) + s(4), s(p.Top) + s(4));
        EXPECT_TRUE(IsDark(panel)) << "panel at " << p.Left << ": " << std::hex << panel;
    }
    EXPECT_EQ(PanelBevelFaults(*dark, s, face), std::vector<std::string>{});

    // The paint boxes draw the same pixels as under the default colours.
    EXPECT_TRUE(SameIn(*plain, *dark, DialSurface(s))) << "the dial changed with the palette";
    EXPECT_TRUE(SameIn(*plain, *dark, TankSurface(s))) << "the tank changed with the palette";
    if (HasFailure()) {
        SaveShot(*plain, "DarkPalette.default." + std::to_string(dpi));
        SaveShot(*dark, "DarkPalette.dark." + std::to_string(dpi));
    }
}

INSTANTIATE_TEST_SUITE_P(Dpi, DarkPaletteTest, ::testing::Values(96, 144), TDpiNames());

} // namespace

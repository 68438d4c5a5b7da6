// The real executable in a real X server, driven only from outside.
#include "XSession.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

using namespace e2e;
using namespace std::chrono_literals;

namespace {

int MulDiv(int a, int b, int c) {
    return static_cast<int>((static_cast<long long>(a) * b + c / 2) / c);
}

int Brightness(std::uint32_t rgb) {
    return ((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF);
}

// A window at one DPI: every 96-DPI layout value goes through the same edge scaling.
struct TScaled {
    int Dpi;
    int operator()(int value) const { return MulDiv(value, Dpi, 96); }
};

class E2eTest : public ::testing::TestWithParam<int> {
  protected:
    std::unique_ptr<TXServer> Server;
    std::unique_ptr<TProgram> Program;
    std::optional<TWindow> Window;
    TScaled S{96};

    void SetUp() override {
        S = TScaled{GetParam()};
        Server = std::make_unique<TXServer>();
        Program = std::make_unique<TProgram>(*Server, ExecutablePath(), GetParam());
        Window = TWindow::Find(*Server, "DIDATTICA PER LE SCUOLE", 15s);
        ASSERT_TRUE(Window) << "no window appeared; stderr: " << Program->ErrorOutput();
        std::this_thread::sleep_for(300ms); // first paint
    }
    void TearDown() override {
        if (HasFailure() && Window) {
            const char* dir = std::getenv("VELOMETRA_ARTIFACTS");
            const std::filesystem::path folder = dir != nullptr ? dir : "e2e-artifacts";
            std::filesystem::create_directories(folder);
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            std::string name = std::string(info->test_suite_name()) + "." + info->name();
            for (char& c : name)
                if (c == '/')
                    c = '_';
            Window->Grab().Save((folder / (name + ".png")).string());
        }
        Program.reset();
        Server.reset();
    }
};

TEST_P(E2eTest, ClientAreaAndBevelledPanelsWhereTheLayoutPutsThem) {
    EXPECT_EQ(Window->Width(), S(685));
    EXPECT_EQ(Window->Height(), S(356));
    const TPicture picture = Window->Grab();
    const std::uint32_t face = picture.At(2, 2);
    // Each panel: raised bevel, lighter on its top row, darker on its bottom row.
    const struct {
        int Left, Top, Width, Height;
    } panels[] = {{8, 8, 213, 273}, {246, 8, 423, 273}};
    for (const auto& p : panels) {
        const int left = S(p.Left), top = S(p.Top);
        const int right = S(p.Left + p.Width), bottom = S(p.Top + p.Height);
        const int middle = (left + right) / 2;
        EXPECT_GT(Brightness(picture.At(middle, top)), Brightness(face)) << "top bevel at " << left;
        EXPECT_LT(Brightness(picture.At(middle, bottom - 1)), Brightness(face)) << "bottom bevel";
        EXPECT_LT(Brightness(picture.At(right - 1, (top + bottom) / 2)), Brightness(face));
        EXPECT_EQ(picture.At(middle, top - 1), face) << "nothing above the panel";
    }
    // Each button stands out from the window face somewhere inside its box.
    const struct {
        int Left, Top, Width, Height;
    } buttons[] = {{16, 306, 117, 37}, {336, 287, 97, 37}, {447, 287, 97, 37}, {561, 287, 97, 37}};
    for (const auto& b : buttons) {
        const int differing =
            picture.Count(S(b.Left), S(b.Top), S(b.Left + b.Width), S(b.Top + b.Height),
                          [face](std::uint32_t c) { return c != face; });
        EXPECT_GT(differing, S(b.Width) * 2) << "button at " << b.Left << "," << b.Top;
    }
}

TEST_P(E2eTest, ClosingTheWindowWithBothTimersRunningExitsWithZeroWithinASecond) {
    // Start the sweep so both timers run.
    Window->Click(S(16) + S(117) / 2, S(306) + S(37) / 2);
    std::this_thread::sleep_for(200ms);
    Window->RequestClose();
    const auto code = Program->WaitExit(1000ms);
    ASSERT_TRUE(code.has_value()) << "still running a second after the close request";
    EXPECT_EQ(*code, 0);
}

INSTANTIATE_TEST_SUITE_P(Dpi, E2eTest, ::testing::Values(96, 144),
                         [](const auto& param) { return "At" + std::to_string(param.param); });

} // namespace

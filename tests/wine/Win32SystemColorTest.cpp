// The system's colours as the Win32 backend reads them: once, since every tick paints with them,
// and again when the system says they changed.
#include "Win32Fixture.h"

#include "platform/Controls.h"
#include "platform/Graphics.h"

#include <string>

using namespace vcl;
using velometra_test::PanelPixel;
using velometra_test::Win32WindowTest;

namespace {

// The face colour the test gives, in place of GetSysColor's.
COLORREF gFace = RGB(240, 240, 240);
int gFaceReads = 0;

struct TColourMessage {
    const char* Name;
    UINT Message;
};

class Win32SystemColourTest : public Win32WindowTest,
                              public ::testing::WithParamInterface<TColourMessage> {
  protected:
    void SetUp() override {
        gFace = RGB(240, 240, 240);
        gFaceReads = 0;
        win32::SetSystemColorSource([](int index) {
            if (index != COLOR_BTNFACE)
                return GetSysColor(index);
            ++gFaceReads;
            return gFace;
        });
        Start();
    }
    void TearDown() override {
        Win32WindowTest::TearDown();
        win32::SetSystemColorSource(nullptr);
    }
};

TEST_P(Win32SystemColourTest, ReadOnceAndReadAgainWhenTheSystemSaysTheyChanged) {
    const TPanel& panel = *Form1->Panel1;
    // Between the bevel and the dial: the panel's face.
    EXPECT_EQ(PanelPixel(panel, 3, 3), RGB(240, 240, 240));
    EXPECT_EQ(gFaceReads, 1);
    TPlatform::ProcessEvents(300); // the tank's timer paints with the face on every tick
    EXPECT_EQ(gFaceReads, 1);

    gFace = RGB(200, 220, 180);
    EXPECT_EQ(win32::SystemColor(scBtnFace), static_cast<TColor>(RGB(240, 240, 240)));
    SendMessageW(FormWnd(), GetParam().Message, 0, 0);
    EXPECT_EQ(win32::SystemColor(scBtnFace), static_cast<TColor>(gFace));
    TPlatform::ProcessEvents(200);
    EXPECT_EQ(PanelPixel(panel, 3, 3), gFace);
}

INSTANTIATE_TEST_SUITE_P(Messages, Win32SystemColourTest,
                         ::testing::Values(TColourMessage{"SysColorChange", WM_SYSCOLORCHANGE},
                                           TColourMessage{"SettingChange", WM_SETTINGCHANGE},
                                           TColourMessage{"ThemeChanged", WM_THEMECHANGED}),
                         [](const auto& row) { return std::string(row.param.Name); });

} // namespace

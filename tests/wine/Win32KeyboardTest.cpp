// Dialog navigation in the program's window: the arrow keys move the focus among the buttons
// and never onto a panel, which cannot show a focus.
#include "Win32Fixture.h"
#include "platform/SysUtils.h"

#include <string>

using namespace vcl;
using velometra_test::Win32WindowTest;

namespace {

class Win32ArrowKeyTest : public Win32WindowTest, public ::testing::WithParamInterface<WPARAM> {
  protected:
    void SetUp() override { Start(); }
};

TEST_P(Win32ArrowKeyTest, StaysAmongTheButtons) {
    const WPARAM key = GetParam();
    for (TButton* from : {Form1->ButtonContagiri, Form1->Button2, Form1->Button3, Form1->Button4}) {
        HWND start = win32::Wnd(*from);
        SetFocus(start);
        ASSERT_EQ(GetFocus(), start);
        // Three presses walk past the end of the group and round again.
        for (int press = 0; press < 5; ++press) {
            MSG message{GetFocus(), WM_KEYDOWN, key, 0, 0, {}};
            IsDialogMessageW(FormWnd(), &message);
            TControl* focused = win32::ControlOf(GetFocus());
            EXPECT_NE(dynamic_cast<TButton*>(focused), nullptr)
                << "from " << StringToUtf8(from->Name()) << " after press " << press;
        }
        // And dialog navigation would take none of the panels as the next item.
        for (const BOOL previous : {FALSE, TRUE}) {
            HWND next = GetNextDlgGroupItem(FormWnd(), start, previous);
            EXPECT_NE(dynamic_cast<TButton*>(win32::ControlOf(next)), nullptr);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, Win32ArrowKeyTest,
                         ::testing::Values(VK_RIGHT, VK_DOWN, VK_LEFT, VK_UP), [](const auto& row) {
                             switch (row.param) {
                             case VK_RIGHT:
                                 return std::string("Right");
                             case VK_DOWN:
                                 return std::string("Down");
                             case VK_LEFT:
                                 return std::string("Left");
                             default:
                                 return std::string("Up");
                             }
                         });

} // namespace

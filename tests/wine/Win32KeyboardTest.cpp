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

namespace {

class Win32FocusTest : public Win32WindowTest {
  protected:
    void SetUp() override { Start(); }
};

// Another program's window takes the activation and gives it back: the focus returns to the
// button that had it, not to the first one.
TEST_F(Win32FocusTest, TheLastFocusedButtonHasTheFocusWhenTheWindowIsActivatedAgain) {
    HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_OVERLAPPED | WS_VISIBLE, 700, 10, 100,
                                 60, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(other, nullptr);
    for (TButton* button : {Form1->Button3, Form1->Button2, Form1->Button4}) {
        SetActiveWindow(FormWnd());
        SetFocus(win32::Wnd(*button));
        ASSERT_EQ(GetFocus(), win32::Wnd(*button));
        SetActiveWindow(other);
        TPlatform::ProcessEvents(50);
        ASSERT_NE(GetActiveWindow(), FormWnd());
        SetActiveWindow(FormWnd());
        TPlatform::ProcessEvents(50);
        EXPECT_EQ(GetFocus(), win32::Wnd(*button)) << StringToUtf8(button->Name());
    }
    DestroyWindow(other);
}

} // namespace

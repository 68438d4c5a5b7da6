// The message loop and the keyboard it serves: Tab and the arrow keys move among the tab
// stops in tab order as in a dialog, Enter and Space click the focused button, and timer
// ticks and posted calls go straight to the application window.
#include "platform/win32/Win32Backend.h"

namespace vcl::win32 {

namespace {

// Enter on a focused button clicks it, as Space does; the dialog manager would instead
// look for a default button, which this window does not have.
bool ClickOnEnter(const MSG& message) {
    if (message.message != WM_KEYDOWN || message.wParam != VK_RETURN)
        return false;
    auto* button = dynamic_cast<TButton*>(ControlOf(message.hwnd));
    if (button == nullptr)
        return false;
    button->Click();
    return true;
}

} // namespace

void RunMessageLoop() {
    HWND main = Application != nullptr && Application->MainForm() != nullptr
                    ? Wnd(*Application->MainForm())
                    : nullptr;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Timer ticks and posted calls reach the hidden application window, where no key
        // arrives: they skip the keyboard handling.
        if (message.hwnd == AppWindow()) {
            DispatchMessageW(&message);
            continue;
        }
        if (ClickOnEnter(message))
            continue;
        // Tab, Shift+Tab and Space on the buttons, as in a dialog.
        if (main != nullptr && IsDialogMessageW(main, &message) != 0)
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

} // namespace vcl::win32

// The names a desktop matches a window by: started as the lowercase command the package
// installs (a link to the executable), the program's X11 window class is the desktop entry's
// name, which is also its Wayland app id and its StartupWMClass. The window's title and the
// program's own name for itself stay "Velometra".
#include "XSession.h"

#include <gtest/gtest.h>

// After GoogleTest: Xlib defines Bool and None as macros.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include <unistd.h>

using namespace e2e;
using namespace std::chrono_literals;

namespace {

// The desktop entry's id less ".desktop", as the build names it.
std::string DesktopName() {
    std::string id = VELOMETRA_DESKTOP_ID;
    return id.substr(0, id.size() - std::string(".desktop").size());
}

// WM_CLASS: the instance name, then the class name.
std::optional<std::pair<std::string, std::string>> WindowClass(Display* display,
                                                               unsigned long window) {
    XClassHint hint{};
    if (XGetClassHint(display, window, &hint) == 0)
        return std::nullopt;
    std::pair<std::string, std::string> names{hint.res_name != nullptr ? hint.res_name : "",
                                              hint.res_class != nullptr ? hint.res_class : ""};
    XFree(hint.res_name);
    XFree(hint.res_class);
    return names;
}

class DesktopNameTest : public ::testing::Test {
  protected:
    // A folder holding the lowercase command, linked to the built executable as the package
    // links it.
    std::filesystem::path Folder;
    std::filesystem::path Command;
    void SetUp() override {
        Folder = std::filesystem::temp_directory_path() /
                 ("velometra-desktop-name-" + std::to_string(getpid()));
        std::filesystem::create_directories(Folder);
        Command = Folder / DesktopName();
        std::filesystem::remove(Command);
        std::filesystem::create_symlink(std::filesystem::absolute(ExecutablePath()), Command);
    }
    void TearDown() override { std::filesystem::remove_all(Folder); }
};

TEST_F(DesktopNameTest, TheWindowsClassIsTheDesktopEntrysName) {
    ASSERT_EQ(DesktopName(), "velometra");
    TXServer server;
    TProgram program(server, Command.string(), 96);
    const auto window = TWindow::Find(server, "DIDATTICA PER LE SCUOLE", 15s);
    ASSERT_TRUE(window) << "no window appeared; stderr: " << program.ErrorOutput();
    const auto names = WindowClass(server.Connection(), window->Id());
    ASSERT_TRUE(names) << "the window has no WM_CLASS";
    EXPECT_EQ(names->first, DesktopName());
    EXPECT_EQ(names->second, DesktopName());
}

// Without a display the lowercase command says why in the program's own name: the name its
// error report carries.
TEST_F(DesktopNameTest, TheLowercaseCommandStillCallsItselfVelometra) {
    TXServer server;
    TProgram program(server, Command.string(), 96, {{"DISPLAY", ""}});
    ASSERT_EQ(program.WaitExit(10s), 1);
    EXPECT_EQ(program.ErrorOutput(),
              "Velometra: cannot start: no display could be opened (DISPLAY is not set)\n");
}

} // namespace

// The real executable on a real Wayland compositor: weston with its X11 backend inside an
// Xvfb, kiosk shell (the window at the output's top-left corner), at output scale 1 and 2.
// The composed picture is read back from that Xvfb and set beside the same program on X11 at
// the DPI the scale stands for.
#include "WindowLayout.h"
#include "XSession.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// After gtest: Xlib defines None.
#include <X11/Xlib.h>

using namespace e2e;
using namespace std::chrono_literals;

namespace {

// weston on server, with a private runtime folder, until destroyed or Stop.
class TWeston {
  public:
    TWeston(const TXServer& server, int scale) {
        char folder[] = "/tmp/velometra-wayland-XXXXXX";
        if (mkdtemp(folder) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        FRuntime = folder;
        chmod(folder, 0700);
        FPid = fork();
        if (FPid == 0) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            setenv("DISPLAY", server.Name().c_str(), 1);
            setenv("XDG_RUNTIME_DIR", folder, 1);
            const std::string scaleOption = "--scale=" + std::to_string(scale);
            execlp("weston", "weston", "--backend=x11-backend.so", "--shell=kiosk-shell.so",
                   "--use-pixman", "--width=800", "--height=500", scaleOption.c_str(),
                   "--socket=velometra-0", "--idle-time=0", static_cast<char*>(nullptr));
            _exit(127);
        }
        const auto deadline = std::chrono::steady_clock::now() + 15s;
        while (!std::filesystem::exists(FRuntime / "velometra-0") &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        if (!std::filesystem::exists(FRuntime / "velometra-0"))
            throw std::runtime_error("weston did not start");
    }
    ~TWeston() {
        Stop();
        std::error_code ignored;
        std::filesystem::remove_all(FRuntime, ignored);
    }
    TWeston(const TWeston&) = delete;
    TWeston& operator=(const TWeston&) = delete;

    // What a program needs to reach this compositor, and only it.
    TProgram::TEnvironment Environment() const {
        return {{"DISPLAY", ""},
                {"XDG_RUNTIME_DIR", FRuntime.string()},
                {"WAYLAND_DISPLAY", "velometra-0"},
                {"QT_QPA_PLATFORM", "wayland"}};
    }
    // Ends the compositor, as the end of a session does.
    void Stop() {
        if (FPid > 0) {
            kill(FPid, SIGTERM);
            waitpid(FPid, nullptr, 0);
            FPid = -1;
        }
    }

  private:
    pid_t FPid = -1;
    std::filesystem::path FRuntime;
};

// The part of picture at (left, top), width × height.
TPicture Crop(const TPicture& picture, int left, int top, int width, int height) {
    TPicture part;
    part.Width = width;
    part.Height = height;
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x)
            part.Pixels.push_back(x < picture.Width && y < picture.Height ? picture.At(x, y) : 0);
    return part;
}

// The two instruments' paint boxes in the 96-DPI layout, in client coordinates.
struct TBox {
    const char* Name;
    int Left, Top, Width, Height;
};
constexpr TBox Boxes[] = {{"PaintBox1", 16, 16, 193, 253}, {"PaintBox2", 252, 16, 381, 253}};

std::string Save(const TPicture& picture, const std::string& name) {
    const std::string path = ArtifactPath(name);
    picture.Save(path);
    return path;
}

class WaylandTest : public ::testing::TestWithParam<int> {};

TEST_P(WaylandTest, DrawsAsX11AtTheScaledDpiAndEndsWithZeroWhenTheCompositorGoes) {
    const int scale = GetParam();
    const TScaled s{96 * scale};

    // The reference: X11 at the DPI the scale stands for.
    TPicture reference;
    {
        TXServer server;
        TProgram program(server, ExecutablePath(), 96 * scale);
        const auto window = TWindow::Find(server, "DIDATTICA PER LE SCUOLE", 15s);
        ASSERT_TRUE(window) << "no X11 window; stderr: " << program.ErrorOutput();
        std::this_thread::sleep_for(500ms);
        reference = window->Grab();
        ASSERT_EQ(reference.Width, s(685));
    }

    TXServer host;
    TWeston weston(host, scale);
    const auto output = TWindow::Find(host, "Weston Compositor", 15s);
    ASSERT_TRUE(output) << "weston's output window did not appear";
    // weston draws its pointer into the picture: off to the output's far corner with it.
    XWarpPointer(host.Connection(), 0, output->Id(), 0, 0, 0, 0, 800 * scale - 1, 500 * scale - 1);
    XSync(host.Connection(), False);
    TProgram program(host, ExecutablePath(), 0, weston.Environment());

    // Both boxes as on X11, pixel for pixel, once the window is up.
    TPicture picture;
    bool same = false;
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    while (!same && std::chrono::steady_clock::now() < deadline && program.Running()) {
        std::this_thread::sleep_for(200ms);
        picture = output->Grab();
        same = true;
        for (const TBox& box : Boxes) {
            same = same &&
                   Crop(picture, s(box.Left), s(box.Top), s(box.Width), s(box.Height)).Pixels ==
                       Crop(reference, s(box.Left), s(box.Top), s(box.Width), s(box.Height)).Pixels;
        }
    }
    const std::string name = "Wayland.scale" + std::to_string(scale);
    EXPECT_TRUE(same) << "the instruments differ from X11 at " << 96 * scale
                      << " DPI; Wayland: " << Save(picture, name)
                      << ", X11: " << Save(reference, name + ".x11")
                      << "; stderr: " << program.ErrorOutput();
    for (const TBox& box : Boxes) {
        const TPicture wayland =
            Crop(picture, s(box.Left), s(box.Top), s(box.Width), s(box.Height));
        const TPicture x11 = Crop(reference, s(box.Left), s(box.Top), s(box.Width), s(box.Height));
        int differing = 0;
        for (std::size_t i = 0; i < x11.Pixels.size(); ++i)
            differing += wayland.Pixels[i] != x11.Pixels[i] ? 1 : 0;
        EXPECT_EQ(differing, 0) << box.Name << " pixels that differ from X11";
    }

    // The kiosk shell gives the window the whole output, whose 800 × 500 logical pixels are
    // scale times as many device pixels: the client area covers them all, and in it the
    // panels' bevels sit where the 96-DPI layout puts them, scaled, one device pixel wide.
    // The face below the dial's panel, clear of the pointer and of the buttons; the output's
    // far corner is where the pointer may be.
    const std::uint32_t face = picture.At(s(4), s(300));
    EXPECT_EQ(picture.At(800 * scale - 20, 500 * scale - 20), face)
        << "the client area does not cover the output";
    EXPECT_EQ(PanelBevelFaults(picture, s, face), std::vector<std::string>{});

    // The compositor goes: the program ends as a closed window does.
    weston.Stop();
    const std::optional<int> code = program.WaitExit(ExitLimit());
    ASSERT_TRUE(code) << "the program did not end with its compositor";
    EXPECT_EQ(*code, 0) << program.ErrorOutput();
}

INSTANTIATE_TEST_SUITE_P(Scale, WaylandTest, ::testing::Values(1, 2),
                         [](const auto& param) { return "x" + std::to_string(param.param); });

} // namespace

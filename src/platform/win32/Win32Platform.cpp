// The Win32 backend's share of the process: window classes, the application window,
// timers, message boxes, fonts, system colours and the screen's DPI.
#include "platform/Backend.h"
#include "platform/PaintQueue.h"
#include "platform/SysUtils.h"
#include "platform/win32/Win32Backend.h"

#include <commctrl.h>
#include <objbase.h>

#include <array>
#include <bitset>
#include <memory>
#include <tuple>
#include <vector>

namespace vcl {

namespace win32 {

namespace {

constexpr UINT kReportMessage = WM_APP + 1;
// Carries a call posted to the event loop: lParam is the function to run.
constexpr UINT kPostedCallMessage = WM_APP + 2;
constexpr wchar_t kAppClass[] = L"VelometraApplication";

HWND gAppWindow = nullptr;
TWin32TimerService* gTimers = nullptr;
String gSegoeSubstitute;
std::map<std::pair<String, std::int32_t>, HFONT> gFonts;

LRESULT AppMessage(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_TIMER:
        if (gTimers != nullptr) {
            // The paints a tick queues are served as soon as its handler returns, without
            // another trip through the message queue.
            const TPaintBatch batch;
            gTimers->Dispatch(wParam);
        }
        return 0;
    case kPostedCallMessage:
        reinterpret_cast<void (*)()>(lParam)();
        return 0;
    case kReportMessage:
        OpenPostedReport(lParam);
        return 0;
    default:
        return DefWindowProcW(wnd, message, wParam, lParam);
    }
}

LRESULT CALLBACK AppProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return Sealed(TCallback::AppProc, LRESULT{0},
                  [&] { return AppMessage(wnd, message, wParam, lParam); });
}

template <class F> F Lookup(const wchar_t* module, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(SystemFunction(module, name)));
}

TDpiSource gDpiSource;
std::function<void(TCallback)> gProbe;

using TGetDpiForWindow = UINT(WINAPI*)(HWND);
using TAdjustForDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
using TGetDpiForMonitor = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);

UINT MonitorDpi(HMONITOR monitor) {
    static const auto getDpi = Lookup<TGetDpiForMonitor>(L"shcore.dll", "GetDpiForMonitor");
    UINT x = 0;
    UINT y = 0;
    if (getDpi != nullptr && monitor != nullptr &&
        getDpi(monitor, 0 /* MDT_EFFECTIVE_DPI */, &x, &y) == S_OK && y != 0)
        return y;
    return 0;
}

int ScreenLogPixels() {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

// Registers the bundled Noto Sans for this process only; returns whether it is usable.
bool RegisterBundledFont(HANDLE& registered) {
    HRSRC resource = FindResourceW(nullptr, L"FALLBACKFONT", MAKEINTRESOURCEW(10));
    if (resource == nullptr)
        return false;
    HGLOBAL loaded = LoadResource(nullptr, resource);
    void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
    const DWORD size = SizeofResource(nullptr, resource);
    if (data == nullptr || size == 0)
        return false;
    DWORD fonts = 0;
    registered = AddFontMemResourceEx(data, size, nullptr, &fonts);
    return registered != nullptr && fonts > 0;
}

} // namespace

TWinControl* ControlOf(HWND wnd) {
    return wnd != nullptr ? reinterpret_cast<TWinControl*>(GetWindowLongPtrW(wnd, GWLP_USERDATA))
                          : nullptr;
}

HINSTANCE Instance() {
    return GetModuleHandleW(nullptr);
}

HWND AppWindow() {
    return gAppWindow;
}

String SelectedFace(const String& face) {
    HFONT font = CreateFontW(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_DONTCARE, WideOf(face));
    if (font == nullptr)
        return {};
    wchar_t selected[LF_FACESIZE] = {};
    HDC screen = GetDC(nullptr);
    HGDIOBJ old = SelectObject(screen, font);
    const int length = GetTextFaceW(screen, LF_FACESIZE, selected);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    DeleteObject(font);
    return length > 0 ? StringOf(selected) : String();
}

String FaceFor(const String& name) {
    if (!gSegoeSubstitute.empty() && name == u"Segoe UI")
        return gSegoeSubstitute;
    return name;
}

void SetSegoeSubstitute(const String& face) {
    gSegoeSubstitute = face;
}

HFONT FontHandle(const TFont& font) {
    const auto key = std::make_pair(font.Name(), font.Height());
    if (const auto it = gFonts.find(key); it != gFonts.end())
        return it->second;
    const String face = FaceFor(font.Name());
    HFONT handle = CreateFontW(font.Height(), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                               DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                               DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, WideOf(face));
    if (handle == nullptr)
        handle = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    gFonts.emplace(key, handle);
    return handle;
}

void ReleaseFonts() {
    for (const auto& entry : gFonts)
        DeleteObject(entry.second);
    gFonts.clear();
}

UINT DpiForWindow(HWND wnd) {
    if (gDpiSource.Window)
        return gDpiSource.Window(wnd);
    static const auto getDpi = Lookup<TGetDpiForWindow>(L"user32.dll", "GetDpiForWindow");
    if (getDpi != nullptr && wnd != nullptr) {
        if (const UINT dpi = getDpi(wnd); dpi != 0)
            return dpi;
    }
    // Windows 8.1 and early 10: the DPI of the window's monitor, not the system's.
    if (wnd != nullptr) {
        if (const UINT dpi = MonitorDpi(MonitorFromWindow(wnd, MONITOR_DEFAULTTONEAREST)); dpi != 0)
            return dpi;
    }
    return static_cast<UINT>(ScreenLogPixels());
}

UINT DpiForPrimaryMonitor() {
    if (gDpiSource.Primary)
        return gDpiSource.Primary();
    if (const UINT dpi = MonitorDpi(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY));
        dpi != 0)
        return dpi;
    return static_cast<UINT>(ScreenLogPixels());
}

void SetDpiSource(TDpiSource source) {
    gDpiSource = std::move(source);
}

FARPROC SystemFunction(const wchar_t* module, const char* name) {
    HMODULE handle = GetModuleHandleW(module);
    // Never from the program's folder or the search path, where a planted DLL could wait.
    if (handle == nullptr)
        handle = LoadLibraryExW(module, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return handle != nullptr ? GetProcAddress(handle, name) : nullptr;
}

void SetCallbackProbe(std::function<void(TCallback)> probe) {
    gProbe = std::move(probe);
}

void ProbeCallback(TCallback place) {
    if (gProbe)
        gProbe(place);
}

RECT WindowRectForClient(int width, int height, DWORD style, DWORD exStyle, UINT dpi) {
    static const auto adjust = Lookup<TAdjustForDpi>(L"user32.dll", "AdjustWindowRectExForDpi");
    RECT rect{0, 0, width, height};
    if (adjust == nullptr || adjust(&rect, style, FALSE, exStyle, dpi) == 0) {
        rect = RECT{0, 0, width, height};
        AdjustWindowRectEx(&rect, style, FALSE, exStyle);
    }
    return rect;
}

TWin32TimerService* ActiveTimers() {
    return gTimers;
}
void SetActiveTimers(TWin32TimerService* timers) {
    gTimers = timers;
}

std::uintptr_t TWin32TimerService::StartSystemTimer(std::uint32_t interval) {
    if (gAppWindow == nullptr)
        return 0;
    do
        FNextSystemId = FNextSystemId >= 0x7FFFFFFF ? 1 : FNextSystemId + 1;
    while (FTimers.UsesSystemTimer(FNextSystemId));
    return SetTimer(gAppWindow, FNextSystemId, interval, nullptr) != 0 ? FNextSystemId : 0;
}

void TWin32TimerService::KillSystemTimer(std::uintptr_t id) {
    KillTimer(gAppWindow, id);
}

namespace {

struct TReportRequest {
    String Title;
    String Text;
    std::function<void()> Closed;
};

HWND ReportOwner() {
    if (Application == nullptr || Application->MainForm() == nullptr)
        return nullptr;
    HWND owner = Wnd(*Application->MainForm());
    return owner != nullptr && IsWindowVisible(owner) ? owner : nullptr;
}

} // namespace

void TWin32ErrorReport::Show(const String& title, const String& text,
                             std::function<void()> closed) {
    auto request = std::make_unique<TReportRequest>(TReportRequest{title, text, std::move(closed)});
    if (gAppWindow != nullptr &&
        PostMessageW(gAppWindow, kReportMessage, 0, reinterpret_cast<LPARAM>(request.get())) != 0) {
        // The application window's procedure takes it back: no leak, whatever the analyser
        // makes of the release.
        static_cast<void>(request.release());
        return; // NOLINT(clang-analyzer-cplusplus.NewDeleteLeaks)
    }
    MessageBoxW(ReportOwner(), WideOf(request->Text), WideOf(request->Title), MB_OK | MB_ICONERROR);
    request->Closed();
}

void OpenPostedReport(LPARAM lParam) {
    std::unique_ptr<TReportRequest> request(reinterpret_cast<TReportRequest*>(lParam));
    MessageBoxW(ReportOwner(), WideOf(request->Text), WideOf(request->Title), MB_OK | MB_ICONERROR);
    request->Closed();
}

void TWin32ErrorReport::ShowFatal(const String& title, const String& text) {
    MessageBoxW(nullptr, WideOf(text), WideOf(title), MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

namespace {

// Painting asks for the same few colours many times a tick.
struct TColorCache {
    std::array<COLORREF, 256> Values{};
    std::bitset<256> Known;
};
TColorCache gColors;
std::function<COLORREF(int)> gColorSource;

} // namespace

TColor SystemColor(TSystemColor color) {
    // The colours are numbered as GetSysColor numbers them, all within the cache.
    const int index = color;
    const auto slot = static_cast<std::size_t>(color);
    if (!gColors.Known[slot]) {
        gColors.Values[slot] = gColorSource ? gColorSource(index) : GetSysColor(index);
        gColors.Known[slot] = true;
    }
    return static_cast<TColor>(gColors.Values[slot]);
}

void ForgetSystemColors() {
    gColors.Known.reset();
}

void SetSystemColorSource(std::function<COLORREF(int)> source) {
    gColorSource = std::move(source);
    ForgetSystemColors();
}

namespace {

class TWin32Backend final : public IBackend {
  public:
    TWin32Backend();
    ~TWin32Backend() override;

    std::unique_ptr<INativeWindow> CreateFormWindow(TForm& form) override {
        return win32::CreateFormWindow(form);
    }
    std::unique_ptr<INativeWindow> CreatePanelWindow(TPanel& panel,
                                                     INativeWindow& parent) override {
        return win32::CreatePanelWindow(panel, parent);
    }
    std::unique_ptr<INativeWindow> CreateButtonWindow(TButton& button,
                                                      INativeWindow& parent) override {
        return win32::CreateButtonWindow(button, parent);
    }

    ITimerService& Timers() override { return FTimers; }
    IErrorReport& ErrorReport() override { return FReport; }
    ITextRenderer& TextRenderer() override { return *FText; }
    TColor SystemColor(TSystemColor color) override { return win32::SystemColor(color); }
    std::int32_t FontPixelsPerInch() override { return ScreenLogPixels(); }
    std::int32_t NewWindowPixelsPerInch() override {
        return static_cast<std::int32_t>(PrepareFormWindow());
    }

    void PostToEventLoop(void (*call)()) override {
        PostMessageW(gAppWindow, kPostedCallMessage, 0, reinterpret_cast<LPARAM>(call));
    }
    // Nothing is held back: PutUpBand sets pixels at once, PutUp invalidates. The DC the
    // round's bands went through is let go.
    void EndPaintRound() override { ReleaseHeldDC(); }
    TShowState RequestedStartState() override { return win32::RequestedStartState(); }
    void RunEventLoop() override { RunMessageLoop(); }
    void QuitEventLoop() override { PostQuitMessage(0); }
    void ProcessEvents(int milliseconds) override;

  private:
    TWin32TimerService FTimers;
    TWin32ErrorReport FReport;
    std::unique_ptr<TGdiTextRenderer> FText;
    HANDLE FBundledFont = nullptr;
    bool FComReady = false;
    void Release();
};

// The component-object libraries, for the GUI thread: screen readers reach the instruments
// through them.
TWin32Backend::TWin32Backend()
    : FComReady(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
    ForgetSystemColors();
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    RegisterWindowClasses();

    WNDCLASSEXW appClass{};
    appClass.cbSize = sizeof appClass;
    appClass.lpfnWndProc = AppProc;
    appClass.hInstance = Instance();
    appClass.lpszClassName = kAppClass;
    RegisterClassExW(&appClass);
    gAppWindow = CreateWindowExW(0, kAppClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 Instance(), nullptr);
    SetActiveTimers(&FTimers);

    // Where "Segoe UI" is not installed, the bundled Noto Sans stands in for it: its widths
    // are close, so labels fit as they do with the original face.
    // A font added from memory is private to the process and never enumerable on Windows,
    // so both questions go to the face GDI actually selects.
    if (SelectedFace(u"Segoe UI") != u"Segoe UI" && RegisterBundledFont(FBundledFont) &&
        SelectedFace(u"Noto Sans") == u"Noto Sans")
        SetSegoeSubstitute(u"Noto Sans");

    FText = std::make_unique<TGdiTextRenderer>();
}

TWin32Backend::~TWin32Backend() {
    Sealed(TCallback::Destructor, [this] { Release(); });
}

void TWin32Backend::Release() {
    DiscardPreparedFormWindow();
    FText.reset();
    ReleaseFonts();
    SetSegoeSubstitute(u"");
    if (FBundledFont != nullptr)
        RemoveFontMemResourceEx(FBundledFont);
    SetActiveTimers(nullptr);
    ForgetSystemColors();
    if (gAppWindow != nullptr)
        DestroyWindow(gAppWindow);
    gAppWindow = nullptr;
    UnregisterClassW(kAppClass, Instance());
    UnregisterWindowClasses();
    if (FComReady)
        CoUninitialize();
}

void TWin32Backend::ProcessEvents(int milliseconds) {
    const ULONGLONG until =
        GetTickCount64() + static_cast<ULONGLONG>(milliseconds > 0 ? milliseconds : 0);
    MSG message;
    do {
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
            if (message.message == WM_QUIT)
                return;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (GetTickCount64() >= until)
            break;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(until - GetTickCount64()),
                                  QS_ALLINPUT);
    } while (true);
}

} // namespace

} // namespace win32

// Every DLL loaded from here on, by the program or by a system DLL on its behalf, comes from
// System32: never from the program's folder, the current folder or the search path, where a
// planted DLL could wait.
void PrepareProcess() {
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

std::unique_ptr<IBackend> CreateBackend(const char* /*programName*/) {
    return std::make_unique<win32::TWin32Backend>();
}

std::string ProgramPath(const char* /*argv0*/) {
    // The executable's own path, read in full Unicode: argv[0] comes in the ANSI code page.
    std::vector<wchar_t> path(MAX_PATH);
    DWORD length = 0;
    while ((length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()))) ==
               path.size() &&
           path.size() < 32768)
        path.resize(path.size() * 2);
    return StringToUtf8(String(reinterpret_cast<const char16_t*>(path.data()), length));
}

std::optional<TCodeModule> CodeModuleAt(const void* address) {
    HMODULE base = nullptr;
    if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                               GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<LPCWSTR>(address), &base) == 0)
        return std::nullopt;
    TCodeModule module;
    module.Base = reinterpret_cast<std::uintptr_t>(base);
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(base, path, MAX_PATH);
    if (length > 0 && length < MAX_PATH)
        module.Path = StringToUtf8(
            String(reinterpret_cast<const char16_t*>(path), static_cast<std::size_t>(length)));
    return module;
}

} // namespace vcl

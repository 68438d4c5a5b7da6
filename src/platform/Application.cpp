/*
 * Carries errors from where they are thrown to where the user sees them, and starts and ends the
 * run of the main form. While the program runs, Dispatch catches what a handler throws and passes
 * it through HandleCurrentException to HandleException, which shows one report at a time. An error
 * that escapes the start-up body reaches Execute instead, which builds a longer text with module
 * and address and returns 1. The global Application links the free functions to the object, so
 * they fall back to standard error while it is null.
 */
#include "platform/Application.h"

#include "platform/Backend.h"
#include "platform/Forms.h"
#include "platform/Services.h"
#include "platform/SysUtils.h"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <optional>

namespace vcl {

TApplication* Application = nullptr;

String TitleFromExeName(const std::string& exeName) {
    std::string name = FileNameOf(exeName);
    if (const auto dot = name.find('.'); dot != std::string::npos)
        name.erase(dot);
    // Starts at 1 to keep the first character's case, and changes ASCII capitals only, so the
    // bytes of multi-byte UTF-8 characters stay intact: "/opt/VeloMetra.x64.exe" gives
    // "Velometra".
    for (std::size_t i = 1; i < name.size(); ++i) {
        if (name[i] >= 'A' && name[i] <= 'Z')
            name[i] = static_cast<char>(name[i] - 'A' + 'a');
    }
    return Utf8ToString(name);
}

TApplication::TApplication(const std::string& exeName)
    : TComponent(nullptr), FExeName(exeName), FTitle(TitleFromExeName(exeName)) {
    if (Application == nullptr)
        Application = this;
}

TApplication::~TApplication() {
    // Done while Application still points here, so an error reported during this step can still
    // reach HandleException.
    DestroyComponents();
    if (Application == this)
        Application = nullptr;
}

namespace {

String MessageOf(const std::exception& error) {
    if (const auto* e = dynamic_cast<const Exception*>(&error))
        return e->Message();
    return Utf8ToString(error.what());
}

} // namespace

String TApplication::ReportText(const std::exception& error) {
    String text = MessageOf(error);
    // "Disk full" gains a stop, while "Stop!" stays as it is because '!' sorts before '.'.
    if (!text.empty() && text.back() > u'.')
        text += u'.';
    return text;
}

String TApplication::FatalReportText(const std::exception& error) const {
    const auto* e = dynamic_cast<const Exception*>(&error);
    std::string module = FileNameOf(FExeName);
    std::uintptr_t offset = 0;
    if (e != nullptr) {
        // Only an Exception carries an address; for other types the offset stays 0 and the module
        // is the executable. With address 0x401234 and base 0x400000, the report shows
        // 0000000000001234.
        offset = reinterpret_cast<std::uintptr_t>(e->Address());
        // The offset within the module, which stays the same from run to run under ASLR.
        if (const std::optional<TCodeModule> found = CodeModuleAt(e->Address())) {
            offset -= found->Base;
            if (found->Path)
                module = FileNameOf(*found->Path);
        }
    }
    char address[32];
    std::snprintf(address, sizeof address, "%016llX", static_cast<unsigned long long>(offset));
    String message = MessageOf(error);
    const String stop = !message.empty() && message.back() != u'.' ? u"." : u"";
    return u"Exception " + Utf8ToString(e != nullptr ? e->ClassName() : "Exception") +
           u" in module " + Utf8ToString(module) + u" at " + Utf8ToString(address) + u".\r\n" +
           message + stop + u"\r\n";
}

void TApplication::HandleException(const std::exception& error) {
    const String text = ReportText(error);
    IErrorReport* report = Services().ErrorReport;
    if (FReportOpen || report == nullptr) {
        const std::string line = StringToUtf8(FTitle) + ": " + StringToUtf8(text) + "\n";
        std::fputs(line.c_str(), stderr);
        return;
    }
    // Set before Show, so that a report which calls closed before Show returns still leaves the
    // flag false.
    FReportOpen = true;
    report->Show(FTitle, text, [this] { FReportOpen = false; });
}

void TApplication::Run() {
    if (FMainForm == nullptr)
        return;
    FMainForm->ShowAsStarted();
    RequireBackend().RunEventLoop();
}

void TApplication::Terminate() {
    RequireBackend().QuitEventLoop();
}

void Dispatch(const TNotifyEvent& handler, TObject* sender) {
    if (!handler)
        return;
    try {
        handler(sender);
    } catch (...) {
        HandleCurrentException();
    }
}

void HandleCurrentException() noexcept {
    const std::exception_ptr current = std::current_exception();
    if (!current)
        return;
    // The outer try catches both what is rethrown without an application and what HandleException
    // itself throws; either one leaving this noexcept function would end the process.
    try {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& error) {
            if (Application == nullptr)
                throw;
            Application->HandleException(error);
        } catch (...) {
            if (Application == nullptr)
                throw;
            Application->HandleException(Exception(u"Unknown exception"));
        }
    } catch (const std::exception& error) {
        std::fputs("Error: ", stderr);
        std::fputs(error.what(), stderr);
        std::fputs("\n", stderr);
    } catch (...) {
        std::fputs("Error: unknown exception\n", stderr);
    }
}

int TApplication::Execute(const std::function<void()>& body) {
    String text;
    try {
        body();
        return 0;
    } catch (const std::exception& error) {
        text = FatalReportText(error);
    } catch (...) {
        text = FatalReportText(Exception(u"Unknown exception"));
    }
    if (IErrorReport* report = Services().ErrorReport; report != nullptr)
        report->ShowFatal(u"Application Error", text);
    else
        std::fputs(StringToUtf8(text).c_str(), stderr);
    return 1;
}

} // namespace vcl

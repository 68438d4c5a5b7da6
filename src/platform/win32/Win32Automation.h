// UI Automation for the instruments: what the Win32 backend shares of it, and what it needs of
// UI Automation that MinGW-w64's headers leave out. Private to the backend (and its tests).
#pragma once

#include "platform/win32/Win32Backend.h"

#include <oaidl.h>
#include <uiautomationcore.h>

#include <cstddef>
#include <functional>

namespace vcl::win32 {

// Left out of MinGW-w64's headers, or in its uiautomationcoreapi.h, which a C++ compiler
// cannot read (a parameter there is named "new"): the values and layouts Microsoft documents.
// In this namespace, so that a later header declaring them does not clash.
constexpr LONG kUiaRootObjectId = -25;
constexpr int kUiaAppendRuntimeId = 3;
constexpr auto kUiaElementNotAvailable = static_cast<HRESULT>(0x80040201);
constexpr auto kUiaInvalidOperation = static_cast<HRESULT>(0x80131509);
constexpr int kImageControlTypeId = 50006;
constexpr int kProgressBarControlTypeId = 50012;
// NotificationKind_Other and NotificationProcessing_MostRecent: a notification of its own kind,
// of which a screen reader speaks only the newest of one activity still waiting.
constexpr int kNotificationKindOther = 4;
constexpr int kNotificationProcessingMostRecent = 3;

// COM interfaces have no virtual destructor.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// The RangeValue pattern: a value within a range.
// NOLINTNEXTLINE(cppcoreguidelines-virtual-class-destructor): COM, released through Release
struct IRangeValueProvider : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetValue(double value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Value(double* result) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsReadOnly(BOOL* result) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Maximum(double* result) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Minimum(double* result) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_LargeChange(double* result) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_SmallChange(double* result) = 0;
};
// The Value pattern: a value as text.
// NOLINTNEXTLINE(cppcoreguidelines-virtual-class-destructor): COM, released through Release
struct IValueProvider : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetValue(LPCWSTR value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Value(BSTR* result) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsReadOnly(BOOL* result) = 0;
};

#pragma GCC diagnostic pop

// {36DC7AEF-33E6-4691-AFE1-2BE7274B3D33}
inline constexpr IID kIID_IRangeValueProvider = {
    0x36dc7aef, 0x33e6, 0x4691, {0xaf, 0xe1, 0x2b, 0xe7, 0x27, 0x4b, 0x3d, 0x33}};
// {C7935180-6FB3-4201-B174-7DF73ADBF64A}
inline constexpr IID kIID_IValueProvider = {
    0xc7935180, 0x6fb3, 0x4201, {0xb1, 0x74, 0x7d, 0xf7, 0x3a, 0xdb, 0xf6, 0x4a}};

// Texts for COM, through oleaut32 loaded when first needed; null for an empty text.
BSTR NewBstr(const String& text);
void FreeBstr(BSTR text);

// WM_GETOBJECT with UiaRootObjectId: the panel's fragment root, its instruments its children.
// uiautomationcore is loaded here, when a client first asks.
LRESULT AnswerAutomation(const TPanel& panel, HWND wnd, WPARAM wParam, LPARAM lParam);
// The panel's window goes: UI Automation lets go of the providers it handed out for it.
void ReleaseAutomation(HWND wnd);
// The index-th instrument of the panel's window changed: the property changes, and a
// notification a screen reader speaks though the instrument has no focus. Raised only once a
// client has asked for the window's providers.
void RaiseAutomationChanges(HWND wnd, const TPaintBox& box, std::size_t index,
                            const TAccessibleState& before, const TAccessibleState& now);
// The panel window's fragment root (a new reference), as WM_GETOBJECT hands it to UI
// Automation; null for a window with no instruments.
IRawElementProviderSimple* AutomationRoot(HWND wnd);

// Where the events go: uiautomationcore's functions, or a test's stand-ins that see each event
// with the element it is about. An empty member leaves that one to the system.
struct TAutomationEvents {
    std::function<HRESULT(IRawElementProviderSimple* element, int property, const VARIANT& before,
                          const VARIANT& now)>
        PropertyChanged;
    std::function<HRESULT(IRawElementProviderSimple* element, int kind, int processing,
                          const String& text, const String& activity)>
        Notification;
};
void SetAutomationEvents(TAutomationEvents events);

} // namespace vcl::win32

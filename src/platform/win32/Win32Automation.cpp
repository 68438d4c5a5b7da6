// UI Automation for the instruments. Screen readers such as Narrator and NVDA speak the changes
// of what has the focus, or of what raises UI Automation events: the instruments never take the
// focus, so each panel answers for its paint boxes as a fragment root whose children are the
// instruments, each with the RangeValue and Value patterns, and their changes are raised as
// property changes and as a notification, which is spoken wherever the focus is. The MSAA
// objects (Win32Accessibility.cpp) stay for readers that only know those.
#include "platform/win32/Win32Automation.h"
#include "platform/win32/Win32Com.h"

#include "platform/Controls.h"
#include "platform/SysUtils.h"

#include <uiautomationclient.h>

#include <utility>
#include <vector>

namespace vcl::win32 {

namespace {

// uiautomationcore is loaded when a client first asks, not at start: most runs never meet
// one. Its newer functions are missing on older systems (and in Wine): what uses them degrades
// to doing without.
template <class F> F Automation(const char* name) {
    return reinterpret_cast<F>(
        reinterpret_cast<void*>(SystemFunction(L"uiautomationcore.dll", name)));
}
template <class F> F OleAutomation(const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(SystemFunction(L"oleaut32.dll", name)));
}

using TReturnProvider = LRESULT(WINAPI*)(HWND, WPARAM, LPARAM, IRawElementProviderSimple*);
using THostProvider = HRESULT(WINAPI*)(HWND, IRawElementProviderSimple**);
using TPropertyChanged = HRESULT(WINAPI*)(IRawElementProviderSimple*, PROPERTYID, VARIANT, VARIANT);
using TNotification = HRESULT(WINAPI*)(IRawElementProviderSimple*, int, int, BSTR, BSTR);
using TClientsListening = BOOL(WINAPI*)();

TAutomationEvents gEvents;

TWindowHandle* HandleOf(HWND wnd) {
    TWinControl* control = ControlOf(wnd);
    return control != nullptr ? dynamic_cast<TWindowHandle*>(control->Handle()) : nullptr;
}

// The panel behind a window, while both exist.
TPanel* PanelOf(HWND wnd) {
    return IsWindow(wnd) != 0 ? dynamic_cast<TPanel*>(ControlOf(wnd)) : nullptr;
}

VARIANT Empty() {
    VARIANT v{};
    v.vt = VT_EMPTY;
    return v;
}
VARIANT Int(int value) {
    VARIANT v = Empty();
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}
VARIANT Bool(bool value) {
    VARIANT v = Empty();
    v.vt = VT_BOOL;
    v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}
VARIANT Double(double value) {
    VARIANT v = Empty();
    v.vt = VT_R8;
    v.dblVal = value;
    return v;
}
// An empty text stays VT_EMPTY, as a property with no value does.
VARIANT Text(const String& text) {
    VARIANT v = Empty();
    if (BSTR b = NewBstr(text)) {
        v.vt = VT_BSTR;
        v.bstrVal = b;
    }
    return v;
}
void Clear(VARIANT& v) {
    if (v.vt == VT_BSTR)
        FreeBstr(v.bstrVal);
    v.vt = VT_EMPTY;
}

// The screen rectangle of rect, in the panel's client coordinates.
UiaRect ScreenRect(HWND wnd, const TRect& rect) {
    POINT origin{rect.Left, rect.Top};
    ClientToScreen(wnd, &origin);
    return UiaRect{static_cast<double>(origin.x), static_cast<double>(origin.y),
                   static_cast<double>(rect.Width()), static_cast<double>(rect.Height())};
}

// COM interfaces have no virtual destructor: each object deletes itself in Release only.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

IRawElementProviderSimple* NewRoot(HWND wnd);
IRawElementProviderSimple* NewInstrument(HWND wnd, std::size_t index);

// The panel: a fragment root whose children are its instruments. Its own properties come from
// its window, through the host provider.
// NOLINTNEXTLINE(cppcoreguidelines-virtual-class-destructor): final, and only Release deletes it
class TPanelRoot final : public IRawElementProviderSimple,
                         public IRawElementProviderFragment,
                         public IRawElementProviderFragmentRoot {
  public:
    explicit TPanelRoot(HWND wnd) : FWnd(wnd) {}

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        auto* simple = static_cast<IRawElementProviderSimple*>(this);
        return QueryOffered(*simple, iid, object,
                            {{IID_IUnknown, simple},
                             {__uuidof(IRawElementProviderSimple), simple},
                             {__uuidof(IRawElementProviderFragment),
                              static_cast<IRawElementProviderFragment*>(this)},
                             {__uuidof(IRawElementProviderFragmentRoot),
                              static_cast<IRawElementProviderFragmentRoot*>(this)}});
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return FReferences.Add(); }
    ULONG STDMETHODCALLTYPE Release() override { return FReferences.Release(this); }

    // IRawElementProviderSimple
    HRESULT STDMETHODCALLTYPE get_ProviderOptions(ProviderOptions* options) override {
        if (options == nullptr)
            return E_POINTER;
        // Called on the window's thread, whose apartment the program set up at start.
        *options = static_cast<ProviderOptions>(ProviderOptions_ServerSideProvider |
                                                ProviderOptions_UseComThreading);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPatternProvider(PATTERNID /*pattern*/,
                                                 IUnknown** result) override {
        if (result == nullptr)
            return E_POINTER;
        *result = nullptr;
        return PanelOf(FWnd) != nullptr ? S_OK : kUiaElementNotAvailable;
    }
    HRESULT STDMETHODCALLTYPE GetPropertyValue(PROPERTYID /*property*/, VARIANT* value) override {
        if (value == nullptr)
            return E_POINTER;
        *value = Empty();
        return PanelOf(FWnd) != nullptr ? S_OK : kUiaElementNotAvailable;
    }
    HRESULT STDMETHODCALLTYPE
    get_HostRawElementProvider(IRawElementProviderSimple** host) override {
        return Sealed(TCallback::Accessible, HRESULT{E_FAIL}, [&]() -> HRESULT {
            if (host == nullptr)
                return E_POINTER;
            *host = nullptr;
            if (PanelOf(FWnd) == nullptr)
                return kUiaElementNotAvailable;
            static const auto fromWindow = Automation<THostProvider>("UiaHostProviderFromHwnd");
            return fromWindow != nullptr ? fromWindow(FWnd, host) : S_OK;
        });
    }

    // IRawElementProviderFragment
    HRESULT STDMETHODCALLTYPE Navigate(NavigateDirection direction,
                                       IRawElementProviderFragment** result) override {
        return Sealed(TCallback::Accessible, HRESULT{E_FAIL}, [&]() -> HRESULT {
            if (result == nullptr)
                return E_POINTER;
            *result = nullptr;
            const TPanel* panel = PanelOf(FWnd);
            if (panel == nullptr)
                return kUiaElementNotAvailable;
            // The root's parent and siblings are its window's, which the host provider gives.
            const std::size_t count = panel->AccessibleBoxes().size();
            if (count == 0 || (direction != NavigateDirection_FirstChild &&
                               direction != NavigateDirection_LastChild))
                return S_OK;
            return Fragment(
                NewInstrument(FWnd, direction == NavigateDirection_FirstChild ? 0 : count - 1),
                result);
        });
    }
    HRESULT STDMETHODCALLTYPE GetRuntimeId(SAFEARRAY** id) override {
        if (id == nullptr)
            return E_POINTER;
        // A root hosted in a window has the window's own.
        *id = nullptr;
        return PanelOf(FWnd) != nullptr ? S_OK : kUiaElementNotAvailable;
    }
    HRESULT STDMETHODCALLTYPE get_BoundingRectangle(UiaRect* bounds) override {
        if (bounds == nullptr)
            return E_POINTER;
        // A root hosted in a window has the window's own.
        *bounds = UiaRect{0, 0, 0, 0};
        return PanelOf(FWnd) != nullptr ? S_OK : kUiaElementNotAvailable;
    }
    HRESULT STDMETHODCALLTYPE GetEmbeddedFragmentRoots(SAFEARRAY** roots) override {
        if (roots == nullptr)
            return E_POINTER;
        *roots = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetFocus() override {
        return PanelOf(FWnd) != nullptr ? S_OK : kUiaElementNotAvailable;
    }
    HRESULT STDMETHODCALLTYPE get_FragmentRoot(IRawElementProviderFragmentRoot** root) override {
        if (root == nullptr)
            return E_POINTER;
        *root = nullptr;
        if (PanelOf(FWnd) == nullptr)
            return kUiaElementNotAvailable;
        *root = static_cast<IRawElementProviderFragmentRoot*>(this);
        AddRef();
        return S_OK;
    }

    // IRawElementProviderFragmentRoot
    HRESULT STDMETHODCALLTYPE
    ElementProviderFromPoint(double x, double y, IRawElementProviderFragment** result) override {
        return Sealed(TCallback::Accessible, HRESULT{E_FAIL}, [&]() -> HRESULT {
            if (result == nullptr)
                return E_POINTER;
            *result = nullptr;
            const TPanel* panel = PanelOf(FWnd);
            if (panel == nullptr)
                return kUiaElementNotAvailable;
            POINT point{static_cast<LONG>(x), static_cast<LONG>(y)};
            ScreenToClient(FWnd, &point);
            const auto boxes = panel->AccessibleBoxes();
            for (std::size_t i = 0; i < boxes.size(); ++i) {
                const RECT r = ToRECT(boxes[i]->BoundsRect());
                if (PtInRect(&r, point) != 0)
                    return Fragment(NewInstrument(FWnd, i), result);
            }
            // Null: the point is on the root itself, or outside it.
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE GetFocus(IRawElementProviderFragment** result) override {
        if (result == nullptr)
            return E_POINTER;
        *result = nullptr; // an instrument never takes the focus
        return PanelOf(FWnd) != nullptr ? S_OK : kUiaElementNotAvailable;
    }

    // A new element, handed out as a fragment: the reference the caller gets is its only one.
    static HRESULT Fragment(IRawElementProviderSimple* element,
                            IRawElementProviderFragment** result) {
        const HRESULT hr = element->QueryInterface(__uuidof(IRawElementProviderFragment),
                                                   reinterpret_cast<void**>(result));
        element->Release();
        return hr;
    }

  private:
    // The window spoken for, not the panel: a client may keep an element after the window is
    // gone, and then every call answers that the element is not available.
    HWND FWnd;
    TComReferences<TPanelRoot> FReferences;
};

// One instrument: a read-only value within a range, with its reading as text.
// NOLINTNEXTLINE(cppcoreguidelines-virtual-class-destructor): final, and only Release deletes it
class TInstrument final : public IRawElementProviderSimple,
                          public IRawElementProviderFragment,
                          public IRangeValueProvider,
                          public IValueProvider {
  public:
    TInstrument(HWND wnd, std::size_t index) : FWnd(wnd), FIndex(index) {}

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        auto* simple = static_cast<IRawElementProviderSimple*>(this);
        // The value patterns only while the paint box has a range to give; the range is
        // looked up only when one of them is asked for.
        const bool range =
            (IsEqualIID(iid, kIID_IRangeValueProvider) || IsEqualIID(iid, kIID_IValueProvider)) &&
            HasRange();
        return QueryOffered(
            *simple, iid, object,
            {{IID_IUnknown, simple},
             {__uuidof(IRawElementProviderSimple), simple},
             {__uuidof(IRawElementProviderFragment),
              static_cast<IRawElementProviderFragment*>(this)},
             {kIID_IRangeValueProvider, range ? static_cast<IRangeValueProvider*>(this) : nullptr},
             {kIID_IValueProvider, range ? static_cast<IValueProvider*>(this) : nullptr}});
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return FReferences.Add(); }
    ULONG STDMETHODCALLTYPE Release() override { return FReferences.Release(this); }

    // IRawElementProviderSimple
    HRESULT STDMETHODCALLTYPE get_ProviderOptions(ProviderOptions* options) override {
        if (options == nullptr)
            return E_POINTER;
        *options = static_cast<ProviderOptions>(ProviderOptions_ServerSideProvider |
                                                ProviderOptions_UseComThreading);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPatternProvider(PATTERNID pattern, IUnknown** result) override {
        return Sealed(TCallback::Accessible, HRESULT{E_FAIL}, [&]() -> HRESULT {
            if (result == nullptr)
                return E_POINTER;
            *result = nullptr;
            if (Box() == nullptr)
                return kUiaElementNotAvailable;
            if (!HasRange())
                return S_OK;
            if (pattern == UIA_RangeValuePatternId)
                *result = static_cast<IRangeValueProvider*>(this);
            else if (pattern == UIA_ValuePatternId)
                *result = static_cast<IValueProvider*>(this);
            if (*result != nullptr)
                AddRef();
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE GetPropertyValue(PROPERTYID property, VARIANT* value) override {
        return Sealed(TCallback::Accessible, HRESULT{E_FAIL}, [&]() -> HRESULT {
            if (value == nullptr)
                return E_POINTER;
            *value = Empty();
            const TPaintBox* box = Box();
            if (box == nullptr)
                return kUiaElementNotAvailable;
            const TAccessibleState state = box->AccessibleState();
            switch (property) {
            case UIA_ControlTypePropertyId:
                *value = Int(state.Role == TAccessibleRole::Graphic ? kImageControlTypeId
                                                                    : kProgressBarControlTypeId);
                break;
            case UIA_NamePropertyId:
                *value = Text(state.Name);
                break;
            case UIA_ItemStatusPropertyId:
                *value = Text(state.Description);
                break;
            case UIA_AutomationIdPropertyId:
                *value = Text(box->Name());
                break;
            case UIA_IsKeyboardFocusablePropertyId:
            case UIA_HasKeyboardFocusPropertyId:
                *value = Bool(false);
                break;
            case UIA_IsControlElementPropertyId:
            case UIA_IsContentElementPropertyId:
            case UIA_IsEnabledPropertyId:
                *value = Bool(true);
                break;
            case UIA_IsOffscreenPropertyId:
                *value = Bool(IsWindowVisible(FWnd) == 0);
                break;
            default:
                break;
            }
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE
    get_HostRawElementProvider(IRawElementProviderSimple** host) override {
        if (host == nullptr)
            return E_POINTER;
        *host = nullptr; // only the root is hosted in the window
        return S_OK;
    }

    // IRawElementProviderFragment
    HRESULT STDMETHODCALLTYPE Navigate(NavigateDirection direction,
                                       IRawElementProviderFragment** result) override {
        return Sealed(TCallback::Accessible, HRESULT{E_FAIL}, [&]() -> HRESULT {
            if (result == nullptr)
                return E_POINTER;
            *result = nullptr;
            const TPanel* panel = PanelOf(FWnd);
            if (Box() == nullptr)
                return kUiaElementNotAvailable;
            const std::size_t count = panel->AccessibleBoxes().size();
            switch (direction) {
            case NavigateDirection_Parent:
                return TPanelRoot::Fragment(NewRoot(FWnd), result);
            case NavigateDirection_NextSibling:
                return FIndex + 1 < count
                           ? TPanelRoot::Fragment(NewInstrument(FWnd, FIndex + 1), result)
                           : S_OK;
            case NavigateDirection_PreviousSibling:
                return FIndex > 0 ? TPanelRoot::Fragment(NewInstrument(FWnd, FIndex - 1), result)
                                  : S_OK;
            default:
                return S_OK; // an instrument has no children
            }
        });
    }
    HRESULT STDMETHODCALLTYPE GetRuntimeId(SAFEARRAY** id) override {
        return Sealed(TCallback::Accessible, HRESULT{E_FAIL}, [&]() -> HRESULT {
            if (id == nullptr)
                return E_POINTER;
            *id = nullptr;
            if (Box() == nullptr)
                return kUiaElementNotAvailable;
            // Unique within the root, which UI Automation prefixes with its window's id.
            static const auto create =
                OleAutomation<SAFEARRAY*(WINAPI*)(VARTYPE, LONG, ULONG)>("SafeArrayCreateVector");
            static const auto put =
                OleAutomation<HRESULT(WINAPI*)(SAFEARRAY*, LONG*, void*)>("SafeArrayPutElement");
            if (create == nullptr || put == nullptr)
                return E_OUTOFMEMORY;
            SAFEARRAY* array = create(VT_I4, 0, 2);
            if (array == nullptr)
                return E_OUTOFMEMORY;
            int parts[2] = {kUiaAppendRuntimeId, static_cast<int>(FIndex) + 1};
            for (LONG i = 0; i < 2; ++i)
                put(array, &i, &parts[i]);
            *id = array;
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_BoundingRectangle(UiaRect* bounds) override {
        return Sealed(TCallback::Accessible, HRESULT{E_FAIL}, [&]() -> HRESULT {
            if (bounds == nullptr)
                return E_POINTER;
            *bounds = UiaRect{0, 0, 0, 0};
            const TPaintBox* box = Box();
            if (box == nullptr)
                return kUiaElementNotAvailable;
            // The program is aware of each monitor's DPI: the paint box's bounds are device
            // pixels already, as UI Automation's screen coordinates are.
            *bounds = ScreenRect(FWnd, box->BoundsRect());
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE GetEmbeddedFragmentRoots(SAFEARRAY** roots) override {
        if (roots == nullptr)
            return E_POINTER;
        *roots = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetFocus() override {
        // Nothing to focus: a screen reader's cursor may rest on it all the same.
        return Box() != nullptr ? S_OK : kUiaElementNotAvailable;
    }
    HRESULT STDMETHODCALLTYPE get_FragmentRoot(IRawElementProviderFragmentRoot** root) override {
        return Sealed(TCallback::Accessible, HRESULT{E_FAIL}, [&]() -> HRESULT {
            if (root == nullptr)
                return E_POINTER;
            *root = nullptr;
            if (Box() == nullptr)
                return kUiaElementNotAvailable;
            IRawElementProviderSimple* panel = NewRoot(FWnd);
            const HRESULT hr = panel->QueryInterface(__uuidof(IRawElementProviderFragmentRoot),
                                                     reinterpret_cast<void**>(root));
            panel->Release();
            return hr;
        });
    }

    // IRangeValueProvider and IValueProvider: the program's instruments are read only.
    HRESULT STDMETHODCALLTYPE SetValue(double /*value*/) override {
        return Box() != nullptr ? kUiaInvalidOperation : kUiaElementNotAvailable;
    }
    HRESULT STDMETHODCALLTYPE SetValue(LPCWSTR /*value*/) override { return SetValue(0.0); }
    HRESULT STDMETHODCALLTYPE get_IsReadOnly(BOOL* result) override {
        if (result == nullptr)
            return E_POINTER;
        *result = TRUE;
        return Box() != nullptr ? S_OK : kUiaElementNotAvailable;
    }
    HRESULT STDMETHODCALLTYPE get_Value(double* result) override {
        return Number(result, [](const TAccessibleState& s) { return s.Value; });
    }
    HRESULT STDMETHODCALLTYPE get_Maximum(double* result) override {
        return Number(result, [](const TAccessibleState& s) { return s.Maximum; });
    }
    HRESULT STDMETHODCALLTYPE get_Minimum(double* result) override {
        return Number(result, [](const TAccessibleState& s) { return s.Minimum; });
    }
    // What a keyboard step would be, were the value not read only: a unit and a tenth of the
    // scale, as the instruments' scales are marked.
    HRESULT STDMETHODCALLTYPE get_LargeChange(double* result) override {
        return Number(result,
                      [](const TAccessibleState& s) { return (s.Maximum - s.Minimum) / 10; });
    }
    HRESULT STDMETHODCALLTYPE get_SmallChange(double* result) override {
        return Number(result, [](const TAccessibleState& /*s*/) { return 1.0; });
    }
    HRESULT STDMETHODCALLTYPE get_Value(BSTR* result) override {
        return Sealed(TCallback::Accessible, HRESULT{E_FAIL}, [&]() -> HRESULT {
            if (result == nullptr)
                return E_POINTER;
            *result = nullptr;
            const TPaintBox* box = Box();
            if (box == nullptr)
                return kUiaElementNotAvailable;
            *result = NewBstr(box->AccessibleState().ValueText);
            return S_OK;
        });
    }

  private:
    HWND FWnd;
    std::size_t FIndex;
    TComReferences<TInstrument> FReferences;

    const TPaintBox* Box() const {
        const TPanel* panel = PanelOf(FWnd);
        if (panel == nullptr)
            return nullptr;
        const auto boxes = panel->AccessibleBoxes();
        return FIndex < boxes.size() ? boxes[FIndex] : nullptr;
    }
    // Whether the instrument shows a value within a range (a dial or a level).
    bool HasRange() const {
        const TPaintBox* box = Box();
        return box != nullptr && box->AccessibleState().Role != TAccessibleRole::Graphic;
    }
    template <class F> HRESULT Number(double* result, F field) const {
        return Sealed(TCallback::Accessible, HRESULT{E_FAIL}, [&]() -> HRESULT {
            if (result == nullptr)
                return E_POINTER;
            *result = 0;
            const TPaintBox* box = Box();
            if (box == nullptr)
                return kUiaElementNotAvailable;
            *result = field(box->AccessibleState());
            return S_OK;
        });
    }
};

#pragma GCC diagnostic pop

IRawElementProviderSimple* NewRoot(HWND wnd) {
    return new TPanelRoot(wnd);
}
IRawElementProviderSimple* NewInstrument(HWND wnd, std::size_t index) {
    return new TInstrument(wnd, index);
}

HRESULT RaisePropertyChanged(IRawElementProviderSimple* element, int property, VARIANT before,
                             VARIANT now) {
    HRESULT hr = S_OK;
    if (gEvents.PropertyChanged) {
        hr = gEvents.PropertyChanged(element, property, before, now);
    } else {
        static const auto raise =
            Automation<TPropertyChanged>("UiaRaiseAutomationPropertyChangedEvent");
        if (raise != nullptr)
            hr = raise(element, property, before, now);
    }
    Clear(before);
    Clear(now);
    return hr;
}

// Windows 10 1709 and later speak a notification; older systems lack the function, and the
// property changes are all they hear.
void RaiseNotification(IRawElementProviderSimple* element, const String& text,
                       const String& activity) {
    if (gEvents.Notification) {
        gEvents.Notification(element, kNotificationKindOther, kNotificationProcessingMostRecent,
                             text, activity);
        return;
    }
    static const auto raise = Automation<TNotification>("UiaRaiseNotificationEvent");
    if (raise == nullptr)
        return;
    BSTR display = NewBstr(text);
    BSTR id = NewBstr(activity);
    raise(element, kNotificationKindOther, kNotificationProcessingMostRecent, display, id);
    FreeBstr(display);
    FreeBstr(id);
}

// What the notification says: the instrument's reading, and its state where that changed
// (started or stopped), as a sentence a screen reader speaks at once.
String NotificationText(const TAccessibleState& before, const TAccessibleState& now) {
    String text = now.Name;
    if (!now.ValueText.empty())
        text += (text.empty() ? u"" : u": ") + now.ValueText;
    if (now.Description != before.Description && !now.Description.empty())
        text += (text.empty() ? u"" : u", ") + now.Description;
    return text;
}

} // namespace

LRESULT AnswerAutomation(const TPanel& panel, HWND wnd, WPARAM wParam, LPARAM lParam) {
    if (panel.AccessibleBoxes().empty())
        return DefWindowProcW(wnd, WM_GETOBJECT, wParam, lParam);
    static const auto answer = Automation<TReturnProvider>("UiaReturnRawElementProvider");
    if (answer == nullptr)
        return DefWindowProcW(wnd, WM_GETOBJECT, wParam, lParam);
    // From here on the window's changes are raised as events: a client is there to hear them.
    if (TWindowHandle* handle = HandleOf(wnd))
        handle->AutomationServed = true;
    IRawElementProviderSimple* root = NewRoot(wnd);
    const LRESULT result = answer(wnd, wParam, lParam, root);
    root->Release();
    return result;
}

void ReleaseAutomation(HWND wnd) {
    static const auto answer = Automation<TReturnProvider>("UiaReturnRawElementProvider");
    if (answer != nullptr)
        answer(wnd, 0, 0, nullptr);
}

IRawElementProviderSimple* AutomationRoot(HWND wnd) {
    const TPanel* panel = PanelOf(wnd);
    return panel != nullptr && !panel->AccessibleBoxes().empty() ? NewRoot(wnd) : nullptr;
}

void RaiseAutomationChanges(HWND wnd, const TPaintBox& box, std::size_t index,
                            const TAccessibleState& before, const TAccessibleState& now) {
    const TWindowHandle* handle = HandleOf(wnd);
    if (handle == nullptr || !handle->AutomationServed)
        return;
    if (!gEvents.PropertyChanged && !gEvents.Notification) {
        static const auto listening = Automation<TClientsListening>("UiaClientsAreListening");
        if (listening != nullptr && listening() == FALSE)
            return;
    }
    IRawElementProviderSimple* element = NewInstrument(wnd, index);
    if (now.Name != before.Name)
        RaisePropertyChanged(element, UIA_NamePropertyId, Text(before.Name), Text(now.Name));
    if (now.Description != before.Description)
        RaisePropertyChanged(element, UIA_ItemStatusPropertyId, Text(before.Description),
                             Text(now.Description));
    if (now.Minimum != before.Minimum)
        RaisePropertyChanged(element, UIA_RangeValueMinimumPropertyId, Double(before.Minimum),
                             Double(now.Minimum));
    if (now.Maximum != before.Maximum)
        RaisePropertyChanged(element, UIA_RangeValueMaximumPropertyId, Double(before.Maximum),
                             Double(now.Maximum));
    if (now.Value != before.Value)
        RaisePropertyChanged(element, UIA_RangeValueValuePropertyId, Double(before.Value),
                             Double(now.Value));
    if (now.ValueText != before.ValueText)
        RaisePropertyChanged(element, UIA_ValueValuePropertyId, Text(before.ValueText),
                             Text(now.ValueText));
    // One activity per instrument: a reader that has not yet spoken the last reading of this
    // instrument speaks only the newest, and never drops the other instrument's.
    const String activity =
        u"Velometra." +
        (box.Name().empty() ? IntToStr(static_cast<std::int32_t>(index)) : box.Name());
    RaiseNotification(element, NotificationText(before, now), activity);
    element->Release();
}

void SetAutomationEvents(TAutomationEvents events) {
    gEvents = std::move(events);
}

} // namespace vcl::win32

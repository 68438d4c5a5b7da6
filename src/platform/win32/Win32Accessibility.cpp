// Screen readers and the instruments. A paint box has no window, so its panel answers for it:
// the panel's client object (MSAA) has one simple child per accessible paint box, with the
// paint box's name, description, value and role; a change is told as a value change of the
// child.
#include "platform/win32/Win32Automation.h"
#include "platform/win32/Win32Backend.h"
#include "platform/win32/Win32Com.h"

#include <oleacc.h>

#include <vector>

namespace vcl::win32 {

namespace {

// oleacc and oleaut32 are loaded when a screen reader first asks, not at start: most runs
// never meet one, and the two libraries hold about half a megabyte.
template <class F> F Accessibility(const char* name) {
    // Nothing checks the cast: F must repeat the exported function's signature, WINAPI included.
    // The result is null where the function is not found, and callers test for that.
    return reinterpret_cast<F>(reinterpret_cast<void*>(SystemFunction(L"oleacc.dll", name)));
}
template <class F> F Automation(const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(SystemFunction(L"oleaut32.dll", name)));
}

// What VariantInit does, without oleaut32.
void Empty(VARIANT* variant) {
    // Only the type tag is written. An out parameter may arrive uninitialised, so its old content
    // is neither read nor freed.
    variant->vt = VT_EMPTY;
}

// COM interfaces have no virtual destructor: the object deletes itself in Release only.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// The panel's client area and its instruments. It holds the panel's window, not the panel:
// a screen reader may keep it after the window is gone, and then it answers with an error.
// NOLINTNEXTLINE(cppcoreguidelines-virtual-class-destructor): final, and only Release deletes it
class TPanelAccessible final : public IAccessible {
  public:
    explicit TPanelAccessible(HWND wnd) : FWnd(wnd) {}

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        // IAccessible derives from IDispatch, and that from IUnknown, in a single line, so one
        // pointer serves all three. IUnknown therefore has the same address however it is asked
        // for, as COM's identity rule demands.
        IAccessible* self = this;
        return QueryOffered(*self, iid, object,
                            {{IID_IUnknown, self}, {IID_IDispatch, self}, {IID_IAccessible, self}});
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return FReferences.Add(); }
    ULONG STDMETHODCALLTYPE Release() override { return FReferences.Release(this); }

    // IDispatch: clients of IAccessible call it directly.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        // No type information is offered, which agrees with the three E_NOTIMPL answers below.
        if (count == nullptr)
            return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT /*index*/, LCID /*locale*/,
                                          ITypeInfo** /*info*/) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID /*iid*/, LPOLESTR* /*names*/, UINT /*count*/,
                                            LCID /*locale*/, DISPID* /*ids*/) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID /*member*/, REFIID /*iid*/, LCID /*locale*/,
                                     WORD /*flags*/, DISPPARAMS* /*params*/, VARIANT* /*result*/,
                                     EXCEPINFO* /*exception*/, UINT* /*badArgument*/) override {
        return E_NOTIMPL;
    }

    // IAccessible
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        // The body runs inside Sealed with E_FAIL as its fallback answer: a C++ exception must not
        // travel through a COM call into the client. The other methods that do real work follow
        // the same pattern.
        return Sealed(TCallback::Accessible, HRESULT{E_FAIL}, [&]() -> HRESULT {
            if (parent == nullptr)
                return E_POINTER;
            *parent = nullptr;
            if (Panel() == nullptr)
                return E_FAIL;
            // Looked up on the first call only. A null is remembered too, so a missing function is
            // not searched for again.
            static const auto fromWindow =
                Accessibility<HRESULT(WINAPI*)(HWND, DWORD, REFIID, void**)>(
                    "AccessibleObjectFromWindow");
            if (fromWindow == nullptr)
                return E_FAIL;
            // In MSAA the client object's parent is the window object of the same window, so the
            // same handle is passed with another object id. The caller owns the reference it
            // receives.
            return fromWindow(FWnd, static_cast<DWORD>(OBJID_WINDOW), IID_IDispatch,
                              reinterpret_cast<void**>(parent));
        });
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
        return Sealed(TCallback::Accessible, HRESULT{E_FAIL}, [&]() -> HRESULT {
            if (count == nullptr)
                return E_POINTER;
            // The count also sets the valid child ids: with two instruments they are 1 and 2, as
            // Box reads them.
            const TPanel* panel = Panel();
            if (panel == nullptr)
                return E_FAIL;
            *count = static_cast<long>(panel->AccessibleBoxes().size());
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** result) override {
        return Sealed(TCallback::Accessible, HRESULT{E_FAIL}, [&]() -> HRESULT {
            if (result == nullptr)
                return E_POINTER;
            *result = nullptr;
            // The instruments are simple elements, reached through their child ids.
            return Box(child) != nullptr ? S_FALSE : E_INVALIDARG;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        return Sealed(TCallback::Accessible, HRESULT{E_FAIL}, [&]() -> HRESULT {
            // Text does the checks and the allocation for the three text properties; the lambda
            // only picks the field.
            return Text(child, name, [](const TAccessibleState& s) { return s.Name; });
        });
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        return Sealed(TCallback::Accessible, HRESULT{E_FAIL}, [&]() -> HRESULT {
            return Text(child, value, [](const TAccessibleState& s) { return s.ValueText; });
        });
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override {
        return Sealed(TCallback::Accessible, HRESULT{E_FAIL}, [&]() -> HRESULT {
            return Text(child, text, [](const TAccessibleState& s) { return s.Description; });
        });
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        return Sealed(TCallback::Accessible, HRESULT{E_FAIL}, [&]() -> HRESULT {
            if (role == nullptr)
                return E_POINTER;
            // Emptied before the checks, so the error returns below leave a valid VARIANT behind.
            Empty(role);
            if (IsSelf(child)) {
                if (Panel() == nullptr)
                    return E_FAIL;
                role->vt = VT_I4;
                role->lVal = ROLE_SYSTEM_CLIENT;
                return S_OK;
            }
            const TPaintBox* box = Box(child);
            if (box == nullptr)
                return E_INVALIDARG;
            role->vt = VT_I4;
            // Roles without a case of their own are told as a graphic, so a role added later still
            // gets an answer.
            switch (box->AccessibleState().Role) {
            case TAccessibleRole::Dial:
                role->lVal = ROLE_SYSTEM_DIAL;
                break;
            case TAccessibleRole::Level:
                role->lVal = ROLE_SYSTEM_PROGRESSBAR;
                break;
            default:
                role->lVal = ROLE_SYSTEM_GRAPHIC;
                break;
            }
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        return Sealed(TCallback::Accessible, HRESULT{E_FAIL}, [&]() -> HRESULT {
            if (state == nullptr)
                return E_POINTER;
            Empty(state);
            // Once the panel is gone both kinds of child end here: the panel itself answers
            // E_FAIL, an instrument E_INVALIDARG. With a live panel only an id that matches no
            // instrument does.
            if (Panel() == nullptr || (!IsSelf(child) && Box(child) == nullptr))
                return IsSelf(child) ? E_FAIL : E_INVALIDARG;
            state->vt = VT_I4;
            // Visibility is taken from the window, as the instruments have none. An instrument in
            // a hidden window is read only and invisible, the panel in a shown window has state 0.
            state->lVal = (IsSelf(child) ? 0 : STATE_SYSTEM_READONLY) |
                          (IsWindowVisible(FWnd) != 0 ? 0 : STATE_SYSTEM_INVISIBLE);
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT /*child*/, BSTR* help) override {
        return Sealed(TCallback::Accessible, HRESULT{E_FAIL}, [&]() -> HRESULT {
            // S_FALSE means there is nothing to tell. The pointer is still cleared, since a client
            // may pass whatever it holds to SysFreeString.
            if (help != nullptr)
                *help = nullptr;
            return S_FALSE;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT /*child*/,
                                               long* topic) override {
        return Sealed(TCallback::Accessible, HRESULT{E_FAIL}, [&]() -> HRESULT {
            if (file != nullptr)
                *file = nullptr;
            if (topic != nullptr)
                *topic = 0;
            return S_FALSE;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT /*child*/, BSTR* shortcut) override {
        return Sealed(TCallback::Accessible, HRESULT{E_FAIL}, [&]() -> HRESULT {
            if (shortcut != nullptr)
                *shortcut = nullptr;
            return S_FALSE;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
        return Sealed(TCallback::Accessible, HRESULT{E_FAIL}, [&]() -> HRESULT {
            // VT_EMPTY is how MSAA says that neither the object nor a child of it has the focus.
            if (focus != nullptr)
                Empty(focus); // an instrument never takes the focus
            return S_FALSE;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
        return Sealed(TCallback::Accessible, HRESULT{E_FAIL}, [&]() -> HRESULT {
            if (selection != nullptr)
                Empty(selection);
            return S_FALSE;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT /*child*/, BSTR* action) override {
        return Sealed(TCallback::Accessible, HRESULT{E_FAIL}, [&]() -> HRESULT {
            if (action != nullptr)
                *action = nullptr;
            return S_FALSE;
        });
    }
    HRESULT STDMETHODCALLTYPE accSelect(long /*flags*/, VARIANT /*child*/) override {
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height,
                                          VARIANT child) override {
        return Sealed(TCallback::Accessible, HRESULT{E_FAIL}, [&]() -> HRESULT {
            // All four are checked before one is written, so a caller never gets half a rectangle.
            if (left == nullptr || top == nullptr || width == nullptr || height == nullptr)
                return E_POINTER;
            // Both branches fill this in the panel's client coordinates, so a single conversion
            // below serves the panel and its instruments.
            RECT area{};
            if (IsSelf(child)) {
                if (Panel() == nullptr)
                    return E_FAIL;
                GetClientRect(FWnd, &area);
            } else {
                const TPaintBox* box = Box(child);
                if (box == nullptr)
                    return E_INVALIDARG;
                area = ToRECT(box->BoundsRect());
            }
            // Only the corner is converted, the size stays as it is. A box from 10,20 to 110,70 in
            // a client area that starts at 300,200 on the screen gives 310, 220, 100 and 50.
            POINT origin{area.left, area.top};
            ClientToScreen(FWnd, &origin);
            *left = origin.x;
            *top = origin.y;
            *width = area.right - area.left;
            *height = area.bottom - area.top;
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long /*direction*/, VARIANT /*start*/,
                                          VARIANT* end) override {
        return Sealed(TCallback::Accessible, HRESULT{E_FAIL}, [&]() -> HRESULT {
            // No navigation is offered; clients walk the instruments by child id, up to
            // get_accChildCount.
            if (end != nullptr)
                Empty(end);
            return S_FALSE;
        });
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* child) override {
        return Sealed(TCallback::Accessible, HRESULT{E_FAIL}, [&]() -> HRESULT {
            if (child == nullptr)
                return E_POINTER;
            Empty(child);
            const TPanel* panel = Panel();
            if (panel == nullptr)
                return E_FAIL;
            POINT point{x, y};
            // MSAA gives the point in screen coordinates, while the client area and the paint
            // boxes are in client coordinates.
            ScreenToClient(FWnd, &point);
            RECT client{};
            GetClientRect(FWnd, &client);
            // Outside the client area the answer stays VT_EMPTY. PtInRect leaves out the right and
            // bottom edges, so a point on the line between two touching boxes belongs to one of
            // them.
            if (PtInRect(&client, point) == 0)
                return S_FALSE;
            // The panel itself is the answer unless an instrument below replaces it.
            child->vt = VT_I4;
            child->lVal = CHILDID_SELF;
            const auto boxes = panel->AccessibleBoxes();
            // The loop runs to the end, so where boxes overlap the last one in the list wins.
            // Index 0 is reported as child id 1, because 0 is CHILDID_SELF.
            for (std::size_t i = 0; i < boxes.size(); ++i) {
                const RECT r = ToRECT(boxes[i]->BoundsRect());
                if (PtInRect(&r, point) != 0)
                    child->lVal = static_cast<long>(i + 1);
            }
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT /*child*/) override {
        // Matches get_accDefaultAction, which names no action.
        return DISP_E_MEMBERNOTFOUND;
    }
    // Names and values come from the program alone; a client cannot set them.
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT /*child*/, BSTR /*name*/) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT /*child*/, BSTR /*value*/) override {
        return E_NOTIMPL;
    }

  private:
    HWND FWnd;
    TComReferences<TPanelAccessible> FReferences;

    // Looked up anew for each question instead of being kept, because the panel may have gone
    // since the last one. IsWindow comes first so that a dead handle is not looked up, and the
    // cast gives null for a control that is not a panel.
    TPanel* Panel() const {
        return IsWindow(FWnd) != 0 ? dynamic_cast<TPanel*>(ControlOf(FWnd)) : nullptr;
    }
    // The tag is tested before lVal, which means something only when the VARIANT holds a VT_I4.
    static bool IsSelf(const VARIANT& child) {
        return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
    }
    // Turns a child id into its paint box, or null when the panel is gone, the VARIANT is not a
    // VT_I4 or no instrument has that id. The pointer is for use within the call and is not to be
    // stored.
    const TPaintBox* Box(const VARIANT& child) const {
        const TPanel* panel = Panel();
        if (panel == nullptr || child.vt != VT_I4 || child.lVal < 1)
            return nullptr;
        const auto boxes = panel->AccessibleBoxes();
        // Ids below 1 were turned away above, so the subtraction cannot wrap. With two boxes, id 2
        // gives index 1, and id 3 gives index 2, which is out of range.
        const auto index = static_cast<std::size_t>(child.lVal - 1);
        return index < boxes.size() ? boxes[index] : nullptr;
    }
    // Shared by name, value and description. S_OK comes with a string the client must free;
    // S_FALSE comes with null and means there is no text.
    template <class F> HRESULT Text(const VARIANT& child, BSTR* result, F field) const {
        if (result == nullptr)
            return E_POINTER;
        *result = nullptr;
        // The panel has no text of its own to give here, so a live one answers S_FALSE.
        if (IsSelf(child))
            return Panel() != nullptr ? S_FALSE : E_FAIL;
        const TPaintBox* box = Box(child);
        if (box == nullptr)
            return E_INVALIDARG;
        *result = NewBstr(field(box->AccessibleState()));
        // NewBstr gives null for an empty text, which becomes "no value" rather than an error.
        return *result != nullptr ? S_OK : S_FALSE;
    }
};

#pragma GCC diagnostic pop

} // namespace

// The caller owns the result and frees it with FreeBstr, unless it is handed to a COM client,
// which then frees it. SysAllocString copies up to the first null character.
BSTR NewBstr(const String& text) {
    if (text.empty())
        return nullptr;
    static const auto allocate = Automation<BSTR(WINAPI*)(const OLECHAR*)>("SysAllocString");
    return allocate != nullptr ? allocate(WideOf(text)) : nullptr;
}

// Takes the null that NewBstr returns for an empty text. Both functions come from oleaut32, so a
// string goes back to the allocator it came from.
void FreeBstr(BSTR text) {
    static const auto release = Automation<void(WINAPI*)(BSTR)>("SysFreeString");
    if (text != nullptr && release != nullptr)
        release(text);
}

// An exception raised while answering goes no further than the panel's procedure, which is
// sealed. UI Automation asks for its own root; everything else is MSAA's.
LRESULT AnswerGetObject(TPanel& panel, HWND wnd, WPARAM wParam, LPARAM lParam) {
    // The object id is a signed 32-bit number, and lParam may carry it without its sign extended.
    // OBJID_CLIENT is -4, and arriving as 0x00000000FFFFFFFC in 64 bits it would not compare equal
    // without the cast to LONG.
    if (static_cast<LONG>(lParam) == kUiaRootObjectId)
        return AnswerAutomation(panel, wnd, wParam, lParam);
    // Other objects of the window, and panels without instruments, are left to the system's
    // standard answer.
    if (static_cast<LONG>(lParam) != static_cast<LONG>(OBJID_CLIENT) ||
        panel.AccessibleBoxes().empty())
        return DefWindowProcW(wnd, WM_GETOBJECT, wParam, lParam);
    static const auto fromObject =
        Accessibility<LRESULT(WINAPI*)(REFIID, WPARAM, LPUNKNOWN)>("LresultFromObject");
    if (fromObject == nullptr)
        return DefWindowProcW(wnd, WM_GETOBJECT, wParam, lParam);
    auto* object = new TPanelAccessible(wnd);
    // LresultFromObject takes a reference of its own for the client and packs the object into the
    // message's result, which must be returned unchanged.
    const LRESULT result = fromObject(IID_IAccessible, wParam, object);
    // Gives up the creator's reference. The object then lives as long as a client holds it, and
    // goes at once if none was taken.
    object->Release();
    return result;
}

} // namespace vcl::win32

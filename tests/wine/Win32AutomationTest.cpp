// What UI Automation clients (Narrator, NVDA) learn of the instruments, in process against the
// provider interfaces (Wine's UI Automation is too partial to drive from outside): each panel
// is a fragment root with its instrument as its child, a read-only value within a range whose
// bounds follow the DPI; an element kept after its window is gone answers that it is not
// available; and the changes are raised as events, a notification among them, no more often
// than the announcements, on a clock the test moves by hand.
#include "ManualClock.h"
#include "Win32Fixture.h"

#include "platform/PaintQueue.h"
#include "platform/Services.h"
#include "platform/win32/Win32Automation.h"

#include <uiautomationclient.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using namespace vcl;
using namespace std::chrono_literals;
using testing_support::TManualClock;
using velometra_test::Win32WindowTest;

namespace {

// A COM reference released when it goes.
template <class T> class TRef {
  public:
    TRef() = default;
    explicit TRef(T* object) : FObject(object) {}
    ~TRef() { Reset(); }
    TRef(const TRef&) = delete;
    TRef& operator=(const TRef&) = delete;
    TRef(TRef&& other) noexcept : FObject(std::exchange(other.FObject, nullptr)) {}
    TRef& operator=(TRef&&) = delete;
    T* operator->() const { return FObject; }
    T* Get() const { return FObject; }
    T** Out() {
        Reset();
        return &FObject;
    }
    void Reset() {
        if (FObject != nullptr)
            FObject->Release();
        FObject = nullptr;
    }

  private:
    T* FObject = nullptr;
};

template <class T> TRef<T> As(IUnknown* object, const IID& iid) {
    TRef<T> result;
    if (object != nullptr)
        object->QueryInterface(iid, reinterpret_cast<void**>(result.Out()));
    return result;
}

std::wstring Take(BSTR text) {
    std::wstring result = text != nullptr ? std::wstring(text) : std::wstring();
    SysFreeString(text);
    return result;
}

// A property as a string, an integer or a flag; empty where it has none of those.
std::wstring Text(IRawElementProviderSimple* element, PROPERTYID property) {
    VARIANT v;
    VariantInit(&v);
    if (element->GetPropertyValue(property, &v) != S_OK || v.vt != VT_BSTR) {
        VariantClear(&v);
        return {};
    }
    return Take(v.bstrVal);
}
long Int(IRawElementProviderSimple* element, PROPERTYID property) {
    VARIANT v;
    VariantInit(&v);
    element->GetPropertyValue(property, &v);
    const long result = v.vt == VT_I4 ? v.lVal : -1;
    VariantClear(&v);
    return result;
}

// The panel's fragment root, and its first child.
TRef<IRawElementProviderSimple> Root(const TPanel& panel) {
    return TRef<IRawElementProviderSimple>(win32::AutomationRoot(win32::Wnd(panel)));
}
TRef<IRawElementProviderSimple> Instrument(const TPanel& panel) {
    const TRef<IRawElementProviderSimple> root = Root(panel);
    const auto fragment =
        As<IRawElementProviderFragment>(root.Get(), __uuidof(IRawElementProviderFragment));
    TRef<IRawElementProviderFragment> child;
    if (fragment.Get() != nullptr)
        fragment->Navigate(NavigateDirection_FirstChild, child.Out());
    return As<IRawElementProviderSimple>(child.Get(), __uuidof(IRawElementProviderSimple));
}

struct TInstrumentRow {
    const char* Name;
    TPanel* TForm1::*Panel;
    UINT Dpi;
    const wchar_t* Label;
    double Maximum;
    const wchar_t* Reading;
    TRect Box; // in the panel's client area, at the DPI
};

void PrintTo(const TInstrumentRow& row, std::ostream* os) {
    *os << row.Name << " at " << row.Dpi;
}

class Win32AutomationInstrumentTest : public Win32WindowTest,
                                      public ::testing::WithParamInterface<TInstrumentRow> {};

TEST_P(Win32AutomationInstrumentTest, ReadsAsAReadOnlyValueWithinItsRangeWhereItIsDrawn) {
    const TInstrumentRow& row = GetParam();
    Start({[&](HWND) { return row.Dpi; }, [&] { return row.Dpi; }});
    const TPanel& panel = *(Form1->*row.Panel);
    const TRef<IRawElementProviderSimple> element = Instrument(panel);
    ASSERT_NE(element.Get(), nullptr);
    EXPECT_EQ(Int(element.Get(), UIA_ControlTypePropertyId), win32::kProgressBarControlTypeId);
    EXPECT_EQ(Text(element.Get(), UIA_NamePropertyId), row.Label);
    EXPECT_EQ(Text(element.Get(), UIA_ItemStatusPropertyId), L"fermo");

    TRef<IUnknown> pattern;
    ASSERT_EQ(element->GetPatternProvider(UIA_RangeValuePatternId, pattern.Out()), S_OK);
    const auto range =
        As<win32::IRangeValueProvider>(pattern.Get(), win32::kIID_IRangeValueProvider);
    ASSERT_NE(range.Get(), nullptr);
    double value = -1;
    double minimum = -1;
    double maximum = -1;
    BOOL readOnly = FALSE;
    EXPECT_EQ(range->get_Value(&value), S_OK);
    EXPECT_EQ(range->get_Minimum(&minimum), S_OK);
    EXPECT_EQ(range->get_Maximum(&maximum), S_OK);
    EXPECT_EQ(range->get_IsReadOnly(&readOnly), S_OK);
    EXPECT_EQ(value, 0.0);
    EXPECT_EQ(minimum, 0.0);
    EXPECT_EQ(maximum, row.Maximum);
    EXPECT_NE(readOnly, FALSE);
    EXPECT_EQ(range->SetValue(10.0), win32::kUiaInvalidOperation);

    ASSERT_EQ(element->GetPatternProvider(UIA_ValuePatternId, pattern.Out()), S_OK);
    const auto text = As<win32::IValueProvider>(pattern.Get(), win32::kIID_IValueProvider);
    ASSERT_NE(text.Get(), nullptr);
    BSTR reading = nullptr;
    EXPECT_EQ(text->get_Value(&reading), S_OK);
    EXPECT_EQ(Take(reading), row.Reading);

    // Screen coordinates in device pixels, as the program is aware of each monitor's DPI.
    const auto fragment =
        As<IRawElementProviderFragment>(element.Get(), __uuidof(IRawElementProviderFragment));
    UiaRect bounds{};
    ASSERT_EQ(fragment->get_BoundingRectangle(&bounds), S_OK);
    POINT origin{0, 0};
    ClientToScreen(win32::Wnd(panel), &origin);
    EXPECT_EQ(bounds.left, origin.x + row.Box.Left);
    EXPECT_EQ(bounds.top, origin.y + row.Box.Top);
    EXPECT_EQ(bounds.width, row.Box.Width());
    EXPECT_EQ(bounds.height, row.Box.Height());
}

// The paint boxes' 96-DPI bounds (8, 8, 193 x 253 and 6, 8, 381 x 253), each edge scaled once.
INSTANTIATE_TEST_SUITE_P(
    InstrumentsAndDpis, Win32AutomationInstrumentTest,
    ::testing::Values(TInstrumentRow{"Dial", &TForm1::Panel1, 96, L"Simulazione Contagiri", 100,
                                     L"0", TRect{8, 8, 201, 261}},
                      TInstrumentRow{"Dial", &TForm1::Panel1, 144, L"Simulazione Contagiri", 100,
                                     L"0", TRect{12, 12, 302, 392}},
                      TInstrumentRow{"Level", &TForm1::Panel2, 96, L"Livello del serbatoio", 800,
                                     L"0 L", TRect{6, 8, 387, 261}},
                      TInstrumentRow{"Level", &TForm1::Panel2, 144, L"Livello del serbatoio", 800,
                                     L"0 L", TRect{9, 12, 581, 392}}),
    [](const auto& row) { return std::string(row.param.Name) + std::to_string(row.param.Dpi); });

class Win32AutomationTest : public Win32WindowTest {
  protected:
    void SetUp() override { Start(); }
};

// The tree a client walks: the root's only child is the instrument, whose parent is the root
// and which has no siblings or children; a point on the instrument finds it.
TEST_F(Win32AutomationTest, TheInstrumentIsTheRootsOnlyChildAndIsFoundByItsPoint) {
    const TPanel& panel = *Form1->Panel2;
    const TRef<IRawElementProviderSimple> root = Root(panel);
    ASSERT_NE(root.Get(), nullptr);
    const auto fragment =
        As<IRawElementProviderFragment>(root.Get(), __uuidof(IRawElementProviderFragment));
    ASSERT_NE(fragment.Get(), nullptr);
    TRef<IRawElementProviderFragment> first;
    TRef<IRawElementProviderFragment> last;
    ASSERT_EQ(fragment->Navigate(NavigateDirection_FirstChild, first.Out()), S_OK);
    ASSERT_EQ(fragment->Navigate(NavigateDirection_LastChild, last.Out()), S_OK);
    ASSERT_NE(first.Get(), nullptr);
    ASSERT_NE(last.Get(), nullptr);
    const auto firstElement =
        As<IRawElementProviderSimple>(first.Get(), __uuidof(IRawElementProviderSimple));
    EXPECT_EQ(Text(firstElement.Get(), UIA_NamePropertyId), L"Livello del serbatoio");
    EXPECT_EQ(Text(firstElement.Get(), UIA_AutomationIdPropertyId), L"PaintBox2");

    for (const NavigateDirection none :
         {NavigateDirection_NextSibling, NavigateDirection_PreviousSibling,
          NavigateDirection_FirstChild}) {
        TRef<IRawElementProviderFragment> other;
        EXPECT_EQ(first->Navigate(none, other.Out()), S_OK);
        EXPECT_EQ(other.Get(), nullptr) << none;
    }
    TRef<IRawElementProviderFragment> parent;
    ASSERT_EQ(first->Navigate(NavigateDirection_Parent, parent.Out()), S_OK);
    EXPECT_NE(
        As<IRawElementProviderFragmentRoot>(parent.Get(), __uuidof(IRawElementProviderFragmentRoot))
            .Get(),
        nullptr)
        << "the instrument's parent is not the fragment root";

    // Unique under its root, which UI Automation prefixes with its window's.
    SAFEARRAY* id = nullptr;
    ASSERT_EQ(first->GetRuntimeId(&id), S_OK);
    ASSERT_NE(id, nullptr);
    LONG upper = -1;
    SafeArrayGetUBound(id, 1, &upper);
    EXPECT_EQ(upper, 1);
    std::vector<int> parts(2);
    for (LONG i = 0; i < 2; ++i)
        SafeArrayGetElement(id, &i, &parts[static_cast<std::size_t>(i)]);
    EXPECT_EQ(parts, (std::vector<int>{win32::kUiaAppendRuntimeId, 1}));
    SafeArrayDestroy(id);

    const auto at =
        As<IRawElementProviderFragmentRoot>(root.Get(), __uuidof(IRawElementProviderFragmentRoot));
    const TRect box = Form1->PaintBox2->BoundsRect();
    POINT inside{box.Left + box.Width() / 2, box.Top + box.Height() / 2};
    ClientToScreen(win32::Wnd(panel), &inside);
    TRef<IRawElementProviderFragment> hit;
    ASSERT_EQ(at->ElementProviderFromPoint(inside.x, inside.y, hit.Out()), S_OK);
    EXPECT_EQ(
        Text(As<IRawElementProviderSimple>(hit.Get(), __uuidof(IRawElementProviderSimple)).Get(),
             UIA_NamePropertyId),
        L"Livello del serbatoio");
    POINT bevel{1, 1}; // on the panel, off the instrument
    ClientToScreen(win32::Wnd(panel), &bevel);
    ASSERT_EQ(at->ElementProviderFromPoint(bevel.x, bevel.y, hit.Out()), S_OK);
    EXPECT_EQ(hit.Get(), nullptr);
}

// Each reference handed out is counted: the root a client gets, and each interface it asks of
// it, go with their last release.
TEST_F(Win32AutomationTest, EachInterfaceAskedForIsOneMoreReference) {
    IRawElementProviderSimple* root = win32::AutomationRoot(win32::Wnd(*Form1->Panel1));
    ASSERT_NE(root, nullptr);
    IRawElementProviderFragment* fragment = nullptr;
    ASSERT_EQ(root->QueryInterface(__uuidof(IRawElementProviderFragment),
                                   reinterpret_cast<void**>(&fragment)),
              S_OK);
    IUnknown* none = nullptr;
    EXPECT_EQ(
        root->QueryInterface(win32::kIID_IRangeValueProvider, reinterpret_cast<void**>(&none)),
        E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(fragment->Release(), 1U);
    EXPECT_EQ(root->AddRef(), 2U);
    EXPECT_EQ(root->Release(), 1U);
    EXPECT_EQ(root->Release(), 0U);
}

// A client may keep elements after the window is gone: every call then answers that the
// element is no longer available, and releasing them is safe.
TEST_F(Win32AutomationTest, ElementsKeptAfterTheirWindowIsGoneAreNotAvailable) {
    const TRef<IRawElementProviderSimple> root = Root(*Form1->Panel1);
    const TRef<IRawElementProviderSimple> element = Instrument(*Form1->Panel1);
    ASSERT_NE(element.Get(), nullptr);
    TRef<IUnknown> pattern;
    ASSERT_EQ(element->GetPatternProvider(UIA_RangeValuePatternId, pattern.Out()), S_OK);
    const auto range =
        As<win32::IRangeValueProvider>(pattern.Get(), win32::kIID_IRangeValueProvider);
    ASSERT_NE(range.Get(), nullptr);

    Form1->Panel1->DestroyHandle();

    VARIANT v;
    VariantInit(&v);
    EXPECT_EQ(element->GetPropertyValue(UIA_NamePropertyId, &v), win32::kUiaElementNotAvailable);
    EXPECT_EQ(v.vt, VT_EMPTY);
    double value = -1;
    EXPECT_EQ(range->get_Value(&value), win32::kUiaElementNotAvailable);
    const auto fragment =
        As<IRawElementProviderFragment>(element.Get(), __uuidof(IRawElementProviderFragment));
    UiaRect bounds{};
    EXPECT_EQ(fragment->get_BoundingRectangle(&bounds), win32::kUiaElementNotAvailable);
    TRef<IRawElementProviderFragment> parent;
    EXPECT_EQ(fragment->Navigate(NavigateDirection_Parent, parent.Out()),
              win32::kUiaElementNotAvailable);
    EXPECT_EQ(parent.Get(), nullptr);
    const auto rootFragment =
        As<IRawElementProviderFragment>(root.Get(), __uuidof(IRawElementProviderFragment));
    TRef<IRawElementProviderFragment> child;
    EXPECT_EQ(rootFragment->Navigate(NavigateDirection_FirstChild, child.Out()),
              win32::kUiaElementNotAvailable);
    EXPECT_EQ(win32::AutomationRoot(win32::Wnd(*Form1->Panel1)), nullptr);
}

// What reached the stand-ins for UI Automation's event functions.
struct TRaised {
    struct TNotification {
        std::wstring Element;
        std::wstring Text;
        std::wstring Activity;
        int Kind;
        int Processing;
        std::chrono::milliseconds At;
    };
    struct TChange {
        std::wstring Element;
        int Property;
        double Before;
        double Now;
    };
    std::vector<TNotification> Notifications;
    std::vector<TChange> Changes;

    std::vector<TNotification> NotificationsOf(const std::wstring& element) const {
        std::vector<TNotification> found;
        for (const TNotification& n : Notifications)
            if (n.Element == element)
                found.push_back(n);
        return found;
    }
    std::size_t ChangesOf(int property) const {
        std::size_t count = 0;
        for (const TChange& c : Changes)
            count += c.Property == property ? 1 : 0;
        return count;
    }
};

// The events go to the stand-ins while it lives, and the services' clock is the test's.
class TCountedEvents {
  public:
    TCountedEvents(TRaised& raised, const TManualClock& clock) {
        win32::SetAutomationEvents(
            {[&raised](IRawElementProviderSimple* element, int property, const VARIANT& before,
                       const VARIANT& now) {
                 raised.Changes.push_back({Text(element, UIA_NamePropertyId), property,
                                           before.vt == VT_R8 ? before.dblVal : -1,
                                           now.vt == VT_R8 ? now.dblVal : -1});
                 return S_OK;
             },
             [&raised, &clock](IRawElementProviderSimple* element, int kind, int processing,
                               const String& text, const String& activity) {
                 raised.Notifications.push_back(
                     {Text(element, UIA_NamePropertyId),
                      reinterpret_cast<const wchar_t*>(text.c_str()),
                      reinterpret_cast<const wchar_t*>(activity.c_str()), kind, processing,
                      std::chrono::duration_cast<std::chrono::milliseconds>(clock.Elapsed())});
                 return S_OK;
             }});
    }
    ~TCountedEvents() { win32::SetAutomationEvents({}); }
    TCountedEvents(const TCountedEvents&) = delete;
    TCountedEvents& operator=(const TCountedEvents&) = delete;
};

class Win32AutomationEventTest : public Win32WindowTest {
  protected:
    TManualClock Clock;
    TRaised Raised;
    std::optional<TCountedEvents> Counted;

    // The window opens on the test's clock, and its first announcements are long past when the
    // test begins, at 10 s.
    void SetUp() override {
        Start({}, &Clock);
        Clock.At(kBegin);
        Counted.emplace(Raised, Clock);
    }
    void TearDown() override {
        Counted.reset();
        Win32WindowTest::TearDown();
    }
    static constexpr std::chrono::milliseconds kBegin{10000};
    // A client asks the panel's window for its elements, as UI Automation does.
    static void Ask(const TPanel& panel) {
        SendMessageW(win32::Wnd(panel), WM_GETOBJECT, 0, win32::kUiaRootObjectId);
    }
    // The tank fills one tick every 50 ms on the test's clock until until (from the test's
    // beginning); the message loop does not run, so nothing but these ticks moves it.
    void FillUntil(std::chrono::milliseconds until) {
        while (Clock.Elapsed() + 50ms <= kBegin + until) {
            Clock.At(Clock.Elapsed() + 50ms);
            const TPaintBatch batch;
            Form1->Timer2Timer(Form1);
        }
    }
};

// A level that changes on every tick is heard at most once a second, the first change at once:
// a notification for the reader to speak whatever has the focus, the newest of the instrument
// replacing one not yet spoken, and the value's property change with it.
TEST_F(Win32AutomationEventTest, AFillingTankIsNotifiedAtMostOnceASecond) {
    Ask(*Form1->Panel2);
    Form1->Button2->Click(); // RIEMPI, at 0 ms
    FillUntil(3500ms);
    ASSERT_EQ(Form1->TankLevel(), 70);
    const auto heard = Raised.NotificationsOf(L"Livello del serbatoio");
    ASSERT_EQ(heard.size(), 4U);
    // The first tick's change is told at once, with the state the button set.
    EXPECT_EQ(heard[0].At, kBegin + 50ms);
    EXPECT_EQ(heard[0].Text, L"Livello del serbatoio: 1 L, in riempimento");
    for (std::size_t i = 1; i < heard.size(); ++i) {
        EXPECT_EQ(heard[i].At, kBegin + 50ms + std::chrono::milliseconds(1000 * i)) << i;
        EXPECT_EQ(heard[i].Text, L"Livello del serbatoio: " + std::to_wstring(20 * i + 1) + L" L")
            << i;
    }
    for (const auto& n : heard) {
        EXPECT_EQ(n.Kind, win32::kNotificationKindOther);
        EXPECT_EQ(n.Processing, win32::kNotificationProcessingMostRecent);
        EXPECT_EQ(n.Activity, L"Velometra.PaintBox2");
    }
    EXPECT_TRUE(Raised.NotificationsOf(L"Simulazione Contagiri").empty());
    // The state once, and the value at each announcement, from what was last told.
    EXPECT_EQ(Raised.ChangesOf(UIA_ItemStatusPropertyId), 1U);
    EXPECT_EQ(Raised.ChangesOf(UIA_RangeValueValuePropertyId), 4U);
    EXPECT_EQ(Raised.ChangesOf(UIA_ValueValuePropertyId), 4U);
    double told = 0;
    for (const TRaised::TChange& c : Raised.Changes) {
        if (c.Property != UIA_RangeValueValuePropertyId)
            continue;
        EXPECT_EQ(c.Before, told);
        EXPECT_GT(c.Now, c.Before);
        told = c.Now;
    }
}

// uiautomationcore is loaded, and events raised, only once a client asked for the window's
// elements: a program no reader looks at raises nothing.
TEST_F(Win32AutomationEventTest, NothingIsRaisedBeforeAClientAsks) {
    Form1->Button2->Click();
    FillUntil(1500ms);
    EXPECT_TRUE(Raised.Notifications.empty());
    EXPECT_TRUE(Raised.Changes.empty());
    Ask(*Form1->Panel2);
    FillUntil(2600ms);
    EXPECT_EQ(Raised.NotificationsOf(L"Livello del serbatoio").size(), 1U);
}

} // namespace

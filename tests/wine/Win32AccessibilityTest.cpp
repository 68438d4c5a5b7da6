// What a screen reader learns of the instruments on Windows: the panel's MSAA client object
// has one child per instrument with its role, name, value and state, read from the fields.
#include "Unit1.h"
#include "Win32Fixture.h"
#include "platform/Platform.h"
#include "platform/Services.h"
#include "platform/win32/Win32Backend.h"

#include <oleacc.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace vcl;

namespace {

// Takes ownership of a string the accessibility call allocated: the text is copied and the BSTR
// freed, so the caller must not touch it again. A null BSTR, which COM treats as an empty string,
// gives an empty result, and SysFreeString accepts null.
std::wstring Take(BSTR text) {
    std::wstring result = text != nullptr ? std::wstring(text) : std::wstring();
    SysFreeString(text);
    return result;
}

// A child is addressed by a VT_I4 variant holding its id. MSAA numbers children from 1; 0 would
// mean the object itself, so the reads below pass 1 for the panel's instrument.
VARIANT Child(long id) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = id;
    return v;
}

// Runs the real form on the Windows platform, so the accessible objects are fetched through its
// window handles as another program would fetch them.
class Win32AccessibilityTest : public ::testing::Test {
  protected:
    std::unique_ptr<TPlatform> Platform;
    std::optional<TServicesOverride> TestServices;
    std::unique_ptr<TApplication> App;

    // The order matters: the override goes on top of the services once the platform stands, and
    // the application is created under it. The form is shown and its events run before a test asks
    // for anything.
    void SetUp() override {
        Platform = std::make_unique<TPlatform>("Velometra.exe");
        TestServices.emplace(velometra_test::WithReport(nullptr));
        App = std::make_unique<TApplication>("Velometra.exe");
        App->CreateForm(Form1);
        Form1->Show();
        TPlatform::ProcessEvents(100);
    }
    // Undoes SetUp in reverse, so the application goes while the overridden services and the
    // platform are still there.
    void TearDown() override {
        App.reset();
        TestServices.reset();
        Platform.reset();
    }

    // The returned object carries a reference that the caller must Release. A failed lookup is
    // recorded as a test failure without stopping the test, so callers still have to check for
    // null.
    static IAccessible* Of(const TPanel& panel) {
        IAccessible* object = nullptr;
        EXPECT_EQ(AccessibleObjectFromWindow(win32::Wnd(panel), static_cast<DWORD>(OBJID_CLIENT),
                                             IID_IAccessible, reinterpret_cast<void**>(&object)),
                  S_OK);
        return object;
    }

    // What one panel answered. A field keeps its zero or empty default when its call fails, so the
    // expectation on that field fails instead of reading garbage.
    struct TRead {
        long Children = 0;
        long Role = 0;
        long State = 0;
        std::wstring Name, Value, Description;
    };
    static TRead Read(const TPanel& panel) {
        TRead read;
        IAccessible* object = Of(panel);
        if (object == nullptr)
            return read;
        object->get_accChildCount(&read.Children);
        VARIANT role;
        VariantInit(&role);
        // MSAA allows a role to be a string as well as a number, so lVal is read only once the
        // type says VT_I4.
        if (object->get_accRole(Child(1), &role) == S_OK && role.vt == VT_I4)
            read.Role = role.lVal;
        VARIANT state;
        VariantInit(&state);
        if (object->get_accState(Child(1), &state) == S_OK && state.vt == VT_I4)
            read.State = state.lVal;
        BSTR text = nullptr;
        if (object->get_accName(Child(1), &text) == S_OK)
            read.Name = Take(text);
        // Take has freed the previous string; starting from null again keeps a stale pointer from
        // being freed twice.
        text = nullptr;
        if (object->get_accValue(Child(1), &text) == S_OK)
            read.Value = Take(text);
        text = nullptr;
        if (object->get_accDescription(Child(1), &text) == S_OK)
            read.Description = Take(text);
        object->Release();
        return read;
    }
};

TEST_F(Win32AccessibilityTest, EachInstrumentReadsItsRoleNameValueAndState) {
    const TRead dial = Read(*Form1->Panel1);
    EXPECT_EQ(dial.Children, 1);
    EXPECT_EQ(dial.Role, ROLE_SYSTEM_DIAL);
    EXPECT_EQ(dial.Name, L"Simulazione Contagiri");
    EXPECT_EQ(dial.Value, L"0");
    EXPECT_EQ(dial.Description, L"fermo");
    // Only the read-only bit is compared, so other state bits may be set too.
    EXPECT_EQ(dial.State & STATE_SYSTEM_READONLY, STATE_SYSTEM_READONLY);

    const TRead tank = Read(*Form1->Panel2);
    EXPECT_EQ(tank.Children, 1);
    EXPECT_EQ(tank.Role, ROLE_SYSTEM_PROGRESSBAR);
    EXPECT_EQ(tank.Name, L"Livello del serbatoio");
    EXPECT_EQ(tank.Value, L"0 L");
    EXPECT_EQ(tank.Description, L"fermo");
}

TEST_F(Win32AccessibilityTest, ReadsFollowTheFieldsAsTheButtonsChangeThem) {
    Form1->ButtonContagiri->Click();
    Form1->Button2->Click();
    TPlatform::ProcessEvents(400);
    const TRead dial = Read(*Form1->Panel1);
    EXPECT_EQ(dial.Description, L"in movimento");
    EXPECT_NE(dial.Value, L"0");
    const TRead tank = Read(*Form1->Panel2);
    EXPECT_EQ(tank.Description, L"in riempimento");
    EXPECT_NE(tank.Value, L"0 L");
    // The name stays while the value carries the level.
    EXPECT_EQ(tank.Name, L"Livello del serbatoio");
}

TEST_F(Win32AccessibilityTest, AnObjectKeptAfterItsWindowIsGoneAnswersWithAnError) {
    IAccessible* object = Of(*Form1->Panel1);
    ASSERT_NE(object, nullptr);
    // The reference taken above outlives the window, as a screen reader's may, so the calls that
    // follow reach an object whose window is gone.
    Form1->Panel1->DestroyHandle();
    long count = -1;
    EXPECT_TRUE(FAILED(object->get_accChildCount(&count)));
    BSTR name = nullptr;
    EXPECT_TRUE(FAILED(object->get_accName(Child(1), &name)));
    EXPECT_EQ(name, nullptr);
    object->Release();
}

TEST_F(Win32AccessibilityTest, ChildIdsBeyondTheInstrumentsAreRejected) {
    IAccessible* object = Of(*Form1->Panel2);
    ASSERT_NE(object, nullptr);
    // Each panel has one child, so 2 is the first id past the end; -1 and 100 lie further out on
    // both sides. 0 is left out because it names the object itself.
    for (const long id : {2L, -1L, 100L}) {
        BSTR name = nullptr;
        EXPECT_EQ(object->get_accName(Child(id), &name), E_INVALIDARG) << id;
        VARIANT role;
        VariantInit(&role);
        EXPECT_EQ(object->get_accRole(Child(id), &role), E_INVALIDARG) << id;
    }
    object->Release();
}

} // namespace

namespace {

struct TEvent {
    DWORD Kind;
    HWND Wnd;
    LONG Child;
    DWORD Time;
};

// The object events this process raises, as a screen reader receives them.
class TEventListener {
  public:
    // The range from name change to value change also takes in description change, whose number
    // lies between them. An out-of-context hook delivers through this thread's message loop, so
    // events arrive only while messages are processed.
    TEventListener()
        : FHook(SetWinEventHook(EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_VALUECHANGE, nullptr,
                                &TEventListener::Receive, GetCurrentProcessId(), 0,
                                WINEVENT_OUTOFCONTEXT)) {
        gEvents.clear();
    }
    ~TEventListener() { UnhookWinEvent(FHook); }
    TEventListener(const TEventListener&) = delete;
    TEventListener& operator=(const TEventListener&) = delete;
    bool Installed() const { return FHook != nullptr; }
    // Keeps events of the instrument itself, child 1. Call it after ProcessEvents, or the queued
    // events have not been received yet.
    static std::vector<TEvent> Of(DWORD kind, HWND wnd) {
        std::vector<TEvent> found;
        for (const TEvent& e : gEvents) {
            if (e.Kind == kind && e.Wnd == wnd && e.Child == 1)
                found.push_back(e);
        }
        return found;
    }

  private:
    HWINEVENTHOOK FHook;
    // Static because the hook's callback gets no user pointer; every listener shares it, hence the
    // clearing in the constructor.
    static inline std::vector<TEvent> gEvents;
    static void CALLBACK Receive(HWINEVENTHOOK, DWORD kind, HWND wnd, LONG object, LONG child,
                                 DWORD, DWORD time) {
        if (object == OBJID_CLIENT)
            gEvents.push_back(TEvent{kind, wnd, child, time});
    }
};

TEST_F(Win32AccessibilityTest, ARunningDialIsAnnouncedAtMostOnceASecond) {
    const TEventListener listener;
    ASSERT_TRUE(listener.Installed());
    Form1->ButtonContagiri->Click();
    TPlatform::ProcessEvents(3500);
    const auto values = TEventListener::Of(EVENT_OBJECT_VALUECHANGE, win32::Wnd(*Form1->Panel1));
    // The sweep changes the value on every tick (70 in this time); the reader hears it about
    // once a second, the first change at once.
    ASSERT_GE(values.size(), 3U);
    EXPECT_LE(values.size(), 4U);
    // Times are unsigned milliseconds, so the difference stays right even when the tick count
    // wraps. 950 leaves 50 ms of tolerance below a full second.
    for (std::size_t i = 1; i < values.size(); ++i)
        EXPECT_GE(values[i].Time - values[i - 1].Time, 950U) << "announcement " << i;
    // Starting is a new state too, said as such.
    EXPECT_FALSE(
        TEventListener::Of(EVENT_OBJECT_DESCRIPTIONCHANGE, win32::Wnd(*Form1->Panel1)).empty());
}

// What the announcements wait with: a call cancelled before it is due never runs, and the
// window takes a new one afterwards.
TEST_F(Win32AccessibilityTest, ACancelledLaterCallDoesNotRun) {
    vcl::INativeWindow* handle = Form1->Panel2->Handle();
    ASSERT_NE(handle, nullptr);
    bool ran = false;
    handle->CallLater(20, [&ran] { ran = true; });
    handle->CancelLater();
    // 150 ms is well past the 20 ms delay, so a call that had survived the cancelling would have
    // run by now.
    TPlatform::ProcessEvents(150);
    EXPECT_FALSE(ran);
    handle->CallLater(20, [&ran] { ran = true; });
    TPlatform::ProcessEvents(500);
    EXPECT_TRUE(ran);
}

// The level is announced as a value change; the name stays, so a screen reader does not say
// the level twice.
TEST_F(Win32AccessibilityTest, TheTanksLevelIsAnnouncedAsAValueChangeUnderAFixedName) {
    const TEventListener listener;
    ASSERT_TRUE(listener.Installed());
    Form1->Button2->Click();
    TPlatform::ProcessEvents(1500);
    HWND tank = win32::Wnd(*Form1->Panel2);
    EXPECT_TRUE(TEventListener::Of(EVENT_OBJECT_NAMECHANGE, tank).empty());
    EXPECT_FALSE(TEventListener::Of(EVENT_OBJECT_DESCRIPTIONCHANGE, tank).empty());
    EXPECT_FALSE(TEventListener::Of(EVENT_OBJECT_VALUECHANGE, tank).empty());
    // Nothing of the dial, which stands still.
    EXPECT_TRUE(TEventListener::Of(EVENT_OBJECT_VALUECHANGE, win32::Wnd(*Form1->Panel1)).empty());
}

} // namespace

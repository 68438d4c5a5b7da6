// What a screen reader learns of the instruments on Windows: the panel's MSAA client object
// has one child per instrument with its role, name, value and state, read from the fields.
#include "Unit1.h"
#include "platform/Platform.h"
#include "platform/Timers.h"
#include "platform/win32/Win32Backend.h"

#include <oleacc.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace vcl;

namespace {

std::wstring Take(BSTR text) {
    std::wstring result = text != nullptr ? std::wstring(text) : std::wstring();
    SysFreeString(text);
    return result;
}

VARIANT Child(long id) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = id;
    return v;
}

class Win32AccessibilityTest : public ::testing::Test {
  protected:
    std::unique_ptr<TPlatform> Platform;
    std::unique_ptr<TApplication> App;

    void SetUp() override {
        Platform = std::make_unique<TPlatform>("Velometra.exe");
        SetTimerService(&Platform->SystemTimers());
        App = std::make_unique<TApplication>("Velometra.exe");
        Application = App.get();
        App->CreateForm(Form1);
        Form1->Show();
        TPlatform::ProcessEvents(100);
    }
    void TearDown() override {
        App.reset();
        SetTimerService(nullptr);
        Platform.reset();
    }

    static IAccessible* Of(const TPanel& panel) {
        IAccessible* object = nullptr;
        EXPECT_EQ(AccessibleObjectFromWindow(win32::Wnd(panel), static_cast<DWORD>(OBJID_CLIENT),
                                             IID_IAccessible, reinterpret_cast<void**>(&object)),
                  S_OK);
        return object;
    }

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
        if (object->get_accRole(Child(1), &role) == S_OK && role.vt == VT_I4)
            read.Role = role.lVal;
        VARIANT state;
        VariantInit(&state);
        if (object->get_accState(Child(1), &state) == S_OK && state.vt == VT_I4)
            read.State = state.lVal;
        BSTR text = nullptr;
        if (object->get_accName(Child(1), &text) == S_OK)
            read.Name = Take(text);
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
    EXPECT_EQ(dial.State & STATE_SYSTEM_READONLY, STATE_SYSTEM_READONLY);

    const TRead tank = Read(*Form1->Panel2);
    EXPECT_EQ(tank.Children, 1);
    EXPECT_EQ(tank.Role, ROLE_SYSTEM_PROGRESSBAR);
    EXPECT_EQ(tank.Name, L"Livello del serbatoio: 0 L");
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
    EXPECT_EQ(tank.Name, L"Livello del serbatoio: " + tank.Value);
}

TEST_F(Win32AccessibilityTest, AnObjectKeptAfterItsWindowIsGoneAnswersWithAnError) {
    IAccessible* object = Of(*Form1->Panel1);
    ASSERT_NE(object, nullptr);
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

// Where the system calls into the program, a fault goes no further: it is reported once through
// the program's error path, whatever was raised, and the program keeps running. A probe stands
// for the fault at each place, since the program's own handlers are already guarded.
#include "Win32Fixture.h"

#include <oleacc.h>

#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>

using namespace vcl;
using vcl::win32::TCallback;
using velometra_test::Win32WindowTest;

namespace {

// Each row pairs a place where the system enters the program with a kind of exception. The test
// arms a probe that throws once at that place, and CallBack makes the system go there. The
// fixture's Report then shows what reached the user, and a timer started before the fault shows
// whether messages still flow. The probe is set only after the window has started and is removed
// before the results are checked.
struct TFault {
    const char* Name;
    TCallback Place;
    bool Standard; // a std::exception, or something that is not one
};

void PrintTo(const TFault& fault, std::ostream* os) {
    *os << fault.Name;
}

// Makes the system call into the program at place.
void CallBack(TCallback place) {
    // WM_NULL asks for nothing, so sending it enters the window procedure with no other effect.
    switch (place) {
    case TCallback::FormProc:
        SendMessageW(win32::Wnd(*Form1), WM_NULL, 0, 0);
        break;
    case TCallback::PanelProc:
        SendMessageW(win32::Wnd(*Form1->Panel2), WM_NULL, 0, 0);
        break;
    case TCallback::AppProc:
        SendMessageW(win32::AppWindow(), WM_NULL, 0, 0);
        break;
    case TCallback::LaterTimer:
        // The callback is empty because the probe supplies the fault; the wait is far longer than
        // the 10 asked for, so the timer comes due within it.
        Form1->Panel1->Handle()->CallLater(10, [] {});
        TPlatform::ProcessEvents(200);
        break;
    case TCallback::Accessible: {
        IAccessible* object = nullptr;
        // A failed ASSERT leaves only CallBack; the test goes on and fails at its armed check.
        ASSERT_EQ(AccessibleObjectFromWindow(win32::Wnd(*Form1->Panel1),
                                             static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                             reinterpret_cast<void**>(&object)),
                  S_OK);
        long count = -1;
        // A C++ exception must not cross a COM call, so the caller sees a failure code instead.
        EXPECT_EQ(object->get_accChildCount(&count), E_FAIL);
        object->Release();
        break;
    }
    case TCallback::Destructor:
        Form1->Button4->DestroyHandle();
        break;
    }
}

class Win32CallbackTest : public Win32WindowTest, public ::testing::WithParamInterface<TFault> {
  protected:
    void SetUp() override { Start(); }
};

TEST_P(Win32CallbackTest, AFaultIsReportedOnceAndTheProgramRunsOn) {
    const TFault& fault = GetParam();
    // Declared before the timer, whose handler refers to it, so it outlives the timer.
    int ticks = 0;
    TTimer timer(nullptr);
    timer.SetInterval(20);
    timer.SetOnTimer([&](TObject*) { ++ticks; });
    timer.SetEnabled(true);

    bool armed = true;
    win32::SetCallbackProbe([&](TCallback place) {
        if (!armed || place != fault.Place)
            return;
        // Disarmed before throwing, so a second pass through the same place cannot add another
        // report.
        armed = false;
        if (fault.Standard)
            throw std::runtime_error("the probe failed here");
        // An int has no what(), so the report falls back to a fixed text.
        throw 42;
    });
    CallBack(fault.Place);
    win32::SetCallbackProbe(nullptr);

    EXPECT_FALSE(armed) << "the callback was not reached";
    ASSERT_EQ(Report.Texts.size(), 1U);
    EXPECT_EQ(Report.Texts[0], fault.Standard ? u"the probe failed here." : u"Unknown exception.");

    // Later ticks still arrive, and the window still answers.
    const int before = ticks;
    // Ticks may already have come during CallBack, so only those after this point count; at an
    // interval of 20, one of about fifteen is enough.
    TPlatform::ProcessEvents(300);
    EXPECT_GT(ticks, before);
    EXPECT_TRUE(IsWindow(win32::Wnd(*Form1)));
    EXPECT_EQ(Report.Texts.size(), 1U);
}

INSTANTIATE_TEST_SUITE_P(Places, Win32CallbackTest,
                         ::testing::Values(TFault{"FormProcStd", TCallback::FormProc, true},
                                           TFault{"FormProcOther", TCallback::FormProc, false},
                                           TFault{"PanelProcStd", TCallback::PanelProc, true},
                                           TFault{"PanelProcOther", TCallback::PanelProc, false},
                                           TFault{"AppProcStd", TCallback::AppProc, true},
                                           TFault{"AppProcOther", TCallback::AppProc, false},
                                           TFault{"TimerProcStd", TCallback::LaterTimer, true},
                                           TFault{"TimerProcOther", TCallback::LaterTimer, false},
                                           TFault{"AccessibleStd", TCallback::Accessible, true},
                                           TFault{"AccessibleOther", TCallback::Accessible, false},
                                           TFault{"DestructorStd", TCallback::Destructor, true},
                                           TFault{"DestructorOther", TCallback::Destructor, false}),
                         [](const auto& row) { return std::string(row.param.Name); });

} // namespace

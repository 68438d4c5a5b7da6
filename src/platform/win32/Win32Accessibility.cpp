// Screen-reader announcements of the instruments, spaced at most once a second so that a
// 50 ms animation does not drown the speech.
#include "platform/Platform.h"
#include "platform/win32/Win32Backend.h"

#include <algorithm>
#include <map>
#include <vector>

namespace vcl {

namespace {

constexpr ULONGLONG kAnnounceIntervalMs = 1000;

TAccessibleAnnouncement gListener;

struct TPanelAnnouncements {
    std::vector<std::pair<const TPaintBox*, TAccessibleState>> Announced;
    ULONGLONG Last = 0;
    bool Pending = false;
};
std::map<const TPanel*, TPanelAnnouncements> gPanels;

void Announce(const TPanel& panel, TPanelAnnouncements& record) {
    record.Pending = false;
    record.Last = GetTickCount64();
    HWND wnd = win32::Wnd(panel);
    LONG child = 0;
    for (const TControl* control : panel.Controls()) {
        const auto* box = dynamic_cast<const TPaintBox*>(control);
        if (box == nullptr || !box->Accessible())
            continue;
        ++child;
        const TAccessibleState state = box->AccessibleState();
        auto it = std::find_if(record.Announced.begin(), record.Announced.end(),
                               [box](const auto& entry) { return entry.first == box; });
        if (it == record.Announced.end()) {
            record.Announced.emplace_back(box, state);
            continue; // the first look is the starting state, not a change
        }
        if (it->second == state)
            continue;
        it->second = state;
        if (wnd != nullptr)
            NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, wnd, OBJID_CLIENT, child);
        if (gListener)
            gListener(*box, state);
    }
}

} // namespace

void SetAccessibleAnnouncementListener(TAccessibleAnnouncement listener) {
    gListener = std::move(listener);
}

namespace win32 {

void AccessibleStateMayHaveChanged(TPanel& panel) {
    TPanelAnnouncements& record = gPanels[&panel];
    const ULONGLONG now = GetTickCount64();
    if (record.Last == 0 || now - record.Last >= kAnnounceIntervalMs) {
        Announce(panel, record);
        return;
    }
    if (record.Pending)
        return;
    // A change inside the quiet second is announced when the second is over.
    record.Pending = true;
    const UINT wait = static_cast<UINT>(kAnnounceIntervalMs - (now - record.Last));
    SetTimer(Wnd(panel), 1, wait, [](HWND wnd, UINT, UINT_PTR id, DWORD) {
        KillTimer(wnd, id);
        if (auto* target = dynamic_cast<TPanel*>(ControlOf(wnd)))
            Announce(*target, gPanels[target]);
    });
}

void ReleaseAccessible(TPanel& panel) {
    if (HWND wnd = Wnd(panel))
        KillTimer(wnd, 1);
    gPanels.erase(&panel);
}

LRESULT AnswerGetObject(TPanel& /*panel*/, HWND wnd, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(wnd, WM_GETOBJECT, wParam, lParam);
}

} // namespace win32

} // namespace vcl

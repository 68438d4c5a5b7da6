#include "platform/Announcements.h"

#include "platform/Backend.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace vcl {

namespace {

// Announcements are spaced this far apart: about what a screen reader can speak.
constexpr std::chrono::milliseconds kAnnounceInterval{1000};
// A change held back is told by the first change after the interval, which a surface that
// keeps changing brings within a tick; the timer waits this much longer, so that it tells
// only the last change of a surface that stopped, and does not wake the program once a
// second on its own while the ticks go on.
constexpr std::chrono::milliseconds kAnnounceFallback{60};

TAccessibleAnnouncement gListener;

} // namespace

void SetAccessibleAnnouncementListener(TAccessibleAnnouncement listener) {
    gListener = std::move(listener);
}

void TAnnouncer::HandleCreated() {
    // The state the window opens with is where announcements start from, not a change.
    FAnnounced.clear();
    for (const TPaintBox* box : FControl.AccessibleBoxes())
        FAnnounced.emplace_back(box, box->AccessibleState());
}

void TAnnouncer::HandleDestroyed() {
    FAnnounced.clear();
    FAnnouncedOnce = false;
    FAnnouncePending = false;
}

void TAnnouncer::SurfaceInvalidated() {
    // Not gated on whether a screen reader listens: one may attach at any time, and the
    // check costs one comparison per second.
    INativeWindow* window = FControl.Handle();
    if (window == nullptr)
        return;
    const auto since = Clock().Now() - FLastAnnouncement;
    if (!FAnnouncedOnce || since >= kAnnounceInterval) {
        if (FAnnouncePending)
            window->CancelLater();
        Announce();
        return;
    }
    if (FAnnouncePending)
        return;
    // A change inside the quiet second is announced when the second is over.
    FAnnouncePending = true;
    const auto wait =
        std::chrono::ceil<std::chrono::milliseconds>(kAnnounceInterval - since + kAnnounceFallback);
    window->CallLater(static_cast<std::uint32_t>(wait.count()), [this] { Announce(); });
}

void TAnnouncer::Announce() {
    FAnnouncePending = false;
    FAnnouncedOnce = true;
    FLastAnnouncement = Clock().Now();
    const auto boxes = FControl.AccessibleBoxes();
    for (std::size_t index = 0; index < boxes.size(); ++index) {
        const TPaintBox* box = boxes[index];
        const TAccessibleState now = box->AccessibleState();
        auto it = std::find_if(FAnnounced.begin(), FAnnounced.end(),
                               [box](const auto& entry) { return entry.first == box; });
        if (it == FAnnounced.end()) {
            FAnnounced.emplace_back(box, now);
            continue; // the first look at a paint box is its starting state, not a change
        }
        if (it->second == now)
            continue;
        const TAccessibleState before = std::exchange(it->second, now);
        if (gListener)
            gListener(*box, now);
        if (INativeWindow* window = FControl.Handle())
            window->AccessibleChanged(*box, index, before, now);
    }
}

} // namespace vcl

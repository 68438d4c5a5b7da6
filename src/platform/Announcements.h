// What assistive technology hears of a windowed control's instruments while they change: each
// change of an accessible paint box's state, spaced so that a 50 ms animation does not drown
// the speech.
#pragma once

#include "platform/Clock.h"
#include "platform/Controls.h"

#include <functional>
#include <utility>
#include <vector>

namespace vcl {

// Called with each announcement the instruments make to screen readers: the paint box and
// its new state. For tests and diagnostics; the announcement goes to the system's
// accessibility bridge whether or not a listener is set.
using TAccessibleAnnouncement =
    std::function<void(const TPaintBox& box, const TAccessibleState& state)>;
void SetAccessibleAnnouncementListener(TAccessibleAnnouncement listener);

// The announcements of one windowed control's accessible paint boxes, told through the
// control's native window. The first change is told at once, and then at most one a second,
// on the services' clock; a change inside the quiet second is told when it is over.
class TAnnouncer {
  public:
    // Speaks for control's accessible paint boxes; control outlives the announcer.
    explicit TAnnouncer(const TWinControl& control) : FControl(control) {}
    TAnnouncer(const TAnnouncer&) = delete;
    TAnnouncer& operator=(const TAnnouncer&) = delete;

    // The control's native window was created: the state it opens with is where announcements
    // start from.
    void HandleCreated();
    // The control's native window is gone, and with it any announcement it was to make later.
    void HandleDestroyed();
    // What a surface of the control shows is about to be painted afresh.
    void SurfaceInvalidated();

  private:
    const TWinControl& FControl;
    // What assistive technology was last told of each accessible paint box.
    std::vector<std::pair<const TPaintBox*, TAccessibleState>> FAnnounced;
    IClock::TTime FLastAnnouncement{};
    bool FAnnouncedOnce = false;
    bool FAnnouncePending = false;

    void Announce();
};

} // namespace vcl

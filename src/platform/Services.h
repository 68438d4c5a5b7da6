// The services the component layer asks for, held in one place: the running backend's while
// a TPlatform lives, or a test's stand-ins while a TServicesOverride lives.
#pragma once

#include "platform/Types.h"

namespace vcl {

class IBackend;
class IClock;
class ITextRenderer;
class ITimerService;
class IErrorReport;

// Where system colours come from; null means the classic desktop defaults.
using TSystemColorLookup = TColor (*)(TSystemColor color);

struct TServices {
    // The window factory and the event loop.
    IBackend* Backend = nullptr;
    ITextRenderer* TextRenderer = nullptr;
    TSystemColorLookup SystemColors = nullptr;
    ITimerService* Timers = nullptr;
    IErrorReport* ErrorReport = nullptr;
    // What the layer's rules that count time read; null means the steady clock.
    const IClock* Clock = nullptr;

    friend bool operator==(const TServices&, const TServices&) = default;
};

// The services in use now; all null until a TPlatform or a TServicesOverride installs some.
const TServices& Services();

// Installs a whole set of services for its lifetime and puts the set it replaced back when
// it goes, so nothing of one test's services outlives it. To replace only some, copy
// Services(), change those and install the copy. Overrides end in the reverse order of their
// start. A change of text renderer or colour lookup, either way, drops the texts and paints
// kept from the old one.
class TServicesOverride {
  public:
    explicit TServicesOverride(const TServices& services);
    ~TServicesOverride();
    TServicesOverride(const TServicesOverride&) = delete;
    TServicesOverride& operator=(const TServicesOverride&) = delete;

  private:
    TServices FPrevious;
    const TServicesOverride* FOuter = nullptr;
};

} // namespace vcl

#include "platform/Services.h"

#include "platform/Clock.h"
#include "platform/Graphics.h"

#include <cstdio>
#include <cstdlib>

namespace vcl {

namespace {

TServices gServices;
const TServicesOverride* gInnermost = nullptr;

// Pixels kept from before were drawn with the old renderer or colours.
void Install(const TServices& services) {
    const bool renderer = services.TextRenderer != gServices.TextRenderer;
    const bool colors = services.SystemColors != gServices.SystemColors;
    gServices = services;
    if (renderer)
        TextRendererChanged();
    if (colors)
        SystemColorsChanged();
}

} // namespace

const TServices& Services() {
    return gServices;
}

const IClock& Clock() {
    return gServices.Clock != nullptr ? *gServices.Clock : SteadyClock();
}

TServicesOverride::TServicesOverride(const TServices& services)
    : FPrevious(gServices), FOuter(gInnermost) {
    gInnermost = this;
    Install(services);
}

TServicesOverride::~TServicesOverride() {
    // Ending an outer override first would put back a set an inner one still relies on.
    if (gInnermost != this) {
        std::fputs("Services overrides ended out of order\n", stderr);
        std::abort();
    }
    gInnermost = FOuter;
    Install(FPrevious);
}

} // namespace vcl

// What time it is, for the layer's rules that count the time between events.
#pragma once

#include <chrono>

namespace vcl {

// The program runs on the steady clock; a test passes a clock it moves by hand, so that what
// such a rule decides never depends on how busy the machine is.
class IClock {
  public:
    using TTime = std::chrono::steady_clock::time_point;
    virtual ~IClock() = default;
    virtual TTime Now() const = 0;
};

class TSteadyClock final : public IClock {
  public:
    TTime Now() const override { return std::chrono::steady_clock::now(); }
};

// The one steady clock the layer uses unless it is given another.
inline const IClock& SteadyClock() {
    static const TSteadyClock clock;
    return clock;
}

// The services' clock (TServices::Clock); the steady clock where none is installed.
const IClock& Clock();

} // namespace vcl

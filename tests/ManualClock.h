// A clock for rules that count time, which stands still until the test moves it: what such a
// rule decides then never depends on how busy the machine is.
#pragma once

#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <chrono>

namespace testing_support {

class TManualClock final : public vcl::IClock {
  public:
    TTime Now() const override { return FNow; }
    // Moves to since after the test began.
    void At(std::chrono::nanoseconds since) {
        EXPECT_GE(FStart + since, FNow) << "a steady clock never goes back";
        FNow = FStart + since;
    }
    // How far it has been moved since the test began.
    std::chrono::nanoseconds Elapsed() const { return FNow - FStart; }

  private:
    // Far from the clock's epoch, as a steady clock is after a while.
    const TTime FStart = TTime{} + std::chrono::hours(1000);
    TTime FNow = FStart;
};

} // namespace testing_support

#pragma once
// The library's own clock for the short waits it makes itself (a chip
// settling after CONFIGURE or WRITE_EE): the system's monotonic clock.
#include "base/clock.h"

namespace kelvo::hid {

class MonotonicClock final : public Clock {
 public:
  std::uint64_t NowMs() const override;
  void Sleep(std::uint32_t ms) override;
};

}  // namespace kelvo::hid

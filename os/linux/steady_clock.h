#pragma once
// The system's monotonic clock and a blocking sleep.
#include "base/clock.h"

namespace kelvo {

class SteadyClock final : public Clock {
 public:
  std::uint64_t NowMs() const override;
  void Sleep(std::uint32_t ms) override;
};

}  // namespace kelvo

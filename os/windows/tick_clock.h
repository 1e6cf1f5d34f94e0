#pragma once
// The system's clock: milliseconds since start-up and the blocking Sleep.
#include "base/clock.h"

namespace kelvo {

class TickClock final : public Clock {
 public:
  std::uint64_t NowMs() const override;
  void Sleep(std::uint32_t ms) override;
};

}  // namespace kelvo

#pragma once
// Calendar time in milliseconds since 1970. The bus file is shared between
// processes, and only the calendar is common to all of them, so the journal
// of a file bus counts on it.
#include "base/clock.h"

namespace kelvo::sim {

// NowMs can go back when the system time is set back; journal times are then
// counted as 0 rather than going negative.
class WallClock final : public Clock {
 public:
  std::uint64_t NowMs() const override;
  void Sleep(std::uint32_t ms) override;
};

}  // namespace kelvo::sim

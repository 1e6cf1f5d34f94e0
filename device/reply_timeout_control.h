#pragma once
// How long the access library waits for each reply, where it lets a program
// choose (ours for real boxes): a box that stopped answering is asked with
// a short wait, so that it does not hold up the other boxes. Without it the
// library keeps its own wait.
#include <cstdint>

namespace kelvo {

class ReplyTimeoutControl {
 public:
  virtual ~ReplyTimeoutControl() = default;
  // The wait for each reply from now on, for every box; at most
  // DefaultMs(). False when the library refused it (the wait is unchanged).
  virtual bool SetReplyTimeoutMs(std::int32_t milliseconds) = 0;
  // The library's own wait, which SetReplyTimeoutMs may shorten.
  virtual std::int32_t DefaultMs() const = 0;
};

}  // namespace kelvo

#pragma once
// The service's log: one line per call on a descriptor (stderr, which is the
// journal under systemd). A peer's text is part of many lines (an alias, a
// path), so control characters are escaped: no one can forge a line.
#include <mutex>
#include <string>
#include <string_view>

#include "service/action_log.h"

namespace kelvo::daemon {

// `line` with every byte below 0x20, 0x7F and the backslash written as
// "\xNN" ("\\" for the backslash), and every C1 control in UTF-8
// (U+0080..U+009F) as "\u00NN"; other bytes (UTF-8) as they are.
std::string EscapeLogLine(std::string_view line);

class DescriptorLog final : public service::ActionLog {
 public:
  explicit DescriptorLog(int fd) : fd_(fd) {}
  // Writes the escaped line and its line end in one write, so that lines
  // from several threads never mix.
  void Write(std::string_view line) override;

 private:
  int fd_;
  std::mutex mutex_;
};

}  // namespace kelvo::daemon

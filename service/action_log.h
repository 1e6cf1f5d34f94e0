#pragma once
// Where the network faces write what remote peers did: one line per action
// (who, what, the result), and their start-up and connection news. The
// service writes it to stderr, which is the journal under systemd.
#include <string_view>

namespace kelvo::service {

class ActionLog {
 public:
  virtual ~ActionLog() = default;
  // One line, UTF-8, without its line end. Safe from any thread; the sink
  // escapes control characters, so a peer's text cannot forge a line.
  virtual void Write(std::string_view line) = 0;
};

}  // namespace kelvo::service

#pragma once
// The service's log of remote actions as lines in memory, safe to read from
// a test while a face writes to it from its own threads.
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "service/action_log.h"

namespace kelvo::testing {

class MemoryLog final : public service::ActionLog {
 public:
  void Write(std::string_view line) override {
    std::lock_guard lock(mutex_);
    lines_.emplace_back(line);
  }
  std::vector<std::string> Lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  // The last line, "" when there is none.
  std::string Last() {
    std::lock_guard lock(mutex_);
    return lines_.empty() ? std::string() : lines_.back();
  }
  // How many lines hold `text`.
  int CountContaining(std::string_view text) {
    int count = 0;
    for (const std::string& line : Lines()) count += line.find(text) != std::string::npos ? 1 : 0;
    return count;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace kelvo::testing

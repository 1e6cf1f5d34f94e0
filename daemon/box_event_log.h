#pragma once
// Writes every box event to the log, so that the journal tells when a box
// came, went or changed, whoever changed it.
#include <string>

#include "service/action_log.h"
#include "service/box_status.h"

namespace kelvo::daemon {

// One log line for `event`: what happened and which box (index, id, alias).
std::string DescribeBoxEvent(const service::BoxEvent& event);

class BoxEventLog final : public service::BoxListener {
 public:
  explicit BoxEventLog(service::ActionLog& log) : log_(log) {}
  void OnBoxEvent(const service::BoxEvent& event) override { log_.Write(DescribeBoxEvent(event)); }

 private:
  service::ActionLog& log_;
};

}  // namespace kelvo::daemon

#pragma once
// Writes every box event to the log, so that the journal tells when a box
// came, went or changed, whoever changed it: a face of the service, which
// listens from its start to its stop.
#include <string>

#include "service/action_log.h"
#include "service/box_control.h"
#include "service/box_status.h"
#include "service/face.h"

namespace kelvo::daemon {

// One log line for `event`: what happened and which box (index, id, alias).
std::string DescribeBoxEvent(const service::BoxEvent& event);

class BoxEventLog final : public service::BoxListener, public service::Face {
 public:
  BoxEventLog(service::BoxControl& boxes, service::ActionLog& log) : boxes_(boxes), log_(log) {}
  ~BoxEventLog() override { Stop(); }
  BoxEventLog(const BoxEventLog&) = delete;
  BoxEventLog& operator=(const BoxEventLog&) = delete;

  service::StartResult Start() override;
  void Stop() override;
  void OnBoxEvent(const service::BoxEvent& event) override { log_.Write(DescribeBoxEvent(event)); }

 private:
  service::BoxControl& boxes_;
  service::ActionLog& log_;
  bool listening_ = false;
};

}  // namespace kelvo::daemon

#pragma once
// The service's run once its settings are decided: the boxes' device thread
// over the access library, the HTTP face (and the broker's, when one is
// configured), ready to the service manager, until a stop signal.
#include <functional>

#include "base/clock.h"
#include "daemon/service_manager.h"
#include "daemon/start_settings.h"
#include "device/simple_io.h"
#include "service/action_log.h"

namespace kelvo::daemon {

struct ServeParts {
  SimpleIo& io;                         // the bound access library
  service::ActionLog& log;
  ServiceManager& manager;
  Clock& clock;
  std::function<int()> waitForStop;     // blocks until the service is to stop; the signal's number
};

// Serves until waitForStop returns, then stops every face and the device
// thread (a reset under way still ends with the box on). Returns the exit
// code: 0 after a stop, 1 when a face or the device thread cannot start (the
// reason is logged).
int Serve(const StartSettings& start, ServeParts parts);

}  // namespace kelvo::daemon

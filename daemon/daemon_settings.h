#pragma once
// Everything the service is told at start, from the configuration file and
// the command line together (the command line wins).
#include <cstdint>
#include <string>

#include "mqtt/mqtt_settings.h"
#include "service/box_worker.h"
#include "web/http_settings.h"

namespace kelvo::daemon {

struct DaemonSettings {
  web::HttpSettings http;      // its token stays empty here: the token file is read at start
  mqtt::MqttSettings mqtt;     // host empty: no broker
  std::uint32_t pollMs = service::kDefaultPollMs;
  std::string tokenFile;       // empty: the default file when it exists
  bool noToken = false;        // the explicit choice of no authentication (loopback only)
  bool httpOff = false;        // no HTTP face: the broker's face alone (a fleet's hosts)
};

}  // namespace kelvo::daemon

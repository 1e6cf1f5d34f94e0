#include "daemon/serve.h"

#include <signal.h>

#include <cstring>
#include <string>

#include "daemon/box_event_log.h"
#include "device/library_binding.h"
#include "service/box_service.h"
#include "web/http_face.h"

namespace kelvo::daemon {
namespace {

std::string UrlOf(const std::string& address, int port, bool tls) {
  const std::string host = address.find(':') != std::string::npos ? "[" + address + "]" : address;
  return std::string(tls ? "https://" : "http://") + host + ":" + std::to_string(port);
}

std::string ListeningText(const web::HttpSettings& http, int port) {
  const bool tls = !http.tlsCertFile.empty();
  std::string text = "listening on";
  for (const std::string& address : http.listenAddresses) text += " " + UrlOf(address, port, tls);
  return text;
}

service::BoxServiceOptions DeviceThreadOptions(const StartSettings& start, ServiceManager& manager) {
  service::BoxServiceOptions options;
  options.pollMs = start.settings.pollMs;
  if (const std::uint32_t intervalMs = manager.AliveIntervalMs(); intervalMs > 0) {
    options.heartbeat = [&manager] { manager.Alive(); };
    options.heartbeatMs = intervalMs;
  }
  return options;
}

}  // namespace

int Serve(const StartSettings& start, ServeParts parts) {
  service::ActionLog& log = parts.log;
  BoxEventLog eventLog(log);
  service::BoxService boxes(parts.io, DeviceChangesOf(parts.io), DeviceIdentityOf(parts.io), parts.clock,
                            DeviceThreadOptions(start, parts.manager));
  boxes.AddListener(&eventLog);
  if (std::string why; !boxes.Start(&why)) {
    log.Write("cannot start the device thread: " + why);
    return 1;
  }
  web::HttpFace http(boxes, start.settings.http, log, parts.clock);
  if (const std::string why = http.Start(); !why.empty()) {
    log.Write("cannot serve HTTP: " + why);
    boxes.Stop();
    return 1;
  }
  // The broker's face is wired here once it exists: start it after HTTP and
  // stop it before (mqtt/mqtt_face.h; start.settings.mqtt.host empty: none).
  const std::string listening = ListeningText(start.settings.http, http.Port());
  log.Write(listening);
  log.Write(start.tokenNote);
  parts.manager.Ready(listening);
  const int signal = parts.waitForStop();
  log.Write(std::string("stopping on ") + (signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "request"));
  parts.manager.Stopping();
  http.Stop();
  boxes.Stop();
  boxes.RemoveListener(&eventLog);
  log.Write("stopped");
  return 0;
}

}  // namespace kelvo::daemon

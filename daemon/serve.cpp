#include "daemon/serve.h"

#include <signal.h>

#include <cstring>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "app/version.h"
#include "daemon/box_event_log.h"
#include "device/library_binding.h"
#include "mqtt/mqtt_face.h"
#include "service/box_service.h"
#include "service/face.h"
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

service::BoxServiceOptions DeviceThreadOptions(const StartSettings& start, ServiceManager& manager,
                                               service::ActionLog& log) {
  service::BoxServiceOptions options;
  options.pollMs = start.settings.pollMs;
  options.enumerationFailing = [&log](bool failing) {
    log.Write(failing ? "boxes: the access library cannot enumerate the boxes; the list is kept as it was"
                      : "boxes: the access library enumerates the boxes again");
  };
  if (const std::uint32_t intervalMs = manager.AliveIntervalMs(); intervalMs > 0) {
    options.heartbeat = [&manager] { manager.Alive(); };
    options.heartbeatMs = intervalMs;
  }
  return options;
}

}  // namespace

int Serve(const StartSettings& start, ServeParts parts) {
  service::ActionLog& log = parts.log;
  service::BoxServiceOptions deviceThread = DeviceThreadOptions(start, parts.manager, log);
  deviceThread.replyTimeouts = ReplyTimeoutOf(parts.io);
  service::BoxService boxes(parts.io, DeviceChangesOf(parts.io), DeviceIdentityOf(parts.io), parts.clock,
                            std::move(deviceThread));
  BoxEventLog eventLog(boxes, log);
  // The HTTP face unless it is turned off (a host that only the broker reaches).
  std::unique_ptr<web::HttpFace> http;
  if (!start.settings.httpOff) http = std::make_unique<web::HttpFace>(boxes, start.settings.http, log, parts.clock);
  // The broker's face, when one is configured: after HTTP, so that a wrong
  // broker setting ends the start before anything is announced; a broker
  // that is down is no failure (the face keeps trying).
  std::unique_ptr<mqtt::MqttFace> broker;
  if (!start.settings.mqtt.host.empty()) {
    mqtt::MqttSettings settings = start.settings.mqtt;
    settings.softwareVersion = KELVO_FILE_VERSION_TEXT;
    broker = std::make_unique<mqtt::MqttFace>(boxes, settings, log, parts.clock);
  }
  // The journal listens before the device thread's first scan, so that it
  // tells every box found.
  std::vector<service::Face*> faces = {&eventLog, &boxes};
  if (http) faces.push_back(http.get());
  if (broker) faces.push_back(broker.get());

  service::FaceRun run;
  const service::StartResult started = run.Start(faces);
  if (const auto* failure = std::get_if<service::StartFailure>(&started)) {
    log.Write(failure->what + ": " + failure->reason);
    return 1;
  }
  const std::string listening =
      http ? ListeningText(start.settings.http, http->Port()) : "serving on MQTT only, without HTTP";
  log.Write(listening);
  log.Write(start.tokenNote);
  parts.manager.Ready(listening);
  const int signal = parts.waitForStop();
  log.Write(std::string("stopping on ") + (signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "request"));
  parts.manager.Stopping();
  run.Stop();
  log.Write("stopped");
  return 0;
}

}  // namespace kelvo::daemon

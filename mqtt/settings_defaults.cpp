#include "mqtt/settings_defaults.h"

#include <limits.h>
#include <unistd.h>

#include "mqtt/topic_names.h"

namespace kelvo::mqtt {

std::string CompleteSettings(MqttSettings& settings, std::string_view hostName) {
  const std::string host = TopicLevelOf(hostName.empty() ? std::string_view("localhost") : hostName);
  if (settings.baseTopic.empty()) settings.baseTopic = "kelvousb/" + host;
  // Each base topic is one service's: two services of one machine (the real
  // boxes' and the simulated ones') differ in it, and so in their ids, where
  // one id of the machine had the broker throw one off whenever the other
  // connected.
  if (settings.clientId.empty()) settings.clientId = "kelvousbd:" + settings.baseTopic;
  if (!IsPublishableTopic(settings.baseTopic)) {
    return "--mqtt-base " + settings.baseTopic +
           " is no topic to publish to: leave out '+' and '#', and start and end it with a name, not '/'";
  }
  if (!IsPublishableTopic(settings.discoveryPrefix)) {
    return "--mqtt-discovery-prefix " + settings.discoveryPrefix +
           " is no topic to publish to: leave out '+' and '#', and start and end it with a name, not '/'";
  }
  if (settings.port < 1 || settings.port > 65535) {
    return "the MQTT port " + std::to_string(settings.port) + " is out of range: give one from 1 to 65535";
  }
  if (!settings.tls && !(settings.caFile.empty() && settings.certFile.empty() && settings.keyFile.empty())) {
    return "--mqtt-ca, --mqtt-cert and --mqtt-key need TLS: give the broker as mqtts://host:port";
  }
  if (settings.certFile.empty() != settings.keyFile.empty()) {
    return "a client certificate needs both --mqtt-cert and --mqtt-key";
  }
  return {};
}

std::string MachineName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
  return name;
}

}  // namespace kelvo::mqtt

#pragma once
// The broker the service reports to, when one is configured.
#include <string>

namespace kelvo::mqtt {

struct MqttSettings {
  std::string host;          // empty: no MQTT at all
  int port = 1883;           // 8883 by default for mqtts://
  bool tls = false;          // mqtts://
  std::string caFile;        // TLS: the broker's CA (the system's when empty)
  std::string certFile;      // TLS client certificate, optional, with keyFile
  std::string keyFile;
  std::string credentialsFile;  // "user" on the first line, the password on the second
  std::string baseTopic;     // "kelvousb/<host name>" when empty
  std::string discoveryPrefix = "homeassistant";
  std::string clientId;      // "kelvousbd-<host name>" when empty
};

}  // namespace kelvo::mqtt

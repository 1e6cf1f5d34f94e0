#pragma once
// The broker the service reports to, when one is configured.
#include <cstddef>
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
  std::string clientId;      // "kelvousbd:<base topic>" when empty
  // The notification topic of a bridge between this service's broker and
  // the one Home Assistant reads: "1" or "0", part of every box's availability.
  std::string bridgeStateTopic;
  std::string machineName;   // names the default base topic; the system's host name when empty
  std::string softwareVersion;  // the device's sw_version in the discovery (the program's version)
  int keepAliveSeconds = 30;    // how soon the broker notices a dead service and sends the will
  // Messages from the broker waiting for the boxes; past this many, a flood
  // of commands is dropped rather than queued without end.
  std::size_t maxQueuedMessages = 1024;
  // Messages to the broker not acknowledged yet; past this many the face
  // publishes nothing more until half of them are, and then catches up
  // with what changed meanwhile.
  std::size_t maxUnacknowledged = 1000;
};

}  // namespace kelvo::mqtt

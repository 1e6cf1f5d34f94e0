#pragma once
// The broker settings made complete: the defaults that depend on the
// machine's name, and the checks that a wrong topic fails at start.
#include <string>
#include <string_view>

#include "mqtt/mqtt_settings.h"

namespace kelvo::mqtt {

// Fills an empty base topic with "kelvousb/<host>", the host name made one
// topic level (TopicLevelOf), and an empty client id with "kelvousbd:<base>".
// Returns "" or what is wrong, naming the option: a base topic or discovery
// prefix with a wildcard or an empty level, a port outside 1..65535, a
// client certificate without its key.
std::string CompleteSettings(MqttSettings& settings, std::string_view hostName);

// The machine's name, as gethostname gives it; "localhost" when it cannot tell.
std::string MachineName();

}  // namespace kelvo::mqtt

// A small program that runs the MQTT face over one stand-in box until it is
// killed: the broker tests kill it with SIGKILL to see the last will.
//   mqtt_face_host PORT CREDENTIALS_FILE BASE_TOPIC
#include <unistd.h>

#include <cstdio>
#include <string>

#include "mqtt/mqtt_face.h"
#include "os/linux/steady_clock.h"
#include "testing/fake_box_control.h"
#include "testing/start_result.h"

namespace {

class StderrLog final : public kelvo::service::ActionLog {
 public:
  void Write(std::string_view line) override { std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data()); }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: mqtt_face_host PORT CREDENTIALS_FILE BASE_TOPIC\n");
    return 2;
  }
  kelvo::testing::FakeBoxControl boxes;
  boxes.Set({kelvo::testing::Box("SIM-1", u"Host", kelvo::service::PowerState::kOn)});
  kelvo::mqtt::MqttSettings settings;
  settings.host = "127.0.0.1";
  settings.port = std::stoi(argv[1]);
  settings.credentialsFile = argv[2];
  settings.baseTopic = argv[3];
  StderrLog log;
  kelvo::SteadyClock clock;
  kelvo::mqtt::MqttFace face(boxes, settings, log, clock);
  if (const std::string why = kelvo::testing::FailureOf(face.Start()); !why.empty()) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return 1;
  }
  for (;;) ::pause();
}

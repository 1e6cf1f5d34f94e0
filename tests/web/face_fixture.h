#pragma once
// The HTTP face on 127.0.0.1 and a port the system chooses, over the fake
// boxes, the memory log and the virtual clock, reached through a real HTTP
// client.
#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "testing/fake_box_control.h"
#include "testing/memory_log.h"
#include "testing/start_result.h"
#include "testing/virtual_clock.h"
#include "web/http_face.h"

namespace kelvo::web::testing {

using kelvo::testing::FakeBoxControl;
using kelvo::testing::MemoryLog;

inline constexpr const char* kToken = "0123456789abcdef0123456789abcdef";

class FaceTest : public ::testing::Test {
 protected:
  FakeBoxControl boxes;
  MemoryLog log;
  VirtualClock clock;
  std::unique_ptr<HttpFace> face;

  static HttpSettings Loopback() {
    HttpSettings settings;
    settings.listenAddresses = {"127.0.0.1"};
    settings.port = 0;
    return settings;
  }
  void StartFace(HttpSettings settings = Loopback()) {
    face = std::make_unique<HttpFace>(boxes, std::move(settings), log, clock);
    const std::string why = kelvo::testing::FailureOf(face->Start());
    ASSERT_EQ(why, "");
    ASSERT_GT(face->Port(), 0);
  }
  void TearDown() override {
    if (face) face->Stop();
  }
  // A client that asks for JSON, as our page does.
  std::unique_ptr<httplib::Client> Client(httplib::Headers headers = {{"Accept", "application/json"}}) {
    auto client = std::make_unique<httplib::Client>("127.0.0.1", face->Port());
    client->set_connection_timeout(5);
    client->set_read_timeout(5);
    client->set_write_timeout(5);
    client->set_default_headers(std::move(headers));
    return client;
  }
  static nlohmann::json Json(const httplib::Result& result) {
    return nlohmann::json::parse(result->body, nullptr, false);
  }
};

}  // namespace kelvo::web::testing

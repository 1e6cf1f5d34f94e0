// The Server-Timing header: its value's form, the library time an action
// reports, the time the service held the request around it, and who gets
// the header at all (only requests that passed the token).
#include "web/server_timing.h"

#include <chrono>
#include <cstdlib>
#include <optional>
#include <regex>

#include "tests/web/face_fixture.h"

namespace kelvo::web::testing {
namespace {

using service::PowerState;

// Each nanosecond count is expected rounded to the nearest microsecond and shown as milliseconds
// with three decimals. For example, 499 ns gives 0 µs ("0.000") and 500 ns gives 1 µs ("0.001"),
// so a half rounds up. 999,500 ns gives 1000 µs, which must read "1.000" and not "0.1000".
// 12,345,678,901 ns gives 12,345,679 µs, or "12345.679", so the whole milliseconds have no fixed
// width.
TEST(ServerTimingValue, GivesBothDurationsInMillisecondsToTheMicrosecond) {
  struct Case {
    std::uint64_t libraryNs;
    std::uint64_t serviceNs;
    const char* value;
  };
  const Case cases[] = {
      {0, 0, "lib;dur=0.000, app;dur=0.000"},
      {512'000, 734'000, "lib;dur=0.512, app;dur=0.734"},
      {499, 500, "lib;dur=0.000, app;dur=0.001"},           // to the nearest µs
      {999'500, 1'000'000, "lib;dur=1.000, app;dur=1.000"},  // rounding carries into the ms
      {1'234'567, 12'345'678'901, "lib;dur=1.235, app;dur=12345.679"},
      {3'000'000, 3'070'000, "lib;dur=3.000, app;dur=3.070"},
  };
  for (const Case& c : cases) {
    // The table has no case names, so the two inputs are printed to tell which row failed.
    EXPECT_EQ(ServerTimingValue(c.libraryNs, c.serviceNs), c.value) << c.libraryNs << " " << c.serviceNs;
  }
}

// The -1 defaults are seen only in a default-built value, because ParseTiming sets both fields.
struct Timing {
  double libMs = -1;
  double appMs = -1;
};

// The two durations of a Server-Timing value; nullopt when it is not of our form.
std::optional<Timing> ParseTiming(const std::string& value) {
  // The pattern takes only the exact value: lib first, then app, each with exactly three decimals,
  // and one comma and space between them. An extra metric, another order or other precision gives
  // nullopt. It is static, so it is compiled once for all calls.
  static const std::regex form(R"(^lib;dur=(\d+\.\d{3}), app;dur=(\d+\.\d{3})$)");
  std::smatch match;
  // regex_match needs the whole string to match, so any text around the two entries fails here.
  if (!std::regex_match(value, match, form)) return std::nullopt;
  // The groups are digit strings already checked by the pattern, so strtod cannot stop early and
  // its end pointer is not needed.
  return Timing{std::strtod(match[1].str().c_str(), nullptr), std::strtod(match[2].str().c_str(), nullptr)};
}

class ServerTimingTest : public FaceTest {
 protected:
  // Every test here starts with the one box "Lab", switched off, which the action paths below
  // name.
  void SetUp() override { boxes.Add(u"Lab", "SIM-000001", PowerState::kOff); }
};

TEST_F(ServerTimingTest, AnActionsAnswerTellsItsLibraryTimeAndTheTimeTheServiceHeldIt) {
  // With the library set to spend 3000 µs, every action below must report exactly 3.0 ms of
  // library time.
  boxes.SpendInLibrary(std::chrono::microseconds(3000));
  StartFace();
  auto client = Client();
  struct Case {
    const char* what;
    httplib::Result result;
  };
  // The requests are sent while the array is built, one after another in this order, so each one
  // meets the state the earlier ones left.
  Case cases[] = {
      {"PUT state", client->Put("/api/v1/boxes/Lab/state", R"({"state":"on"})", "application/json")},
      {"reset", client->Post("/api/v1/boxes/Lab/reset?wait=true")},
      {"all off", client->Post("/api/v1/all/off")},
      {"alias", client->Put("/api/v1/boxes/Lab/alias", R"({"alias":"Lab"})", "application/json")},
  };
  for (Case& c : cases) {
    ASSERT_TRUE(c.result) << c.what;
    EXPECT_EQ(c.result->status, 200) << c.what;
    const std::optional<Timing> timing = ParseTiming(c.result->get_header_value(kServerTimingHeader));
    ASSERT_TRUE(timing) << c.what << ": " << c.result->get_header_value(kServerTimingHeader);
    // Exact double comparison holds because "3.000" parses to exactly 3.0.
    EXPECT_DOUBLE_EQ(timing->libMs, 3.0) << c.what << ": the library time the action reported";
    EXPECT_GE(timing->appMs, 3.0) << c.what << ": the service held the request while its calls ran";
    // A loose upper bound, so that a value in the wrong unit or a runaway figure fails.
    EXPECT_LT(timing->appMs, 5000.0) << c.what << ": no more than the client waited";
  }
}

TEST_F(ServerTimingTest, AnAnswerFromTheLastReadingHadNoLibraryCall) {
  boxes.SpendInLibrary(std::chrono::microseconds(3000));
  StartFace();
  auto client = Client();
  // These reads name no action, and "Nope" is an unknown box. No status is checked, so an error
  // answer must still carry the header with zero library time.
  for (const char* path : {"/api/v1/boxes", "/api/v1/boxes/Lab", "/api/v1/boxes/Lab/state", "/api/v1/boxes/Nope"}) {
    const auto result = client->Get(path);
    ASSERT_TRUE(result) << path;
    const std::optional<Timing> timing = ParseTiming(result->get_header_value(kServerTimingHeader));
    ASSERT_TRUE(timing) << path << ": " << result->get_header_value(kServerTimingHeader);
    // "0.000" parses to exactly zero, so plain equality is enough.
    EXPECT_EQ(timing->libMs, 0.0) << path;
    EXPECT_GE(timing->appMs, 0.0) << path;
  }
}

TEST_F(ServerTimingTest, OnlyRequestsThatPassedTheTokenAreToldTimes) {
  HttpSettings settings = Loopback();
  // With a token set, the same paths can be asked with and without it, which is what separates
  // timed from untimed answers.
  settings.token = kToken;
  StartFace(settings);
  auto anyone = Client();
  auto holder = Client({{"Accept", "application/json"}, {"Authorization", std::string("Bearer ") + kToken}});
  struct Case {
    const char* what;
    httplib::Result result;
    bool timed;
  };
  // Health, the page and the API description stay untimed even for the token holder. API paths
  // without the token, including an unknown one, are untimed too. Only the two API requests that
  // carry the token expect the header.
  Case cases[] = {
      {"health", anyone->Get("/healthz"), false},
      {"the page", anyone->Get("/"), false},
      {"the API description", anyone->Get("/api/v1/openapi.json"), false},
      {"no token", anyone->Get("/api/v1/boxes"), false},
      {"unknown path under the API, no token", anyone->Get("/api/v1/nothing"), false},
      {"the token", holder->Get("/api/v1/boxes"), true},
      {"the token, a switch", holder->Put("/api/v1/boxes/Lab/state", "1", "text/plain"), true},
      {"the token, health", holder->Get("/healthz"), false},
  };
  for (Case& c : cases) {
    ASSERT_TRUE(c.result) << c.what;
    // The status is printed so that a failure shows whether the request was refused or answered.
    EXPECT_EQ(c.result->has_header(kServerTimingHeader), c.timed) << c.what << " (" << c.result->status << ")";
  }
}

}  // namespace
}  // namespace kelvo::web::testing

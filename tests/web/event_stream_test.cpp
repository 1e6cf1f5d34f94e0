// The event stream through a real client: the full list first, each
// announced change as its named event, a keep-alive comment after 15 s on
// the virtual clock, the page's cookie as the one other way in, and every
// stream ended by Stop.
#include <chrono>
#include <condition_variable>
#include <thread>

#include "tests/web/face_fixture.h"

namespace kelvo::web::testing {
namespace {

using service::BoxEventKind;
using service::PowerState;

// A client reading /api/v1/events on a thread of its own.
class StreamReader {
 public:
  StreamReader(int port, httplib::Headers headers) : client_("127.0.0.1", port) {
    client_.set_read_timeout(20);
    headers.emplace("Accept", "text/event-stream");
    thread_ = std::thread([this, headers] {
      auto result = client_.Get("/api/v1/events", headers, [this](const char* data, std::size_t size) {
        std::lock_guard lock(mutex_);
        text_.append(data, size);
        grew_.notify_all();
        return true;
      });
      std::lock_guard lock(mutex_);
      ended_ = true;
      status_ = result ? result->status : -1;
      grew_.notify_all();
    });
  }
  ~StreamReader() {
    client_.stop();
    thread_.join();
  }
  // Waits (at most 5 s of real time) until the text read holds `part` after
  // `from`; returns where it starts, or npos.
  std::size_t WaitFor(const std::string& part, std::size_t from = 0) {
    std::unique_lock lock(mutex_);
    std::size_t found = std::string::npos;
    grew_.wait_for(lock, std::chrono::seconds(5), [&] {
      found = text_.find(part, from);
      return found != std::string::npos || ended_;
    });
    return text_.find(part, from);
  }
  bool WaitForEnd() {
    std::unique_lock lock(mutex_);
    return grew_.wait_for(lock, std::chrono::seconds(5), [&] { return ended_; });
  }
  std::string Text() {
    std::lock_guard lock(mutex_);
    return text_;
  }
  int Status() {
    std::lock_guard lock(mutex_);
    return status_;
  }

 private:
  httplib::Client client_;
  std::mutex mutex_;
  std::condition_variable grew_;
  std::string text_;
  bool ended_ = false;
  int status_ = 0;
  std::thread thread_;
};

// The data of the first `event` frame after `from` in `text`.
nlohmann::json DataOf(const std::string& text, const std::string& event, std::size_t from = 0) {
  const std::size_t start = text.find("event: " + event + "\ndata: ", from);
  if (start == std::string::npos) return nullptr;
  const std::size_t data = start + event.size() + 14;
  return nlohmann::json::parse(text.substr(data, text.find("\n\n", data) - data), nullptr, false);
}

class EventStreamTest : public FaceTest {
 protected:
  void SetUp() override {
    boxes.Add(u"Büro-KL3", "SIM-000001", PowerState::kOff);
    boxes.Add(u"Lab", "SIM-000002", PowerState::kOn);
  }
};

TEST_F(EventStreamTest, SendsTheListFirstThenEveryChangeByName) {
  StartFace();
  StreamReader reader(face->Port(), {});
  ASSERT_NE(reader.WaitFor("event: boxes\n"), std::string::npos) << reader.Text();
  const nlohmann::json list = DataOf(reader.Text(), "boxes");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["alias"], "Büro-KL3");

  struct Case {
    BoxEventKind kind;
    std::string name;
  };
  const Case cases[] = {{BoxEventKind::kStateChanged, "state"}, {BoxEventKind::kAliasChanged, "alias"},
                        {BoxEventKind::kResetChanged, "reset"}, {BoxEventKind::kArrived, "arrived"},
                        {BoxEventKind::kRemoved, "removed"},    {BoxEventKind::kDropped, "dropped"}};
  for (const Case& c : cases) {
    boxes.Change(1, [](service::BoxStatus& box) { box.state = box.state == PowerState::kOn ? PowerState::kOff : PowerState::kOn; });
    const std::string expectedState = boxes.Box(1).state == PowerState::kOn ? "on" : "off";
    const std::size_t before = reader.Text().size();
    boxes.Announce(c.kind, 1);
    ASSERT_NE(reader.WaitFor("event: " + c.name + "\n", before), std::string::npos) << c.name;
    const nlohmann::json box = DataOf(reader.Text(), c.name, before);
    EXPECT_EQ(box["id"], "SIM-000002") << c.name;
    EXPECT_EQ(box["state"], expectedState) << c.name;
  }
  EXPECT_EQ(reader.Status(), 0) << "still open";
}

TEST_F(EventStreamTest, KeepsAnIdleStreamAliveEveryFifteenSeconds) {
  StartFace();
  StreamReader reader(face->Port(), {});
  ASSERT_NE(reader.WaitFor("event: boxes\n"), std::string::npos);
  clock.Advance(14999);
  std::this_thread::sleep_for(std::chrono::milliseconds(450));  // two of the stream's waits
  EXPECT_EQ(reader.Text().find(": keep-alive"), std::string::npos) << "not before 15 s";
  clock.Advance(1);
  EXPECT_NE(reader.WaitFor(": keep-alive\n\n"), std::string::npos);
}

TEST_F(EventStreamTest, StopEndsEveryStream) {
  StartFace();
  StreamReader first(face->Port(), {});
  StreamReader second(face->Port(), {});
  ASSERT_NE(first.WaitFor("event: boxes\n"), std::string::npos);
  ASSERT_NE(second.WaitFor("event: boxes\n"), std::string::npos);
  EXPECT_EQ(boxes.Listeners(), 1u);
  const auto started = std::chrono::steady_clock::now();
  face->Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
  EXPECT_TRUE(first.WaitForEnd());
  EXPECT_TRUE(second.WaitForEnd());
  EXPECT_EQ(boxes.Listeners(), 0u);
}

TEST_F(EventStreamTest, ServesAtMostTheConfiguredStreams) {
  HttpSettings settings = Loopback();
  settings.maxEventClients = 1;
  StartFace(settings);
  StreamReader first(face->Port(), {});
  ASSERT_NE(first.WaitFor("event: boxes\n"), std::string::npos);
  const auto refused = Client({{"Accept", "text/event-stream"}})->Get("/api/v1/events");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 503);
  EXPECT_EQ(refused->get_header_value("Content-Type"), "application/problem+json");
}

TEST_F(EventStreamTest, AClientThatWentAwayFreesItsStream) {
  HttpSettings settings = Loopback();
  settings.maxEventClients = 1;
  StartFace(settings);
  {
    StreamReader gone(face->Port(), {});
    ASSERT_NE(gone.WaitFor("event: boxes\n"), std::string::npos);
  }
  // The service learns of it at its next write, the keep-alive at the latest.
  clock.Advance(15000);
  int status = 0;
  for (int attempt = 0; attempt < 50 && status != 200; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    StreamReader next(face->Port(), {});
    if (next.WaitFor("event: boxes\n") != std::string::npos) status = 200;
  }
  EXPECT_EQ(status, 200) << "the slot was given back";
}

TEST_F(EventStreamTest, ThePagesCookieOpensTheStreamAndNothingElse) {
  HttpSettings settings = Loopback();
  settings.token = kToken;
  StartFace(settings);
  EXPECT_EQ(Client()->Post("/api/v1/session")->status, 401);
  const auto session =
      Client({{"Accept", "application/json"}, {"Authorization", std::string("Bearer ") + kToken}})->Post("/api/v1/session");
  ASSERT_TRUE(session);
  EXPECT_EQ(session->status, 204);
  const std::string cookie = session->get_header_value("Set-Cookie");
  EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
  EXPECT_NE(cookie.find("SameSite=Strict"), std::string::npos);
  EXPECT_NE(cookie.find("Path=/api/v1/events"), std::string::npos);
  EXPECT_NE(cookie.find("Max-Age=3600"), std::string::npos);
  const std::string pair = cookie.substr(0, cookie.find(';'));
  ASSERT_EQ(pair.size(), std::string("kelvousbd_session=").size() + 64);

  StreamReader reader(face->Port(), {{"Cookie", pair}});
  EXPECT_NE(reader.WaitFor("event: boxes\n"), std::string::npos) << reader.Text();
  EXPECT_EQ(Client({{"Accept", "application/json"}, {"Cookie", pair}})->Post("/api/v1/all/off")->status, 401);
  EXPECT_EQ(Client({{"Accept", "application/json"}, {"Cookie", pair}})->Get("/api/v1/boxes")->status, 401);

  clock.Advance(3600 * 1000);
  const auto expired = Client({{"Accept", "text/event-stream"}, {"Cookie", pair}})->Get("/api/v1/events");
  EXPECT_EQ(expired->status, 401) << "the cookie lives an hour";
  EXPECT_EQ(Client({{"Accept", "text/event-stream"}, {"Cookie", "kelvousbd_session=" + std::string(64, '0')}})
                ->Get("/api/v1/events")
                ->status,
            401);
}

}  // namespace
}  // namespace kelvo::web::testing

// The HTTP face through a real client: every resource, every error status
// with its problem document, labgrid's plain protocol, the token with its
// growing delay, the Host and Origin checks, the limits and the log.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "tests/web/face_fixture.h"
#include "web/media_types.h"

namespace kelvo::web::testing {
namespace {

using service::Failure;
using service::PowerState;

class HttpFaceTest : public FaceTest {
 protected:
  void SetUp() override {
    boxes.Add(u"Büro-KL3", "SIM-000001", PowerState::kOff);
    boxes.Add(u"Lab", "SIM-000002", PowerState::kOn);
    boxes.Add(u"a/b", "SIM-000003");
  }
};

// Sends `request` as raw bytes from `source` (an address on lo) and returns
// everything the service answers until it closes the connection.
std::string RawExchange(const char* source, int port, const std::string& request) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  inet_pton(AF_INET, source, &from.sin_addr);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  timeval timeout{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  std::string answer;
  if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
      connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
    // The service may end the connection before it took everything.
    (void)send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    char buffer[4096];
    ssize_t got = 0;
    while ((got = recv(fd, buffer, sizeof buffer, 0)) > 0) answer.append(buffer, static_cast<std::size_t>(got));
  }
  close(fd);
  return answer;
}

TEST_F(HttpFaceTest, ListsTheBoxesAsTheServiceKnowsThem) {
  StartFace();
  const auto result = Client()->Get("/api/v1/boxes");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  EXPECT_EQ(result->get_header_value("Content-Type"), "application/json");
  const nlohmann::json list = Json(result);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0], nlohmann::json::parse(R"({"index":0,"id":"SIM-000001","alias":"Büro-KL3","valid":true,
      "state":"off","connected":true,"resetting":false,"last_changed":"2027-01-15T08:00:00.000Z"})"));
  EXPECT_EQ(list[1]["state"], "on");
  EXPECT_EQ(result->get_header_value("Access-Control-Allow-Origin"), "") << "no CORS";
}

TEST_F(HttpFaceTest, NamesABoxByItsEncodedAliasOrById) {
  StartFace();
  auto client = Client();
  struct Case {
    std::string path;
    std::string id;
    std::string call;
  };
  const Case cases[] = {
      {"/api/v1/boxes/B%C3%BCro-KL3", "SIM-000001", "Find name Büro-KL3"},
      {"/api/v1/boxes/a%2Fb", "SIM-000003", "Find name a/b"},
      {"/api/v1/boxes/SIM-000002", "SIM-000002", "Find name SIM-000002"},
      {"/api/v1/boxes/SIM-000002?by=id", "SIM-000002", "Find id SIM-000002"},
  };
  for (const Case& c : cases) {
    const auto result = client->Get(c.path);
    ASSERT_TRUE(result) << c.path;
    EXPECT_EQ(result->status, 200) << c.path;
    EXPECT_EQ(Json(result)["id"], c.id) << c.path;
    EXPECT_EQ(boxes.Calls().back(), c.call);
  }
}

TEST_F(HttpFaceTest, SpeaksLabgridsPlainStateProtocol) {
  StartFace();
  auto labgrid = Client({{"Accept", "*/*"}});
  auto got = labgrid->Get("/api/v1/boxes/Lab/state");
  ASSERT_TRUE(got);
  EXPECT_EQ(got->status, 200);
  EXPECT_EQ(got->body, "1");
  EXPECT_EQ(MediaTypeOf(got->get_header_value("Content-Type")), "text/plain");

  auto put = labgrid->Put("/api/v1/boxes/Lab/state", "0", "text/plain");
  ASSERT_TRUE(put);
  EXPECT_EQ(put->status, 200);
  EXPECT_EQ(put->body, "0") << "the state read back";
  EXPECT_EQ(boxes.Box(1).state, PowerState::kOff);
  EXPECT_EQ(boxes.Calls().back(), "Switch name Lab off");

  put = labgrid->Put("/api/v1/boxes/Lab/state", "1\n", "");
  ASSERT_TRUE(put);
  EXPECT_EQ(put->body, "1");
  EXPECT_EQ(boxes.Box(1).state, PowerState::kOn);
}

TEST_F(HttpFaceTest, SwitchesWithJsonAndAnswersTheStateReadBack) {
  StartFace();
  auto client = Client();
  auto put = client->Put("/api/v1/boxes/B%C3%BCro-KL3/state", R"({"state":"on"})", "application/json");
  ASSERT_TRUE(put);
  EXPECT_EQ(put->status, 200);
  EXPECT_EQ(Json(put), nlohmann::json::parse(R"({"state":"on"})"));
  EXPECT_EQ(boxes.Box(0).state, PowerState::kOn);
  auto got = client->Get("/api/v1/boxes/B%C3%BCro-KL3/state");
  EXPECT_EQ(Json(got)["state"], "on");
  EXPECT_NE(log.Last().find("http 127.0.0.1 PUT /api/v1/boxes/B%C3%BCro-KL3/state: 200 box 0 id SIM-000001 alias \"Büro-KL3\" on"),
            std::string::npos)
      << log.Last();

  // curl sends "Accept: */*": a JSON body is answered in JSON, and a plain
  // one (labgrid's) in plain text, as the GET above.
  auto curl = Client({{"Accept", "*/*"}});
  put = curl->Put("/api/v1/boxes/B%C3%BCro-KL3/state", R"({"state":"off"})", "application/json");
  ASSERT_TRUE(put);
  EXPECT_EQ(MediaTypeOf(put->get_header_value("Content-Type")), "application/json");
  EXPECT_EQ(Json(put), nlohmann::json::parse(R"({"state":"off"})"));
  EXPECT_EQ(boxes.Box(0).state, PowerState::kOff);
}

TEST_F(HttpFaceTest, ResetsAtOnceOrAfterTheSwitchOn) {
  StartFace();
  auto client = Client();
  auto now = client->Post("/api/v1/boxes/Lab/reset");
  ASSERT_TRUE(now);
  EXPECT_EQ(now->status, 202);
  EXPECT_EQ(Json(now)["resetting"], true);
  EXPECT_EQ(boxes.Calls().back(), "Reset name Lab");
  auto during = client->Put("/api/v1/boxes/Lab/state", R"({"state":"off"})", "application/json");
  ASSERT_TRUE(during);
  EXPECT_EQ(during->status, 409);
  EXPECT_EQ(Json(during)["type"], "urn:kelvousbd:problem:resetting");
  EXPECT_EQ(Json(during)["boxes"][0]["id"], "SIM-000002");
  boxes.Change(1, [](service::BoxStatus& box) { box.resetting = false; });
  auto waited = client->Post("/api/v1/boxes/Lab/reset?wait=true");
  ASSERT_TRUE(waited);
  EXPECT_EQ(waited->status, 200);
  EXPECT_EQ(Json(waited)["state"], "on");
  EXPECT_EQ(Json(waited)["resetting"], false);
  EXPECT_EQ(boxes.Calls().back(), "Reset name Lab wait");
}

// curl -X POST sends no Content-Length: such a request has no body, and is
// answered at once, not after the read timeout with 400.
TEST_F(HttpFaceTest, ActsOnRequestsThatSendNoLengthAtAll) {
  HttpSettings settings = Loopback();
  settings.readTimeoutSeconds = 30;  // far beyond RawExchange's 5 s
  StartFace(settings);
  const struct {
    const char* request;
    const char* status;
    const char* call;
  } cases[] = {
      {"POST /api/v1/boxes/Lab/reset HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", "HTTP/1.1 202",
       "Reset name Lab"},
      {"POST /api/v1/all/off HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", "HTTP/1.1 200",
       "SwitchAll off"},
      {"PUT /api/v1/boxes/Lab/state HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", "HTTP/1.1 400",
       nullptr},
  };
  for (const auto& c : cases) {
    const std::size_t callsBefore = boxes.Calls().size();
    const std::string answer = RawExchange("127.0.0.1", face->Port(), c.request);
    EXPECT_EQ(answer.rfind(c.status, 0), 0u) << c.request << answer;
    if (c.call) {
      ASSERT_GT(boxes.Calls().size(), callsBefore) << c.request;
      EXPECT_EQ(boxes.Calls().back(), c.call);
    } else {
      EXPECT_EQ(boxes.Calls().size(), callsBefore) << c.request;
    }
  }
}

TEST_F(HttpFaceTest, SwitchesAllAndWritesAliases) {
  StartFace();
  auto client = Client();
  auto all = client->Post("/api/v1/all/on");
  ASSERT_TRUE(all);
  EXPECT_EQ(all->status, 200);
  for (const auto& box : Json(all)) EXPECT_EQ(box["state"], "on");
  EXPECT_EQ(boxes.Calls().back(), "SwitchAll on");
  all = client->Post("/api/v1/all/off");
  EXPECT_EQ(boxes.Box(2).state, PowerState::kOff);

  auto alias = client->Put("/api/v1/boxes/Lab/alias", R"({"alias":"Prüfstand 2"})", "application/json");
  ASSERT_TRUE(alias);
  EXPECT_EQ(alias->status, 200);
  EXPECT_EQ(Json(alias)["alias"], "Prüfstand 2");
  EXPECT_EQ(boxes.Box(1).alias, u"Prüfstand 2");
  EXPECT_NE(log.Last().find("PUT /api/v1/boxes/Lab/alias: 200 alias \"Prüfstand 2\""), std::string::npos) << log.Last();
}

TEST_F(HttpFaceTest, AnswersEveryFailureWithItsStatusAndProblem) {
  StartFace();
  boxes.Add(u"Twin", "SIM-000004");
  boxes.Add(u"Twin", "SIM-000005");
  boxes.Add(u"Gone", "SIM-000006");
  boxes.Change(5, [](service::BoxStatus& box) { box.connected = false; });
  struct Case {
    Failure forced;  // kNone: none forced
    std::string path;
    int status;
    std::string type;
  };
  const Case cases[] = {
      {Failure::kNone, "/api/v1/boxes/Nobody/state", 404, "box-not-found"},
      {Failure::kNone, "/api/v1/boxes/Twin/state", 409, "ambiguous-alias"},
      {Failure::kNone, "/api/v1/boxes/Gone/state", 409, "box-gone"},
      {Failure::kUnreadable, "/api/v1/boxes/Lab/state", 502, "state-unreadable"},
      {Failure::kStopping, "/api/v1/boxes/Lab/state", 503, "stopping"},
      {Failure::kResetting, "/api/v1/boxes/Lab/state", 409, "resetting"},
      {Failure::kWriteFailed, "/api/v1/boxes/Lab/alias", 502, "write-failed"},
      {Failure::kNone, "/api/v1/boxes/Lab/alias?long", 422, "alias-rejected"},
      {Failure::kNone, "/api/v1/boxes/Lab/alias?wide", 422, "alias-rejected"},
  };
  auto client = Client();
  for (const Case& c : cases) {
    boxes.FailNext(c.forced, "result -3");
    const bool alias = c.path.find("/alias") != std::string::npos;
    const std::string aliasBody = c.path.find("?long") != std::string::npos  ? R"({"alias":"123456789012345678901"})"
                                  : c.path.find("?wide") != std::string::npos ? R"({"alias":"Box €"})"
                                                                               : R"({"alias":"ok"})";
    const auto result = alias ? client->Put(c.path, aliasBody, "application/json")
                              : client->Put(c.path, R"({"state":"on"})", "application/json");
    ASSERT_TRUE(result) << c.path;
    EXPECT_EQ(result->status, c.status) << c.path;
    EXPECT_EQ(result->get_header_value("Content-Type"), "application/problem+json") << c.path;
    const nlohmann::json problem = Json(result);
    EXPECT_EQ(problem["type"], "urn:kelvousbd:problem:" + c.type) << c.path;
    EXPECT_EQ(problem["status"], c.status) << c.path;
    EXPECT_FALSE(problem["title"].get<std::string>().empty());
    EXPECT_GT(problem["detail"].get<std::string>().size(), 20u) << c.path;
    EXPECT_NE(log.Last().find(std::to_string(c.status)), std::string::npos) << log.Last();
  }
  const auto twin = client->Get("/api/v1/boxes/Twin");
  const nlohmann::json problem = Json(twin);
  EXPECT_EQ(twin->status, 409);
  EXPECT_EQ(problem["boxes"].size(), 2u);
  EXPECT_NE(problem["detail"].get<std::string>().find("SIM-000004, SIM-000005"), std::string::npos);
  EXPECT_EQ(boxes.Box(1).alias, u"Lab") << "a refused alias is never written";
}

TEST_F(HttpFaceTest, RefusesWhatItDoesNotServe) {
  HttpSettings settings = Loopback();
  settings.maxBodyBytes = 64;
  StartFace(settings);
  struct Case {
    std::string method, path, contentType, body;
    httplib::Headers headers;
    int status;
  };
  const std::string big(65, '1');
  const Case cases[] = {
      {"GET", "/nothing", "", "", {}, 404},
      {"GET", "/api/v1/nothing", "", "", {}, 404},
      {"GET", "/api/v1/boxes/", "", "", {}, 404},
      {"DELETE", "/api/v1/boxes", "", "", {}, 405},
      {"GET", "/api/v1/boxes/Lab/reset", "", "", {}, 405},
      {"POST", "/api/v1/boxes/Lab/state", "", "", {}, 405},
      {"HEAD", "/api/v1/events", "", "", {{"Accept", "text/event-stream"}}, 405},
      {"PUT", "/api/v1/boxes/Lab/state", "application/json", "{\"state\":", {}, 400},
      {"PUT", "/api/v1/boxes/Lab/state", "text/plain", "2", {}, 400},
      {"PUT", "/api/v1/boxes/Lab/alias", "application/json", "[1]", {}, 400},
      {"PUT", "/api/v1/boxes/Lab/alias", "application/json", "{\"alias\":\"\xff\"}", {}, 400},
      {"GET", "/api/v1/boxes/B%ZZ", "", "", {}, 400},
      {"GET", "/api/v1/boxes/Lab?by=serial", "", "", {}, 400},
      {"POST", "/api/v1/boxes/Lab/reset?wait=maybe", "", "", {}, 400},
      {"PUT", "/api/v1/boxes/Lab/state", "text/plain", big, {}, 413},
      {"PUT", "/api/v1/boxes/Lab/state", "application/xml", "<on/>", {}, 415},
      {"PUT", "/api/v1/boxes/Lab/alias", "text/plain", "x", {}, 415},
      {"PUT", "/api/v1/boxes/Lab/state", "text/plain", "1", {{"Content-Encoding", "gzip"}}, 415},
      {"GET", "/api/v1/boxes", "", "", {{"Accept", "text/html"}}, 406},
      {"GET", "/api/v1/boxes/Lab/state", "", "", {{"Accept", "image/png"}}, 406},
      {"GET", "/api/v1/events", "", "", {{"Accept", "application/json"}}, 406},
  };
  for (const Case& c : cases) {
    httplib::Request request;
    request.method = c.method;
    request.path = c.path;
    request.headers = c.headers;
    if (!request.has_header("Accept")) request.headers.emplace("Accept", "application/json");
    if (!c.contentType.empty()) request.headers.emplace("Content-Type", c.contentType);
    request.body = c.body;
    auto client = Client({});
    const auto result = client->send(request);
    ASSERT_TRUE(result) << c.method << " " << c.path;
    EXPECT_EQ(result->status, c.status) << c.method << " " << c.path;
    EXPECT_EQ(result->get_header_value("Content-Type"), "application/problem+json") << c.method << " " << c.path;
    if (c.method != "HEAD") {
      EXPECT_EQ(Json(result)["status"], c.status) << c.method << " " << c.path;
    }
    if (c.status == 405) {
      EXPECT_FALSE(result->get_header_value("Allow").empty()) << c.path;
    }
  }
  EXPECT_EQ(boxes.Box(1).state, PowerState::kOn) << "nothing refused was switched";
  const auto allow = Client()->Delete("/api/v1/boxes/Lab/state");
  EXPECT_EQ(allow->get_header_value("Allow"), "GET, HEAD, PUT");
}

TEST_F(HttpFaceTest, NoGetChangesAnything) {
  StartFace();
  auto client = Client({{"Accept", "*/*"}});
  for (const char* path : {"/api/v1/boxes", "/api/v1/boxes/Lab", "/api/v1/boxes/Lab/state", "/api/v1/all/on",
                           "/api/v1/boxes/Lab/reset", "/api/v1/boxes/Lab/alias", "/healthz", "/"}) {
    ASSERT_TRUE(client->Get(path)) << path;
  }
  for (const std::string& call : boxes.Calls()) EXPECT_EQ(call.rfind("Find", 0), 0u) << call;
}

TEST_F(HttpFaceTest, AsksForTheTokenAndDelaysEachWrongOneLonger) {
  HttpSettings settings = Loopback();
  settings.token = kToken;
  StartFace(settings);
  const auto none = Client()->Get("/api/v1/boxes");
  ASSERT_TRUE(none);
  EXPECT_EQ(none->status, 401);
  EXPECT_EQ(none->get_header_value("WWW-Authenticate"), "Bearer realm=\"kelvousbd\"");
  EXPECT_EQ(Json(none)["type"], "urn:kelvousbd:problem:unauthorized");

  auto wrong = Client({{"Accept", "application/json"}, {"Authorization", "Bearer wrong-token-0123456789"}});
  auto right = Client({{"Accept", "application/json"}, {"Authorization", std::string("Bearer ") + kToken}});
  for (std::uint64_t delay : {250u, 500u, 1000u, 2000u, 4000u, 4000u}) {
    const std::uint64_t before = clock.NowMs();
    const auto refused = wrong->Get("/api/v1/boxes");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 401);
    EXPECT_EQ(clock.NowMs() - before, delay) << "the wrong answer is held back on the clock";
    EXPECT_NE(Json(refused)["detail"].get<std::string>().find(std::to_string(delay) + " ms"), std::string::npos);
    const std::uint64_t rightAt = clock.NowMs();
    const auto let = right->Get("/api/v1/boxes");
    EXPECT_EQ(let->status, 200) << "the right token is never held";
    EXPECT_EQ(clock.NowMs(), rightAt);
  }
  auto basic = Client({{"Accept", "application/json"}});
  basic->set_basic_auth("", kToken);
  EXPECT_EQ(basic->Get("/api/v1/boxes")->status, 200);
  EXPECT_EQ(Client()->Get("/healthz")->status, 200) << "health needs no token";
  EXPECT_EQ(Client()->Get("/")->status, 200) << "the page's files hold no data";
  EXPECT_EQ(Client()->Get("/api/v1/openapi.json")->status, 401);
}

TEST_F(HttpFaceTest, ADelayedPeerDoesNotSlowOthers) {
  HttpSettings settings = Loopback();
  settings.token = kToken;
  StartFace(settings);
  const std::string wrong = "GET /api/v1/boxes HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer nope\r\n"
                            "Connection: close\r\n\r\n";
  const std::string right = "GET /api/v1/boxes HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " +
                            std::string(kToken) + "\r\nConnection: close\r\n\r\n";
  EXPECT_EQ(RawExchange("127.0.0.2", face->Port(), wrong).rfind("HTTP/1.1 401", 0), 0u);
  EXPECT_EQ(RawExchange("127.0.0.2", face->Port(), right).rfind("HTTP/1.1 200", 0), 0u);
  EXPECT_EQ(RawExchange("127.0.0.3", face->Port(), right).rfind("HTTP/1.1 200", 0), 0u);
  EXPECT_NE(log.Lines().front().find("token required"), std::string::npos);
  bool logged = false;
  for (const std::string& line : log.Lines()) logged = logged || line.find("http 127.0.0.2 GET /api/v1/boxes: 401") == 0;
  EXPECT_TRUE(logged);
}

TEST_F(HttpFaceTest, RefusesForeignHostsAndCrossOriginActions) {
  HttpSettings settings = Loopback();
  settings.hostNames = {"rig-7.lab"};
  StartFace(settings);
  const std::string port = std::to_string(face->Port());
  struct Case {
    httplib::Headers headers;
    int status;
  };
  const Case cases[] = {
      {{{"Host", "evil.example:" + port}}, 421},
      {{{"Host", "127.0.0.1.evil.example"}}, 421},
      {{{"Host", "localhost:" + port}}, 200},
      {{{"Host", "rig-7.lab:" + port}}, 200},
      {{{"Host", "127.0.0.1:" + port}, {"Origin", "http://evil.example"}}, 403},
      {{{"Host", "127.0.0.1:" + port}, {"Origin", "http://127.0.0.1:" + port}}, 200},
      {{{"Host", "127.0.0.1:" + port}, {"Sec-Fetch-Site", "cross-site"}}, 403},
  };
  for (const Case& c : cases) {
    httplib::Headers headers = c.headers;
    headers.emplace("Accept", "application/json");
    const auto result = Client(headers)->Post("/api/v1/all/off");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, c.status) << c.headers.begin()->second;
  }
  EXPECT_EQ(boxes.Calls().size(), 3u) << "only the three let in switched";
  const std::string noHost = RawExchange("127.0.0.1", face->Port(), "GET /healthz HTTP/1.0\r\n\r\n");
  EXPECT_EQ(noHost.rfind("HTTP/1.1 400", 0), 0u) << noHost;
}

TEST_F(HttpFaceTest, ARefusedBodyIsNeverReadAsTheNextRequest) {
  // A page elsewhere may POST any text: were the refused body read as a
  // request of its own, it would act without an Origin. The inner request
  // stands at the body's start, and past what the first read takes in.
  StartFace();
  const std::string host = "127.0.0.1:" + std::to_string(face->Port());
  const std::string inner = "POST /api/v1/all/off HTTP/1.1\r\nHost: " + host + "\r\nContent-Length: 0\r\n\r\n";
  for (std::size_t padding : {0u, 4096u, 9000u}) {
    const std::string body = std::string(padding, 'x') + inner;
    const std::string outer = "POST /api/v1/all/on HTTP/1.1\r\nHost: " + host +
                              "\r\nOrigin: http://evil.example\r\nContent-Type: text/plain\r\nContent-Length: " +
                              std::to_string(body.size()) + "\r\n\r\n" + body;
    const auto started = std::chrono::steady_clock::now();
    const std::string answer = RawExchange("127.0.0.1", face->Port(), outer);
    EXPECT_EQ(answer.rfind("HTTP/1.1 403", 0), 0u) << answer;
    EXPECT_EQ(answer.find("HTTP/1.1", 1), std::string::npos) << "one answer only: " << answer;
    EXPECT_NE(answer.find("Connection: close"), std::string::npos) << answer;
    EXPECT_NE(answer.find("problem:cross-origin\"}"), std::string::npos) << "the whole problem: " << answer;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1)) << "closed at once";
  }
  EXPECT_TRUE(boxes.Calls().empty());
}

TEST_F(HttpFaceTest, EndsARequestThatNeverStopsSendingHeaders) {
  StartFace();
  std::string flood = "GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  const std::string line = "X-Pad: " + std::string(1000, 'a') + "\r\n";
  while (flood.size() < 1024 * 1024) flood += line;  // a megabyte of headers, never ended
  const auto started = std::chrono::steady_clock::now();
  const std::string answer = RawExchange("127.0.0.1", face->Port(), flood);
  EXPECT_EQ(answer.rfind("HTTP/1.1 400", 0), 0u) << answer.substr(0, 200);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3)) << "ended, not waited out";
  const auto health = Client()->Get("/healthz");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200) << "and the service goes on";
}

TEST_F(HttpFaceTest, AnswersHealthAndServesThePageWithoutOutsideSources) {
  StartFace();
  auto client = Client({});
  const auto health = client->Get("/healthz");
  EXPECT_EQ(health->status, 200);
  EXPECT_EQ(Json(health)["status"], "ok");
  const auto page = client->Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_NE(page->get_header_value("Content-Security-Policy").find("default-src 'none'"), std::string::npos);
  for (const char* asset : {"/app.js", "/style.css"}) {
    const auto file = client->Get(asset);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->status, 200) << asset;
    EXPECT_FALSE(file->body.empty()) << asset;
  }
}

TEST_F(HttpFaceTest, AStopRightAfterTheStartEndsEveryListener) {
  HttpSettings two = Loopback();
  two.listenAddresses = {"127.0.0.1", "127.0.0.2"};
  for (int round = 0; round < 20; ++round) {
    HttpFace quick(boxes, two, log, clock);
    ASSERT_EQ(kelvo::testing::FailureOf(quick.Start()), "") << round;
    const int port = quick.Port();
    if (round % 2 == 0) {
      httplib::Client client("127.0.0.2", port);
      client.set_connection_timeout(5);
      const auto health = client.Get("/healthz");
      ASSERT_TRUE(health) << round;
      EXPECT_EQ(health->status, 200);
    }
    quick.Stop();  // returns only once both server threads have ended
    for (const char* address : {"127.0.0.1", "127.0.0.2"}) {
      httplib::Client after(address, port);
      after.set_connection_timeout(1);
      EXPECT_FALSE(after.Get("/healthz")) << address << " still answers after the stop, round " << round;
    }
  }
}

TEST_F(HttpFaceTest, TellsWhyItCannotStart) {
  StartFace();
  HttpSettings taken = Loopback();
  taken.port = face->Port();
  HttpFace second(boxes, taken, log, clock);
  const std::string why = kelvo::testing::FailureOf(second.Start());
  EXPECT_NE(why.find("cannot listen on 127.0.0.1 port " + std::to_string(face->Port())), std::string::npos) << why;
  EXPECT_EQ(second.Port(), 0);

  HttpSettings halfTls = Loopback();
  halfTls.tlsCertFile = "/nonexistent/cert.pem";
  EXPECT_NE(kelvo::testing::FailureOf(HttpFace(boxes, halfTls, log, clock).Start()).find("--tls-key"), std::string::npos);
  halfTls.tlsKeyFile = "/nonexistent/key.pem";
  EXPECT_NE(kelvo::testing::FailureOf(HttpFace(boxes, halfTls, log, clock).Start()).find("cannot load the TLS certificate"),
            std::string::npos);
}

}  // namespace
}  // namespace kelvo::web::testing

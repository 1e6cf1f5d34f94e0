// What the face reads itself before the boxes see a request: the target's
// segments and query, the Authorization header, the Host header, Accept and
// Content-Type, labgrid's plain bodies, and the growing delay after
// failures, on the virtual clock.
#include <gtest/gtest.h>

#include "testing/virtual_clock.h"
#include "web/auth_throttle.h"
#include "web/failure_tally.h"
#include "web/authorization.h"
#include "web/host_check.h"
#include "web/media_types.h"
#include "web/request_target.h"
#include "web/state_body.h"

namespace kelvo::web {
namespace {

using Segments = std::vector<std::string>;

// Segments are split before percent-decoding, so "%2F" stays inside one segment as "a/b"; '+'
// stays literal in the path but reads as a space in the query; empty segments are kept, and "/"
// alone has none.
TEST(RequestTarget, CutsBeforeDecodingAndReadsTheQuery) {
  struct Case {
    std::string target;
    Segments segments;
    std::string by;  // the ?by= value, "-" when absent
  };
  const Case cases[] = {
      {"/", {}, "-"},
      {"/api/v1/boxes", {"api", "v1", "boxes"}, "-"},
      {"/api/v1/boxes/B%C3%BCro-KL3/state", {"api", "v1", "boxes", "Büro-KL3", "state"}, "-"},
      {"/api/v1/boxes/a%2Fb", {"api", "v1", "boxes", "a/b"}, "-"},
      {"/api/v1/boxes/a+b?by=id", {"api", "v1", "boxes", "a+b"}, "id"},
      {"/x?by=a+b%21&other", {"x"}, "a b!"},
      {"/api//v1/", {"api", "", "v1", ""}, "-"},
  };
  for (const Case& c : cases) {
    const std::optional<RequestTarget> parsed = ParseRequestTarget(c.target);
    ASSERT_TRUE(parsed) << c.target;
    EXPECT_EQ(parsed->segments, c.segments) << c.target;
    EXPECT_EQ(parsed->Query("by").value_or("-"), c.by) << c.target;
  }
}

// Refused: an empty target, one without a leading '/', "*", the absolute form, truncated or
// non-hex escapes, escapes that decode to invalid UTF-8, an encoded NUL, and bad escapes in the
// query too.
TEST(RequestTarget, RefusesMalformedEscapesAndTextsThatAreNotUtf8) {
  for (const char* target : {"", "api/v1", "*", "/a%", "/a%4", "/a%G1", "/%C3", "/%FF%FE", "/a%00b", "/x?by=%ZZ",
                             "/x?by=%C3%28", "http://example/a"}) {
    EXPECT_FALSE(ParseRequestTarget(target)) << target;
  }
}

// The scheme is read regardless of case and spaces around the token are trimmed; Basic takes
// everything after the first colon as the secret and ignores the user part, while a missing colon,
// bad base64, a bare or two-word Bearer, or any other scheme is malformed.
TEST(Authorization, ReadsBearerAndBasicPasswords) {
  struct Case {
    std::string header;
    Credential::Kind kind;
    std::string secret;
  };
  const Case cases[] = {
      {"", Credential::Kind::kNone, ""},
      {"Bearer abc123", Credential::Kind::kToken, "abc123"},
      {"bearer   abc123 ", Credential::Kind::kToken, "abc123"},
      {"Basic OnNlY3JldA==", Credential::Kind::kToken, "secret"},         // ":secret"
      {"Basic dXNlcjpwYTpzcw==", Credential::Kind::kToken, "pa:ss"},      // "user:pa:ss"
      {"BASIC dTo=", Credential::Kind::kToken, ""},                        // "u:"
      {"Basic c2VjcmV0", Credential::Kind::kMalformed, ""},                // "secret": no colon
      {"Basic !!!!", Credential::Kind::kMalformed, ""},
      {"Basic abc", Credential::Kind::kMalformed, ""},
      {"Basic ====", Credential::Kind::kMalformed, ""},
      {"Bearer", Credential::Kind::kMalformed, ""},
      {"Bearer a b", Credential::Kind::kMalformed, ""},
      {"Digest username=x", Credential::Kind::kMalformed, ""},
  };
  for (const Case& c : cases) {
    const Credential credential = ReadAuthorization(c.header);
    EXPECT_EQ(credential.kind, c.kind) << c.header;
    EXPECT_EQ(credential.secret, c.secret) << c.header;
  }
}

// Strings that differ in one letter's case, in length, or where one is empty, are all unequal.
TEST(Authorization, ComparesWholeSecrets) {
  EXPECT_TRUE(SecretsEqual("0123456789abcdef", "0123456789abcdef"));
  EXPECT_FALSE(SecretsEqual("0123456789abcdeF", "0123456789abcdef"));
  EXPECT_FALSE(SecretsEqual("0123456789abcde", "0123456789abcdef"));
  EXPECT_FALSE(SecretsEqual("", "0123456789abcdef"));
}

// The host comes back lower-cased, with a trailing dot dropped and IPv6 brackets removed; refused
// are an empty host, an unclosed bracket, text after the bracket, a non-numeric port, spaces, a
// non-address in brackets, and a port above 65535.
TEST(HostCheck, ReadsTheHostOfAnAuthority) {
  struct Case {
    std::string authority;
    std::optional<std::string> host;
  };
  const Case cases[] = {
      {"127.0.0.1:4380", "127.0.0.1"}, {"[::1]:4380", "::1"},       {"[::1]", "::1"},
      {"LocalHost", "localhost"},      {"box.example.:80", "box.example"},
      {"", std::nullopt},              {":80", std::nullopt},      {"[::1", std::nullopt},
      {"[::1]x", std::nullopt},        {"a:b", std::nullopt},      {"a b", std::nullopt},
      {"[evil.example]", std::nullopt}, {"a:123456", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(HostOfAuthority(c.authority), c.host) << c.authority;
}

// A Host is allowed when its host is on the list, compared without case or port, or when it equals
// the address given as the second argument, an IPv4-mapped IPv6 form counting as its IPv4 address.
TEST(HostCheck, AllowsOwnNamesAndTheConnectionsAddressOnly) {
  const HostAllowList allow({"127.0.0.1", "::1", "localhost", "rig-7.lab"});
  EXPECT_TRUE(allow.Allows("127.0.0.1:4380", "127.0.0.1"));
  EXPECT_TRUE(allow.Allows("[::1]:4380", "::1"));
  EXPECT_TRUE(allow.Allows("localhost:4380", "127.0.0.1"));
  EXPECT_TRUE(allow.Allows("RIG-7.lab", "127.0.0.1"));
  EXPECT_TRUE(allow.Allows("192.0.2.5:4380", "::ffff:192.0.2.5"));  // the address it came in on
  EXPECT_FALSE(allow.Allows("evil.example:4380", "127.0.0.1"));
  // A listed name followed by more labels is a different host, so it does not match.
  EXPECT_FALSE(allow.Allows("127.0.0.1.evil.example", "127.0.0.1"));
  EXPECT_FALSE(allow.Allows("", "127.0.0.1"));
  // Wildcard bind addresses are never accepted as names, but the address the request came in on
  // still is.
  const HostAllowList wildcard({"0.0.0.0", "::"});
  EXPECT_FALSE(wildcard.Allows("0.0.0.0:4380", "127.0.0.1"));
  EXPECT_FALSE(wildcard.Allows("[::]:4380", "::1"));
  EXPECT_TRUE(wildcard.Allows("192.0.2.7:4380", "192.0.2.7"));
  // Only http and https origins give an authority; "null" and file origins give none.
  EXPECT_EQ(AuthorityOfOrigin("http://127.0.0.1:4380"), "127.0.0.1:4380");
  EXPECT_EQ(AuthorityOfOrigin("https://[::1]"), "[::1]");
  EXPECT_EQ(AuthorityOfOrigin("null"), std::nullopt);
  EXPECT_EQ(AuthorityOfOrigin("file://x/y"), std::nullopt);
}

TEST(MediaTypes, ReadsAcceptAsNegotiationDoes) {
  struct Case {
    std::string accept;
    bool json, plain, asksJson;
  };
  const Case cases[] = {
      {"", true, true, false},
      {"*/*", true, true, false},
      {"application/json", true, false, true},
      {"text/plain", false, true, false},
      {"text/*;q=0.5, application/json", true, true, true},
      {"application/json;q=0, */*", false, true, false},
      {"application/*", true, false, false},
      {"text/html, image/png", false, false, false},
      {"Application/JSON; charset=utf-8", true, false, true},
      {"*/*;q=0.0", false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Accepts(c.accept, "application/json"), c.json) << c.accept;
    EXPECT_EQ(Accepts(c.accept, "text/plain"), c.plain) << c.accept;
    EXPECT_EQ(AsksFor(c.accept, "application/json"), c.asksJson) << c.accept;
  }
  EXPECT_EQ(MediaTypeOf(" Text/Plain ; charset=utf-8"), "text/plain");
  EXPECT_EQ(MediaTypeOf(""), "");
}

// A plain body must be exactly "1" or "0" with at most one trailing LF or CRLF; JSON needs the
// lower-case "state" key with "on" or "off" as a string, and other keys are ignored.
TEST(StateBody, TakesLabgridsDigitsAndOurJson) {
  struct Case {
    std::string body;
    std::optional<SwitchDirection> plain;
  };
  const Case cases[] = {{"1", SwitchDirection::kOn}, {"0", SwitchDirection::kOff}, {"1\n", SwitchDirection::kOn},
                        {"0\r\n", SwitchDirection::kOff}, {"", std::nullopt},     {"2", std::nullopt},
                        {" 1", std::nullopt},             {"1\n\n", std::nullopt}, {"on", std::nullopt},
                        {"10", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(ParsePlainState(c.body), c.plain) << c.body;
  EXPECT_EQ(ParseJsonState(R"({"state":"on"})"), SwitchDirection::kOn);
  EXPECT_EQ(ParseJsonState(R"({"state":"off","x":1})"), SwitchDirection::kOff);
  for (const char* bad : {R"({"state":"ON"})", R"({"state":1})", R"(["on"])", "{", "", R"({"State":"on"})"}) {
    EXPECT_EQ(ParseJsonState(bad), std::nullopt) << bad;
  }
}

// Per peer the hold doubles from 250 ms up to 4000 ms; the quiet minute counts from the latest
// failure, so one at 50 s keeps the peer at 4000 and only 60 s without one resets it to 250.
TEST(AuthThrottle, HoldsEachWrongAnswerOfAPeerLongerUpToFourSecondsAndForgetsAfterAQuietMinute) {
  VirtualClock clock;
  AuthThrottle throttle(clock);
  std::vector<std::uint64_t> held;
  for (int i = 0; i < 7; ++i) held.push_back(throttle.HoldWrongAnswer("192.0.2.1"));
  EXPECT_EQ(held, (std::vector<std::uint64_t>{250, 500, 1000, 2000, 4000, 4000, 4000}));
  EXPECT_EQ(throttle.HoldWrongAnswer("192.0.2.2"), 250u) << "another peer starts at the first delay";
  clock.Advance(50000);
  EXPECT_EQ(throttle.HoldWrongAnswer("192.0.2.1"), 4000u);
  clock.Advance(60000);
  EXPECT_EQ(throttle.HoldWrongAnswer("192.0.2.1"), 250u) << "a quiet minute forgets the failures";
  for (std::uint32_t slice : clock.Sleeps()) EXPECT_LE(slice, 50u) << "held in slices, so that a stop ends it";
}

TEST(AuthThrottle, APeerWithManyConnectionsIsAnsweredOneAfterAnother) {
  VirtualClock clock;
  AuthThrottle throttle(clock);
  std::vector<std::uint64_t> due;
  // Due times are absolute milliseconds on the virtual clock, which stays at 0 here because
  // nothing advances it.
  for (int i = 0; i < 4; ++i) due.push_back(throttle.ScheduleWrongAnswer("192.0.2.1"));
  // Each at least its own (doubled) delay after the one before.
  EXPECT_EQ(due, (std::vector<std::uint64_t>{250, 500, 1000, 2000}));
}

TEST(AuthThrottle, AllPeersTogetherGetTenWrongAnswersASecond) {
  VirtualClock clock;
  // Compared with the other tests, the rules read as first delay, longest delay, table size,
  // answers per second for all peers, most answers held at once, and quiet time.
  AuthThrottle throttle(clock, ThrottleRules{250, 4000, 4096, 10, 1000, 60000});
  std::vector<std::uint64_t> due;
  for (int i = 0; i < 50; ++i) due.push_back(throttle.ScheduleWrongAnswer("127.10.0." + std::to_string(i)));
  // Ten answers a second for all peers means consecutive due times at least 100 ms apart even
  // across 50 different peers, each at its first delay, so the last is due at least 250 + 49 × 100
  // = 5150 ms.
  for (std::size_t i = 1; i < due.size(); ++i) EXPECT_GE(due[i] - due[i - 1], 100u) << i;
  EXPECT_GE(due.back(), 250u + 49 * 100);
}

TEST(AuthThrottle, WhileTooManyAnswersAreHeldNoTokenIsLookedAt) {
  VirtualClock clock;
  // With at most 3 answers held, the third scheduled one closes Admits until Answered releases
  // one.
  AuthThrottle throttle(clock, ThrottleRules{250, 4000, 4096, 10, 3, 60000});
  for (const char* peer : {"a", "b", "c"}) {
    EXPECT_TRUE(throttle.Admits());
    throttle.ScheduleWrongAnswer(peer);
  }
  EXPECT_FALSE(throttle.Admits());
  throttle.Answered();
  EXPECT_TRUE(throttle.Admits());
}

// After Stop, WaitUntil returns at once without the clock moving; once the held answer is released
// and the throttle resumed, WaitUntil waits again, here until the virtual clock reaches `due`.
TEST(AuthThrottle, AStopEndsEveryHoldAtOnceUntilResumed) {
  VirtualClock clock;
  AuthThrottle throttle(clock);
  const std::uint64_t due = throttle.ScheduleWrongAnswer("a");
  throttle.Stop();
  throttle.WaitUntil(due + 100000);
  EXPECT_EQ(clock.NowMs(), 0u);
  throttle.Answered();
  throttle.Resume();  // the face starts again: holds wait again
  throttle.WaitUntil(due);
  EXPECT_EQ(clock.NowMs(), due);
}

TEST(AuthThrottle, KeepsItsTableBounded) {
  VirtualClock clock;
  // Table of 3 peers: a, b, c fill it, b and c are used again, and d evicts a, the least recently
  // used; a returning then evicts b, so c keeps its two failures and its third gives 1000 ms.
  AuthThrottle throttle(clock, ThrottleRules{250, 4000, 3, 1000, 100, 60000});
  throttle.HoldWrongAnswer("a");
  throttle.HoldWrongAnswer("b");
  throttle.HoldWrongAnswer("c");
  throttle.HoldWrongAnswer("b");
  throttle.HoldWrongAnswer("c");
  throttle.HoldWrongAnswer("d");  // "a", the stalest, makes room
  EXPECT_EQ(throttle.HoldWrongAnswer("a"), 250u) << "forgotten";
  EXPECT_EQ(throttle.HoldWrongAnswer("c"), 1000u) << "kept";
}

TEST(FailureTally, LogsAPeersFirstFailureAndSumsUpTheRestPerMinute) {
  VirtualClock clock;
  // With a 60 s window and 2 peers logged in full, only the first failure of the first two new
  // peers returns true; every other failure is summed for the summary.
  FailureTally tally(clock, 60000, 2);
  std::vector<std::string> summaries;
  int inFull = 0;
  for (int i = 0; i < 100; ++i) inFull += tally.Count("127.0.0.1", summaries) ? 1 : 0;
  for (int i = 0; i < 300; ++i) inFull += tally.Count("127.10.0." + std::to_string(i % 150), summaries) ? 1 : 0;
  EXPECT_EQ(inFull, 2) << "the first failure of the first two peers";
  EXPECT_TRUE(summaries.empty());
  clock.Advance(60000);
  // Once the window has passed, a failure is logged in full again and the previous window's counts
  // come out as summaries.
  EXPECT_TRUE(tally.Count("127.0.0.1", summaries));
  EXPECT_EQ(summaries, (std::vector<std::string>{"http 127.0.0.1: 99 more failed tokens in 60 s",
                                                 "http 127.10.0.0: 1 more failed tokens in 60 s",
                                                 "http: 298 failed tokens from 149 other addresses in 60 s"}));
  clock.Advance(5000);
  // Five seconds later the same peer is already logged in this window, so it is only counted, and
  // Flush reports it over those 5 s.
  EXPECT_FALSE(tally.Count("127.0.0.1", summaries));
  EXPECT_EQ(tally.Flush(), std::vector<std::string>{"http 127.0.0.1: 1 more failed tokens in 5 s"});
}

}  // namespace
}  // namespace kelvo::web

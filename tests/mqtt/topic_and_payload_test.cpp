/*
 * Tests the MQTT pieces that need no broker: box ids mapped to topic levels and discovery ids,
 * command-topic parsing, switch and press payloads, attribute and discovery JSON, settings
 * defaults and validation, the credentials file reader and the reconnect backoff. Most tests walk
 * a table of cases and stream the case into each failure message. The backoff tests use a fixed
 * random source to get exact waits, and seeded sources to measure how a fleet's waits spread.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <nlohmann/json.hpp>

#include "mqtt/box_payloads.h"
#include "mqtt/credentials_file.h"
#include "mqtt/reconnect_backoff.h"
#include "mqtt/settings_defaults.h"
#include "mqtt/topic_names.h"
#include "service/box_words.h"
#include "testing/temp_folder.h"
#include "testing/fake_box_control.h"

namespace kelvo::mqtt {
namespace {

using kelvo::testing::Box;

using nlohmann::json;

// As the cases show, a topic level escapes '/', '+', '#', '%' and control bytes as %XX, keeping
// other bytes. A discovery id keeps only ASCII letters, digits and '-', writing every other byte,
// '_' included, as _XX. For example, "Büro KL3" becomes "B_C3_BCro_20KL3".
TEST(TopicNames, IdsBecomeOneLevelAndNoTwoIdsShareOne) {
  const struct {
    std::string id;
    std::string level;
    std::string discovery;
  } cases[] = {
      {"SIM-000001", "SIM-000001", "SIM-000001"},
      {"/dev/hidraw3", "%2Fdev%2Fhidraw3", "_2Fdev_2Fhidraw3"},
      {"a+b#c", "a%2Bb%23c", "a_2Bb_23c"},
      {"50%", "50%25", "50_25"},
      {std::string("a\0b", 3), "a%00b", "a_00b"},
      {"tab\there\x7F", "tab%09here%7F", "tab_09here_7F"},
      {"Büro KL3", "Büro KL3", "B_C3_BCro_20KL3"},
      {"a_b", "a_b", "a_5Fb"},
      {"1-2:1.0", "1-2:1.0", "1-2_3A1_2E0"},
  };
  // The sets keep distinct values only, so sizes equal to the number of ids (9 cases plus 3) prove
  // that no two ids map alike.
  std::set<std::string> levels;
  std::set<std::string> discoveryIds;
  for (const auto& c : cases) {
    EXPECT_EQ(TopicLevelOf(c.id), c.level) << c.id;
    EXPECT_EQ(DiscoveryIdOf(c.id), c.discovery) << c.id;
    levels.insert(TopicLevelOf(c.id));
    discoveryIds.insert(DiscoveryIdOf(c.id));
  }
  // "a/b" and "a%2Fb" and "a_2Fb" are different ids: their levels differ too.
  for (const std::string id : {"a/b", "a%2Fb", "a_2Fb"}) {
    levels.insert(TopicLevelOf(id));
    discoveryIds.insert(DiscoveryIdOf(id));
  }
  EXPECT_EQ(levels.size(), std::size(cases) + 3);
  EXPECT_EQ(discoveryIds.size(), std::size(cases) + 3);
}

TEST(TopicNames, CommandTopicsAreFoundUnderTheBaseOnly) {
  const struct {
    std::string topic;
    std::optional<CommandKind> kind;
    std::string level;
  } cases[] = {
      {"kelvousb/host/SIM-1/set", CommandKind::kSet, "SIM-1"},
      {"kelvousb/host/SIM-1/reset", CommandKind::kReset, "SIM-1"},
      {"kelvousb/host/%2Fdev%2Fhidraw3/set", CommandKind::kSet, "%2Fdev%2Fhidraw3"},
      {"kelvousb/host/SIM-1/state", std::nullopt, ""},
      {"kelvousb/host/SIM-1/set/more", std::nullopt, ""},
      {"kelvousb/host//set", std::nullopt, ""},
      {"kelvousb/hostx/SIM-1/set", std::nullopt, ""},
      {"kelvousb/host/set", std::nullopt, ""},
      {"other/host/SIM-1/set", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    // Only base/level/set and base/level/reset with a non-empty level parse. The level comes back
    // still escaped, and a base that merely starts with the same letters, as in "hostx", does not
    // match.
    const auto parsed = ParseCommandTopic("kelvousb/host", c.topic);
    // ASSERT rather than EXPECT, so that a mismatch stops before *c.kind is read on an empty
    // optional.
    ASSERT_EQ(parsed.has_value(), c.kind.has_value()) << c.topic;
    if (!parsed) continue;
    EXPECT_EQ(parsed->kind, *c.kind) << c.topic;
    EXPECT_EQ(parsed->level, c.level) << c.topic;
  }
  const BoxTopics topics = TopicsOf("kelvousb/host", "SIM-1");
  EXPECT_EQ(topics.state, "kelvousb/host/SIM-1/state");
  EXPECT_EQ(topics.availability, "kelvousb/host/SIM-1/availability");
  EXPECT_EQ(topics.attributes, "kelvousb/host/SIM-1/attributes");
  EXPECT_EQ(topics.error, "kelvousb/host/SIM-1/error");
  // The base becomes a single level under the discovery-id rule: "kelvousb/host" turns into
  // "kelvousb_2Fhost".
  EXPECT_EQ(DiscoveryTopic("homeassistant", "switch", "kelvousb/host", "SIM-1"),
            "homeassistant/switch/kelvousb_2Fhost/SIM-1/config");
}

// Case is ignored and surrounding whitespace is trimmed, while inner whitespace, a trailing zero
// byte and extra characters make the payload invalid. "1" and "0" are accepted as well.
TEST(Payloads, SwitchCommandsInAnyCaseAndNothingElse) {
  const struct {
    std::string payload;
    std::optional<SwitchDirection> direction;
  } cases[] = {
      {"ON", SwitchDirection::kOn},   {"on", SwitchDirection::kOn},   {"oN", SwitchDirection::kOn},
      {"1", SwitchDirection::kOn},    {" ON\n", SwitchDirection::kOn}, {"OFF", SwitchDirection::kOff},
      {"off", SwitchDirection::kOff}, {"0", SwitchDirection::kOff},  {"Off\r\n", SwitchDirection::kOff},
      {"", std::nullopt},             {"ONN", std::nullopt},         {"true", std::nullopt},
      {"2", std::nullopt},            {"O N", std::nullopt},         {"01", std::nullopt},
      {std::string("ON\0", 3), std::nullopt}, {"EIN", std::nullopt}, {"{\"state\":\"on\"}", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseSwitchPayload(c.payload), c.direction) << c.payload;
  for (const std::string press : {"PRESS", "press", "Press\n"}) EXPECT_TRUE(IsPressPayload(press)) << press;
  for (const std::string other : {"", "ON", "PRESSED", "1"}) EXPECT_FALSE(IsPressPayload(other)) << other;
  EXPECT_EQ(StatePayload(service::PowerState::kOn), "ON");
  EXPECT_EQ(StatePayload(service::PowerState::kOff), "OFF");
  // An unknown power state has no state payload.
  EXPECT_EQ(StatePayload(service::PowerState::kUnknown), std::nullopt);
}

TEST(Payloads, AttributesCarryTheBoxAsJson) {
  service::BoxStatus box = Box("SIM-000001", u"Büro-KL3", service::PowerState::kOn, 2);
  // Milliseconds since the epoch, expected back as a UTC ISO 8601 text with milliseconds.
  box.lastChangedMs = 1'797'516'000'123;  // 2026-12-17T14:00:00.123Z
  box.resetting = true;
  const json attributes = json::parse(AttributesJson(box));
  EXPECT_EQ(attributes["alias"], "Büro-KL3");
  EXPECT_EQ(attributes["index"], 2);
  EXPECT_EQ(attributes["id"], "SIM-000001");
  EXPECT_EQ(attributes["valid"], true);
  EXPECT_EQ(attributes["state"], "on");
  EXPECT_EQ(attributes["connected"], true);
  EXPECT_EQ(attributes["resetting"], true);
  EXPECT_EQ(attributes["last_changed"], "2026-12-17T14:00:00.123Z");

  // A box with an empty id and an unknown state: id and last_changed come out as JSON null, and
  // valid is false.
  const json unseen = json::parse(AttributesJson(Box("", u"", service::PowerState::kUnknown)));
  EXPECT_TRUE(unseen["last_changed"].is_null());
  EXPECT_TRUE(unseen["id"].is_null());
  EXPECT_EQ(unseen["valid"], false);
  EXPECT_EQ(unseen["state"], "unknown");
  EXPECT_EQ(service::UtcTimestamp(0), "1970-01-01T00:00:00.000Z");
}

TEST(Payloads, DiscoveryNamesTheDeviceAndKeepsItsUniqueIdAcrossNames) {
  // Base topic and software version; an empty version leaves sw_version out, as the last check of
  // this test shows.
  const DiscoveryContext context{"kelvousb/host", "2.4.0.0"};
  const json light = json::parse(SwitchDiscoveryJson(context, "SIM-1", "Büro-KL3"));
  const json renamed = json::parse(SwitchDiscoveryJson(context, "SIM-1", "Lager"));
  const json button = json::parse(ButtonDiscoveryJson(context, "SIM-1", "Büro-KL3"));
  EXPECT_EQ(light["device_class"], "outlet");
  EXPECT_EQ(light["state_topic"], "kelvousb/host/SIM-1/state");
  EXPECT_EQ(light["command_topic"], "kelvousb/host/SIM-1/set");
  EXPECT_EQ(light["payload_on"], "ON");
  EXPECT_EQ(light["payload_off"], "OFF");
  EXPECT_EQ(light["json_attributes_topic"], "kelvousb/host/SIM-1/attributes");
  // With mode "all", the entity counts as available only while both the service's status topic and
  // the box's own topic say so.
  EXPECT_EQ(light["availability_mode"], "all");
  ASSERT_EQ(light["availability"].size(), 2u);
  EXPECT_EQ(light["availability"][0]["topic"], "kelvousb/host/status");
  EXPECT_EQ(light["availability"][1]["topic"], "kelvousb/host/SIM-1/availability");
  EXPECT_EQ(light["device"]["name"], "Büro-KL3");
  EXPECT_EQ(light["device"]["model"], "KelvoUSB-C");
  EXPECT_EQ(light["device"]["sw_version"], "2.4.0.0");
  EXPECT_EQ(renamed["device"]["name"], "Lager");
  // unique_id and the device identifiers do not depend on the display name, so renaming a box
  // keeps its entity.
  EXPECT_EQ(renamed["unique_id"], light["unique_id"]);
  EXPECT_EQ(renamed["device"]["identifiers"], light["device"]["identifiers"]);

  EXPECT_EQ(button["device_class"], "restart");
  EXPECT_EQ(button["command_topic"], "kelvousb/host/SIM-1/reset");
  EXPECT_EQ(button["payload_press"], "PRESS");
  // Switch and button share one device block, so they are grouped under one device, while their
  // unique ids differ.
  EXPECT_EQ(button["device"], light["device"]);
  EXPECT_EQ(button["availability"], light["availability"]);
  EXPECT_NE(button["unique_id"], light["unique_id"]);
  // Home Assistant's current schema: the entity id with its domain, in the
  // form Home Assistant made of the object id it no longer reads.
  EXPECT_FALSE(light.contains("object_id"));
  EXPECT_FALSE(button.contains("object_id"));
  // The expected ids are lower case with '-' turned into '_', as the SIM-1 rows show. The other
  // rows cover a key that starts with an escaped byte and one with doubled underscores.
  const struct {
    std::string base;
    std::string key;
    std::string switchId;
    std::string buttonId;
  } entities[] = {
      {"kelvousb/host", "SIM-1", "switch.kelvousb_kelvousb_2fhost_sim_1_switch",
       "button.kelvousb_kelvousb_2fhost_sim_1_reset"},
      {"lab", "/dev/hidraw3", "switch.kelvousb_lab_2fdev_2fhidraw3_switch", "button.kelvousb_lab_2fdev_2fhidraw3_reset"},
      {"kelvousb/pc", "Büro__KL3", "switch.kelvousb_kelvousb_2fpc_b_c3_bcro_5f_5fkl3_switch",
       "button.kelvousb_kelvousb_2fpc_b_c3_bcro_5f_5fkl3_reset"},
  };
  // Behind a broker bridge, the bridge's notification is a third
  // availability with its own words: the site's broker gone, "0", makes
  // every box of the site unavailable.
  const DiscoveryContext bridged{"kelvousb/host", "", "kelvousb/bridge/site/state"};
  for (const json& config : {json::parse(SwitchDiscoveryJson(bridged, "SIM-1", "x")),
                             json::parse(ButtonDiscoveryJson(bridged, "SIM-1", "x"))}) {
    // The size is asserted first, so index 2 is never read from a shorter array.
    ASSERT_EQ(config["availability"].size(), 3u);
    EXPECT_EQ(config["availability"][0], light["availability"][0]);
    EXPECT_EQ(config["availability"][1], light["availability"][1]);
    EXPECT_EQ(config["availability"][2],
              (json{{"topic", "kelvousb/bridge/site/state"}, {"payload_available", "1"}, {"payload_not_available", "0"}}));
    EXPECT_EQ(config["availability_mode"], "all");
  }
  for (const auto& e : entities) {
    const DiscoveryContext where{e.base, ""};
    EXPECT_EQ(json::parse(SwitchDiscoveryJson(where, e.key, "x"))["default_entity_id"], e.switchId) << e.key;
    EXPECT_EQ(json::parse(ButtonDiscoveryJson(where, e.key, "x"))["default_entity_id"], e.buttonId) << e.key;
  }
  // Another service's box with the same id is another entity.
  const json elsewhere = json::parse(SwitchDiscoveryJson({"kelvousb/other", ""}, "SIM-1", "Büro-KL3"));
  // The base topic enters the unique id, so the same box id under another service's base becomes
  // another entity.
  EXPECT_NE(elsewhere["unique_id"], light["unique_id"]);
  EXPECT_FALSE(elsewhere["device"].contains("sw_version"));
}

TEST(Settings, DefaultsComeFromTheHostNameAndBadTopicsAreRefused) {
  MqttSettings settings;
  settings.host = "broker";
  // When no base is given, it becomes "kelvousb/" followed by the host name as one topic level
  // ("lab/pc" gives "lab%2Fpc"), and the client id becomes "kelvousbd:" followed by the base.
  EXPECT_EQ(CompleteSettings(settings, "lab/pc"), "");
  EXPECT_EQ(settings.baseTopic, "kelvousb/lab%2Fpc");
  EXPECT_EQ(settings.clientId, "kelvousbd:kelvousb/lab%2Fpc");
  // The client id follows the base topic given, and one given stays.
  MqttSettings simulated;
  simulated.host = "broker";
  simulated.baseTopic = "kelvousb/lab-sim";
  EXPECT_EQ(CompleteSettings(simulated, "lab"), "");
  EXPECT_EQ(simulated.clientId, "kelvousbd:kelvousb/lab-sim");
  MqttSettings named;
  named.host = "broker";
  named.clientId = "bench-7";
  EXPECT_EQ(CompleteSettings(named, "lab"), "");
  EXPECT_EQ(named.clientId, "bench-7");
  EXPECT_EQ(named.baseTopic, "kelvousb/lab");

  // Refused: wildcards, or a leading or trailing '/', in the base; a wildcard in the prefix; ports
  // 0 and 70000; a certificate without a key under TLS; and a certificate without TLS at all.
  const struct {
    std::string base;
    std::string prefix;
    int port;
    bool tls;
    std::string cert;
    std::string named;  // what the error names; "" for none
  } cases[] = {
      {"kelvousb/lab", "homeassistant", 1883, false, "", ""},
      {"kelvousb/+", "homeassistant", 1883, false, "", "--mqtt-base"},
      {"kelvousb/#", "homeassistant", 1883, false, "", "--mqtt-base"},
      {"/kelvousb", "homeassistant", 1883, false, "", "--mqtt-base"},
      {"kelvousb/", "homeassistant", 1883, false, "", "--mqtt-base"},
      {"kelvousb", "home+", 1883, false, "", "--mqtt-discovery-prefix"},
      {"kelvousb", "homeassistant", 0, false, "", "port"},
      {"kelvousb", "homeassistant", 70000, false, "", "port"},
      {"kelvousb", "homeassistant", 8883, true, "client.pem", "--mqtt-key"},
      {"kelvousb", "homeassistant", 1883, false, "client.pem", "mqtts://"},
  };
  for (const auto& c : cases) {
    MqttSettings given;
    given.host = "broker";
    given.baseTopic = c.base;
    given.discoveryPrefix = c.prefix;
    given.port = c.port;
    given.tls = c.tls;
    given.certFile = c.cert;
    const std::string why = CompleteSettings(given, "pc");
    if (c.named.empty()) {
      EXPECT_EQ(why, "") << c.base;
    } else {
      // Only checks that the message names the offending option or scheme, so the rest of the
      // wording can change freely.
      EXPECT_NE(why.find(c.named), std::string::npos) << c.base << ": " << why;
    }
  }
}

TEST(Credentials, ReadFromAPrivateFileOnly) {
  kelvo::testing::TempFolder folder;
  const std::string path = folder.Path().string() + "/credentials";
  // The user is on the first line and the password on the second. The CR before the newline is
  // dropped, and spaces inside the password are kept.
  std::ofstream(path) << "kelvo\r\ns3cret pass\n";
  ::chmod(path.c_str(), 0600);
  Credentials credentials;
  EXPECT_EQ(ReadCredentialsFile(path, credentials), "");
  EXPECT_EQ(credentials.user, "kelvo");
  EXPECT_EQ(credentials.password, "s3cret pass");

  ::chmod(path.c_str(), 0644);
  Credentials refused;
  const std::string why = ReadCredentialsFile(path, refused);
  EXPECT_NE(why.find("readable by every user"), std::string::npos) << why;
  EXPECT_NE(why.find("chmod o-rwx"), std::string::npos) << why;
  EXPECT_EQ(refused.user, "");

  EXPECT_NE(ReadCredentialsFile(folder.Path().string() + "/missing", refused).find("cannot read"), std::string::npos);
  // An empty first line means the file holds no user.
  std::ofstream(path, std::ios::trunc) << "\npassword\n";
  ::chmod(path.c_str(), 0600);
  EXPECT_NE(ReadCredentialsFile(path, refused).find("no user"), std::string::npos);
}

// A random source that gives one number again and again.
class FixedRandom final : public RandomSource {
 public:
  explicit FixedRandom(std::uint64_t value) : value_(value) {}
  std::uint64_t Next() override { return value_; }

 private:
  std::uint64_t value_;
};

// The wait scales with the random number: 0 waits nothing, the largest value the whole ceiling,
// 2^63 half and 2^62 a quarter. The ceiling doubles after each wait, 1000 to 32000, and then stops
// at 60000. After Lost the next ceiling is 13000, after which it starts over at 1000: the largest
// value waits 13000, then 1000, then 2000, and leaves the ceiling at 4000.
TEST(ReconnectBackoff, EachWaitIsItsShareOfACeilingThatDoublesFromOneSecondToAMinute) {
  const struct {
    std::uint64_t random;
    // Nine failures before any connection; then a loss, and the two failures after it.
    std::vector<std::uint32_t> waits;
  } cases[] = {
      // The largest number waits the whole ceiling.
      {~std::uint64_t{0}, {1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000, 60000, 13000, 1000, 2000}},
      {0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      // The middle waits half the ceiling.
      {std::uint64_t{1} << 63, {500, 1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000, 6500, 500, 1000}},
      {std::uint64_t{1} << 62, {250, 500, 1000, 2000, 4000, 8000, 15000, 15000, 15000, 3250, 250, 500}},
  };
  for (const auto& c : cases) {
    FixedRandom random(c.random);
    ReconnectBackoff backoff(random);
    EXPECT_EQ(backoff.Ceiling(), 1000u);
    std::vector<std::uint32_t> waits;
    for (int i = 0; i < 9; ++i) waits.push_back(backoff.Next());
    EXPECT_EQ(backoff.Ceiling(), 60000u);
    backoff.Lost();
    EXPECT_EQ(backoff.Ceiling(), 13000u);
    waits.push_back(backoff.Next());
    EXPECT_EQ(backoff.Ceiling(), 1000u);
    waits.push_back(backoff.Next());
    waits.push_back(backoff.Next());
    EXPECT_EQ(backoff.Ceiling(), 4000u);
    EXPECT_EQ(waits, c.waits) << c.random;
  }
}

TEST(ReconnectBackoff, TheFirstWaitsOfAFleetThatLostItsBrokerSpreadOverThirteenSeconds) {
  // Two hundred services lose the broker in the same instant. A broker that
  // is back at once meets their first attempts: the busiest second holds
  // under 15 % of them, and the last comes within 13 s. (The seeds are fixed,
  // so the counts are exact; about 12 % is the busiest second's share over
  // many fleets.)
  constexpr int kServices = 200;
  std::vector<std::uint32_t> firstWaits;
  for (int seed = 1; seed <= kServices; ++seed) {
    SeededRandom random(static_cast<std::uint64_t>(seed));
    ReconnectBackoff backoff(random);
    backoff.Next();
    backoff.Next();  // two failures while starting, then connected
    backoff.Lost();
    firstWaits.push_back(backoff.Next());
  }
  std::sort(firstWaits.begin(), firstWaits.end());
  EXPECT_LE(firstWaits.back(), 13000u);
  EXPECT_GE(firstWaits.back(), 12500u);  // the whole window is used
  std::size_t busiest = 0;
  // Sliding window over the sorted waits: `first` advances until the span from first to last is
  // under 1000 ms, so last - first + 1 is the count within one second ending at `last`. For waits
  // 0, 400, 900 and 1500, reaching 1500 drops 0 and 400, leaving 2.
  for (std::size_t first = 0, last = 0; last < firstWaits.size(); ++last) {
    while (firstWaits[last] - firstWaits[first] >= 1000) ++first;
    busiest = std::max(busiest, last - first + 1);
  }
  // 200 × 15 / 100 = 30 services in the busiest second at most.
  EXPECT_LE(busiest, std::size_t{kServices * 15 / 100});
  // 200 / 13 = 15. With 200 waits spread over about 13 seconds, some second must hold at least
  // that many.
  EXPECT_GE(busiest, std::size_t{kServices / 13});  // no spread wider than the window can give
}

TEST(ReconnectBackoff, ASeedGivesItsOwnWaitsAndAFleetSpreadsOverTheWholeCeiling) {
  const auto waitsOf = [](std::uint64_t seed) {
    SeededRandom random(seed);
    ReconnectBackoff backoff(random);
    std::vector<std::uint32_t> waits;
    for (int i = 0; i < 12; ++i) waits.push_back(backoff.Next());
    return waits;
  };
  EXPECT_EQ(waitsOf(7), waitsOf(7));
  EXPECT_NE(waitsOf(7), waitsOf(8));

  // A thousand services that lost the broker together: their attempts under
  // each ceiling fall into every second of it, none holding more than 5 %.
  constexpr int kServices = 1000;
  std::vector<std::vector<std::uint32_t>> fleet;
  for (int seed = 1; seed <= kServices; ++seed) fleet.push_back(waitsOf(static_cast<std::uint64_t>(seed)));
  // The first eight ceilings: doubling from one second, then held at 60000.
  const std::uint32_t ceilings[] = {1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000};
  for (std::size_t attempt = 0; attempt < std::size(ceilings); ++attempt) {
    const std::uint32_t ceiling = ceilings[attempt];
    // Windows of a tenth of the ceiling for the short ones, of a second for the rest.
    const std::uint32_t window = ceiling <= 10000 ? ceiling / 10 : 1000;
    std::map<std::uint32_t, int> perWindow;
    std::uint32_t longest = 0;
    for (const auto& waits : fleet) {
      ASSERT_LE(waits[attempt], ceiling) << attempt;
      longest = std::max(longest, waits[attempt]);
      ++perWindow[waits[attempt] / window];
    }
    // The largest wait must reach within 2 % of the ceiling: for 60000, at least 58800.
    EXPECT_GE(longest, ceiling - ceiling / 50) << attempt;  // the whole ceiling is used
    // Every window index must be hit, so no part of the ceiling is left empty.
    EXPECT_GE(perWindow.size(), ceiling / window) << attempt;
    // Long ceilings allow 50 of the 1000 per window (5 %). The short ones, with only 10 to 16
    // windows, allow 150 (15 %).
    const int maxShare = ceiling >= 20000 ? kServices / 20 : kServices * 3 / 20;
    for (const auto& [index, count] : perWindow) EXPECT_LE(count, maxShare) << attempt << " " << index;
  }
}

}  // namespace
}  // namespace kelvo::mqtt

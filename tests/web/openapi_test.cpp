// The API's description holds the real answers: each answer of a table of
// requests (every resource, success and failure) is listed under its path,
// method and status with its content type, and its JSON body fits the
// schema given there; the headers it describes (Server-Timing) are sent
// where it says they are, in the form it gives.
#include <regex>

#include "tests/web/face_fixture.h"
#include "web/media_types.h"

namespace kelvo::web::testing {
namespace {

using nlohmann::json;
using service::Failure;
using service::PowerState;

// The schema `ref` ("#/components/schemas/Box") points at.
const json& Resolve(const json& document, const json& schema) {
  // A schema without "$ref" is used as it stands; otherwise only the text after the last '/' is
  // looked up under components/schemas, so "#/components/schemas/Box" gives the "Box" entry.
  if (!schema.contains("$ref")) return schema;
  const std::string ref = schema["$ref"];
  return document["components"]["schemas"][ref.substr(ref.rfind('/') + 1)];
}

// The header object `ref` ("#/components/headers/ServerTiming") points at.
const json& ResolveHeader(const json& document, const json& header) {
  // Same lookup as Resolve, but under components/headers, so "#/components/headers/ServerTiming"
  // gives the "ServerTiming" entry.
  if (!header.contains("$ref")) return header;
  const std::string ref = header["$ref"];
  return document["components"]["headers"][ref.substr(ref.rfind('/') + 1)];
}

// Why the answer's Server-Timing (`sent`, empty when none) does not fit what
// `answer` describes, or "".
std::string TimingMisfit(const json& document, const json& answer, const std::string& sent, bool hasIt) {
  // Falls back to an empty object when the answer lists no headers, so the next line then only
  // asks whether Server-Timing was sent anyway.
  const json headers = answer.value("headers", json::object());
  if (!headers.contains("Server-Timing")) return hasIt ? "Server-Timing sent but not described" : "";
  const json& header = ResolveHeader(document, headers["Server-Timing"]);
  // A missing header is a misfit only where the described header says "required": true; an
  // optional one may be absent.
  if (!hasIt) return header.value("required", false) ? "Server-Timing described as always sent, but missing" : "";
  // regex_match needs the whole value to fit, so a pattern that matches only part of the sent
  // header still yields a misfit.
  const std::regex pattern(header["schema"]["pattern"].get<std::string>());
  return std::regex_match(sent, pattern) ? "" : "Server-Timing " + sent + " does not fit its pattern";
}

// Why `value` does not fit `schema` (the subset of JSON Schema the
// description uses), or "".
std::string Misfit(const json& document, const json& raw, const json& value, const std::string& where) {
  // Checks run in the order null, type, enum, array items, object members, and the first misfit
  // found is returned with `where` as its path, such as "body.state" or "body[2]".
  const json& schema = Resolve(document, raw);
  // Null fits only where the schema says "nullable": true, whatever its type.
  if (value.is_null()) return schema.value("nullable", false) ? "" : where + ": null";
  const std::string type = schema.value("type", "");
  // A schema with no "type" accepts any value; "integer" needs a JSON integer, so 1.5 fails it.
  const bool typed = type.empty() || (type == "object" && value.is_object()) || (type == "array" && value.is_array()) ||
                     (type == "string" && value.is_string()) || (type == "boolean" && value.is_boolean()) ||
                     (type == "integer" && value.is_number_integer());
  if (!typed) return where + ": not " + type;
  // Enum members are compared as JSON values, so the string "1" does not match the number 1.
  if (schema.contains("enum") && std::find(schema["enum"].begin(), schema["enum"].end(), value) == schema["enum"].end()) {
    return where + ": " + value.dump() + " not in the enum";
  }
  // Each item is checked against "items", with its index added to the path: the third item of the
  // body reports as "body[2]".
  if (type == "array") {
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (std::string why = Misfit(document, schema["items"], value[i], where + "[" + std::to_string(i) + "]"); !why.empty()) return why;
    }
  }
  if (type != "object") return "";
  // Required members are checked before any member's value, so a missing one is reported even when
  // another member also misfits.
  for (const auto& required : schema.value("required", json::array())) {
    if (!value.contains(required.get<std::string>())) return where + ": no " + required.get<std::string>();
  }
  const json properties = schema.value("properties", json::object());
  for (const auto& [key, member] : value.items()) {
    // A member the schema does not list is allowed unless "additionalProperties" is false;
    // {"state":"on","x":1} against a schema listing only state and forbidding others gives "body:
    // unexpected x".
    if (!properties.contains(key)) {
      if (!schema.value("additionalProperties", true)) return where + ": unexpected " + key;
      continue;
    }
    if (std::string why = Misfit(document, properties[key], member, where + "." + key); !why.empty()) return why;
  }
  return "";
}

// The description's path that `path` (without query) matches.
std::string TemplateOf(const json& document, const std::string& path) {
  // Splits after the leading '/', keeping empty parts: "/a/b" gives {"a","b"}, "/a/" gives
  // {"a",""} and "/" gives {""}.
  const auto segments = [](const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 1;
    while (start <= text.size()) {
      const std::size_t end = std::min(text.find('/', start), text.size());
      parts.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    return parts;
  };
  // The query is dropped but segments stay percent-encoded, so a literal segment of the
  // description must equal the raw text of the request.
  const std::vector<std::string> asked = segments(path.substr(0, path.find('?')));
  // The first described path in the JSON object's order with the same segment count wins, where
  // each segment is either equal or a "{...}" placeholder that takes any text.
  for (const auto& [name, item] : document["paths"].items()) {
    const std::vector<std::string> pattern = segments(name);
    if (pattern.size() != asked.size()) continue;
    bool fits = true;
    for (std::size_t i = 0; i < pattern.size() && fits; ++i) fits = pattern[i].front() == '{' || pattern[i] == asked[i];
    if (fits) return name;
  }
  return "";
}

class OpenApiTest : public FaceTest {};

TEST_F(OpenApiTest, DescribesEveryAnswer) {
  // Four boxes: one switched on, two sharing the alias "Twin", and one with an empty alias and id.
  boxes.Add(u"Büro-KL3", "SIM-000001", PowerState::kOn);
  boxes.Add(u"Twin", "SIM-000002");
  boxes.Add(u"Twin", "SIM-000003");
  boxes.Add(u"", "");
  // A token is required and bodies are limited to 64 bytes, so the 80-byte `big` body below
  // exceeds the limit.
  HttpSettings settings = Loopback();
  settings.token = kToken;
  settings.maxBodyBytes = 64;
  StartFace(settings);
  const std::string bearer = std::string("Bearer ") + kToken;
  auto authorized = Client({{"Accept", "application/json"}, {"Authorization", bearer}});
  const auto described = authorized->Get("/api/v1/openapi.json");
  ASSERT_TRUE(described);
  ASSERT_EQ(described->status, 200);
  // Parsing without exceptions turns bad JSON into a discarded value, which the is_object check
  // then rejects.
  const json document = json::parse(described->body, nullptr, false);
  ASSERT_TRUE(document.is_object());
  EXPECT_EQ(document["openapi"].get<std::string>().substr(0, 2), "3.");

  struct Case {
    std::string method, path, accept, contentType, body;
    Failure forced = Failure::kNone;
    bool withToken = true;
  };
  const std::string big(80, '0');
  // The cases run in order on the same boxes, so later ones see what earlier ones changed, such as
  // the alias "Keller" set by id before it is used by name.
  const Case cases[] = {
      {"GET", "/healthz", "application/json", "", "", Failure::kNone, false},
      {"GET", "/api/v1/boxes", "application/json", "", ""},
      {"GET", "/api/v1/boxes", "application/json", "", "", Failure::kNone, false},
      {"GET", "/api/v1/boxes", "text/html", "", ""},
      {"DELETE", "/api/v1/boxes", "application/json", "", ""},
      {"GET", "/api/v1/boxes/B%C3%BCro-KL3", "application/json", "", ""},
      {"GET", "/api/v1/boxes/Twin", "application/json", "", ""},
      {"GET", "/api/v1/boxes/Nobody", "application/json", "", ""},
      {"GET", "/api/v1/boxes/x?by=what", "application/json", "", ""},
      {"GET", "/api/v1/boxes/B%C3%BCro-KL3/state", "*/*", "", ""},
      {"GET", "/api/v1/boxes/B%C3%BCro-KL3/state", "application/json", "", ""},
      {"PUT", "/api/v1/boxes/B%C3%BCro-KL3/state", "*/*", "text/plain", "0"},
      {"PUT", "/api/v1/boxes/B%C3%BCro-KL3/state", "application/json", "application/json", R"({"state":"on"})"},
      {"PUT", "/api/v1/boxes/B%C3%BCro-KL3/state", "application/json", "application/json", R"({"state":"on"})", Failure::kUnreadable},
      {"PUT", "/api/v1/boxes/B%C3%BCro-KL3/state", "application/json", "application/json", R"({"state":"on"})", Failure::kStopping},
      {"PUT", "/api/v1/boxes/B%C3%BCro-KL3/state", "application/json", "application/json", "{"},
      {"PUT", "/api/v1/boxes/B%C3%BCro-KL3/state", "application/json", "text/plain", big},
      {"PUT", "/api/v1/boxes/B%C3%BCro-KL3/state", "application/json", "image/png", "1"},
      {"POST", "/api/v1/boxes/B%C3%BCro-KL3/reset", "application/json", "", ""},
      {"PUT", "/api/v1/boxes/B%C3%BCro-KL3/state", "application/json", "application/json", R"({"state":"on"})"},
      {"POST", "/api/v1/boxes/Twin/reset?wait=true", "application/json", "", "", Failure::kNone},
      {"POST", "/api/v1/all/on", "application/json", "", ""},
      {"POST", "/api/v1/all/off", "application/json", "", "", Failure::kResetting},
      {"PUT", "/api/v1/boxes/SIM-000003/alias?by=id", "application/json", "application/json", R"({"alias":"Keller"})"},
      {"PUT", "/api/v1/boxes/Keller/alias", "application/json", "application/json", R"({"alias":"zu lang für eine Box!!"})"},
      {"PUT", "/api/v1/boxes/Keller/alias", "application/json", "application/json", R"({"alias":"x"})", Failure::kWriteFailed},
      {"GET", "/api/v1/events", "application/json", "", ""},
      {"POST", "/api/v1/session", "application/json", "", ""},
      {"DELETE", "/api/v1/session", "application/json", "", ""},
  };
  for (const Case& c : cases) {
    const std::string label = c.method + " " + c.path;
    // Arms the failure the boxes give for this case; kNone for most cases.
    boxes.FailNext(c.forced);
    httplib::Request request;
    request.method = c.method;
    request.path = c.path;
    request.headers = {{"Accept", c.accept}};
    if (c.withToken) request.headers.emplace("Authorization", bearer);
    if (!c.contentType.empty()) request.headers.emplace("Content-Type", c.contentType);
    request.body = c.body;
    // A client with no default headers, so only the headers set above are sent and the cases
    // without a token really lack Authorization.
    const auto result = Client({})->send(request);
    ASSERT_TRUE(result) << label;
    const std::string path = TemplateOf(document, c.path);
    ASSERT_FALSE(path.empty()) << label << " is not described";
    std::string method = c.method;
    // Operations are keyed by lower-case method in the description, so "GET" is looked up as
    // "get".
    for (char& ch : method) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    const json& operations = document["paths"][path];
    // A method the path does not list, such as DELETE on /api/v1/boxes, has its status looked up
    // under the path's first operation in the JSON object's order.
    const json& responses =
        operations.contains(method) ? operations[method]["responses"] : operations.begin().value()["responses"];
    const std::string status = std::to_string(result->status);
    ASSERT_TRUE(responses.contains(status)) << label << " answered " << status << ", which is not described";
    // Parameters and case are stripped, so "Text/Plain; charset=utf-8" is looked up as
    // "text/plain".
    const std::string type = MediaTypeOf(result->get_header_value("Content-Type"));
    const json& answer = responses[status];
    EXPECT_EQ(TimingMisfit(document, answer, result->get_header_value("Server-Timing"), result->has_header("Server-Timing")),
              "")
        << label << " answered " << status;
    // An answer described without content must come with an empty body; its Server-Timing was
    // already checked above.
    if (!answer.contains("content")) {
      EXPECT_TRUE(result->body.empty()) << label;
      continue;
    }
    ASSERT_TRUE(answer["content"].contains(type)) << label << " answered " << status << " as " << type;
    // Only media types containing "json" are parsed and held to the schema; any other type only
    // has to be listed.
    if (type.find("json") == std::string::npos) continue;
    // A body that does not parse becomes a discarded value, which fails any schema that names a
    // type.
    const json body = json::parse(result->body, nullptr, false);
    EXPECT_EQ(Misfit(document, answer["content"][type]["schema"], body, "body"), "") << label << ": " << result->body;
  }
}

}  // namespace
}  // namespace kelvo::web::testing

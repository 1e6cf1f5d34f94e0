/*
 * Answers each routed request with one handler per endpoint, picked in Handle. Most handlers check
 * the Accept header first, then the query and body, then resolve a BoxRef and call BoxControl. A
 * failed or empty outcome becomes a problem document through AnsweredFailure; success becomes
 * JSON, or labgrid's "1"/"0" for a state. Actions that change a box add their library time to this
 * thread's request notes through Noted and write one action-log line, while lookups write none.
 * The event stream draws its messages from the EventHub, and the session cookie comes from
 * StreamSessions.
 */
#include "web/api_handlers.h"

#include <nlohmann/json.hpp>

#include "service/box_words.h"
#include "text/utf.h"
#include "web/embedded_assets.h"
#include "web/media_types.h"
#include "web/request_notes.h"
#include "web/state_body.h"

namespace kelvo::web {
namespace {

using service::BoxRef;
using service::BoxStatus;
using service::Failure;
using service::Outcome;

constexpr const char* kJsonType = "application/json";

std::string Dump(const nlohmann::json& json) {
  // Compact output with non-ASCII left unescaped; `replace` puts U+FFFD in place of invalid UTF-8,
  // so a stray byte in an alias or name does not make dump throw.
  return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void AnswerJson(httplib::Response& res, int status, const nlohmann::json& json) {
  res.status = status;
  res.set_content(Dump(json), kJsonType);
}

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

// `outcome`, its library time added to the request's.
Outcome Noted(Outcome outcome) {
  ThisThreadsRequest().libraryNs += outcome.libraryNs;
  return outcome;
}

// Refuses, with 406, a request whose Accept rules out JSON.
bool AcceptsJson(const httplib::Request& req, httplib::Response& res) {
  if (Accepts(req.get_header_value("Accept"), kJsonType)) return true;
  Answer(res, MakeProblem(406, "not-acceptable", "No acceptable representation",
                          "This resource answers application/json; add it to the Accept header."));
  return false;
}

// The box reference the route and ?by= give; nullopt after answering 400.
std::optional<BoxRef> RefOf(const Route& route, const RequestTarget& target, httplib::Response& res) {
  // With ?by= absent or "name", the route's name is looked up as an alias; only "id" switches to
  // an id lookup. For example, /…/3?by=id gives kId with "3", and ?by=ID is refused with 400,
  // since the comparison is exact.
  const std::optional<std::string> by = target.Query("by");
  if (by && *by != "id" && *by != "name") {
    Answer(res, MakeProblem(400, "bad-parameter", "Bad query parameter",
                            "?by= takes \"id\" or \"name\", not " + Quoted(*by) + "."));
    return std::nullopt;
  }
  return BoxRef{by && *by == "id" ? BoxRef::Kind::kId : BoxRef::Kind::kName, Utf8ToUtf16(route.name)};
}

// Answers a failed outcome and logs it; true when it was a failure.
bool AnsweredFailure(const Outcome& outcome, const std::string& what, service::ActionLog* log,
                     const httplib::Request& req, httplib::Response& res) {
  // Success needs both no failure and at least one box, which lets callers take boxes.front()
  // afterwards. An outcome that reports no failure but holds no box is answered as kNotFound.
  if (outcome.failure == Failure::kNone && !outcome.boxes.empty()) return false;
  Outcome named = outcome;
  if (named.failure == Failure::kNone) named.failure = Failure::kNotFound;
  const Problem problem = ProblemOf(named, what);
  Answer(res, problem);
  // The log line lists the boxes of the outcome as it came back, not of the renamed copy; with a
  // null log, as for lookups, nothing is written.
  if (log) LogAction(*log, req, std::to_string(problem.status) + " " + problem.title + ", " + service::JournalStates(outcome.boxes));
  return true;
}

// True when `type` matches none of `allowed` exactly. Listing "" lets a request without a usable
// media type through.
bool IsUnsafeContentType(const std::string& type, std::initializer_list<const char*> allowed) {
  for (const char* one : allowed) {
    if (type == one) return false;
  }
  return true;
}

void RefuseContentType(httplib::Response& res, const std::string& type, const std::string& takes) {
  Answer(res, MakeProblem(415, "unsupported-media-type", "Unsupported content type",
                          "The body was sent as " + (type.empty() ? std::string("(none)") : type) +
                              "; this resource takes " + takes + "."));
}

}  // namespace

void Answer(httplib::Response& res, const Problem& problem) {
  res.status = problem.status;
  res.set_content(ProblemBody(problem), kProblemContentType);
}

void LogAction(service::ActionLog& log, const httplib::Request& req, const std::string& result) {
  log.Write("http " + req.remote_addr + " " + req.method + " " + req.target + ": " + result);
}

ApiHandlers::ApiHandlers(service::BoxControl& boxes, service::ActionLog& log, EventHub& hub,
                         StreamSessions& sessions, const HttpSettings& settings)
    : boxes_(boxes), log_(log), hub_(hub), sessions_(sessions), settings_(settings) {}

void ApiHandlers::Handle(const Route& route, const RequestTarget& target, const httplib::Request& req,
                         httplib::Response& res) {
  // Every Endpoint has a case and there is no default, so a new endpoint needs its own case here.
  switch (route.endpoint) {
    case Endpoint::kAsset:
      return Asset(route, res);
    case Endpoint::kHealth:
      return Health(res);
    case Endpoint::kBoxes:
      return Boxes(req, res);
    case Endpoint::kBox:
      return Box(route, target, req, res);
    case Endpoint::kState:
      // GET and PUT share the state route, and every method other than PUT is answered as a read.
      return req.method == "PUT" ? PutState(route, target, req, res) : GetState(route, target, req, res);
    case Endpoint::kReset:
      return Reset(route, target, req, res);
    case Endpoint::kAlias:
      return Alias(route, target, req, res);
    case Endpoint::kAllOn:
      return All(SwitchDirection::kOn, req, res);
    case Endpoint::kAllOff:
      return All(SwitchDirection::kOff, req, res);
    case Endpoint::kEvents:
      return Events(req, res);
    case Endpoint::kSession:
      return Session(req, res);
  }
}

void ApiHandlers::Asset(const Route& route, httplib::Response& res) {
  const EmbeddedAsset* asset = FindEmbeddedAsset(route.assetPath);
  res.status = 200;
  // The body and its Content-Type both come from the embedded asset table, keyed by the route's
  // asset path.
  res.set_content(asset->bytes.data(), asset->bytes.size(), std::string(asset->contentType));
  if (route.access == Access::kOpen) {
    // The page may run nothing but its own script and style, reach nothing
    // but this service, and be framed by nobody.
    res.set_header("Content-Security-Policy",
                   "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; "
                   "img-src 'self' data:; base-uri 'none'; form-action 'none'; frame-ancestors 'none'");
  }
}

void ApiHandlers::Health(httplib::Response& res) { AnswerJson(res, 200, {{"status", "ok"}}); }

void ApiHandlers::Boxes(const httplib::Request& req, httplib::Response& res) {
  if (!AcceptsJson(req, res)) return;
  AnswerJson(res, 200, nlohmann::json(boxes_.List()));
}

void ApiHandlers::Box(const Route& route, const RequestTarget& target, const httplib::Request& req,
                      httplib::Response& res) {
  if (!AcceptsJson(req, res)) return;
  const std::optional<BoxRef> ref = RefOf(route, target, res);
  if (!ref) return;
  const Outcome outcome = boxes_.Find(*ref);
  // Lookups pass no log, so reading a box leaves no action-log line.
  if (AnsweredFailure(outcome, "box " + Quoted(route.name), nullptr, req, res)) return;
  // front() exists here because AnsweredFailure returned false only for an outcome that has boxes.
  AnswerJson(res, 200, nlohmann::json(outcome.boxes.front()));
}

namespace {

// How a state is answered: JSON when the request asks for it by name (our
// page and tests), or sent JSON and takes any type (curl's "*/*"), else
// labgrid's "1"/"0"; nullopt after answering 406.
enum class StateForm { kJson, kPlain };
std::optional<StateForm> StateFormFor(const httplib::Request& req, httplib::Response& res, bool sentJson = false) {
  const std::string accept = req.get_header_value("Accept");
  if (AsksFor(accept, kJsonType)) return StateForm::kJson;
  if (sentJson && Accepts(accept, kJsonType) && !AsksFor(accept, "text/plain")) return StateForm::kJson;
  if (Accepts(accept, "text/plain")) return StateForm::kPlain;
  if (Accepts(accept, kJsonType)) return StateForm::kJson;
  Answer(res, MakeProblem(406, "not-acceptable", "No acceptable representation",
                          "A state is answered as text/plain (1 or 0) or application/json; accept one of them."));
  return std::nullopt;
}

void AnswerState(httplib::Response& res, StateForm form, const BoxStatus& box, const std::string& name) {
  // JSON can carry every state, "unknown" included, as the state's word.
  if (form == StateForm::kJson) return AnswerJson(res, 200, {{"state", service::PowerStateWord(box.state)}});
  // Plain "1"/"0" has no value for an unknown state, so that case turns into an unreadable-box
  // problem. Its detail is replaced by a full sentence with advice.
  if (box.state == service::PowerState::kUnknown) {
    Problem problem = ProblemOf(Outcome{Failure::kUnreadable, {box}, "its last reads failed"}, "box " + name);
    problem.detail = "The state of box " + name + " is unknown: its last reads failed. Check its USB connection.";
    return Answer(res, problem);
  }
  res.status = 200;
  res.set_content(box.state == service::PowerState::kOn ? "1" : "0", "text/plain");
}

}  // namespace

void ApiHandlers::GetState(const Route& route, const RequestTarget& target, const httplib::Request& req,
                           httplib::Response& res) {
  // The form is settled before the reference, so a bad Accept gets 406 even when ?by= is also
  // wrong.
  const std::optional<StateForm> form = StateFormFor(req, res);
  if (!form) return;
  const std::optional<BoxRef> ref = RefOf(route, target, res);
  if (!ref) return;
  const Outcome outcome = boxes_.Find(*ref);
  if (AnsweredFailure(outcome, "box " + Quoted(route.name), nullptr, req, res)) return;
  AnswerState(res, *form, outcome.boxes.front(), Quoted(route.name));
}

void ApiHandlers::PutState(const Route& route, const RequestTarget& target, const httplib::Request& req,
                           httplib::Response& res) {
  const std::string type = MediaTypeOf(req.get_header_value("Content-Type"));
  // A JSON request body lets a wildcard Accept choose JSON; see StateFormFor.
  const std::optional<StateForm> form = StateFormFor(req, res, type == kJsonType);
  if (!form) return;
  // A request without a Content-Type and one with text/plain are both read as plain "1"/"0"; every
  // other type gets 415, after the 406 check and before the body is parsed.
  if (IsUnsafeContentType(type, {"", "text/plain", kJsonType})) {
    return RefuseContentType(res, type, "text/plain (1 or 0) or application/json ({\"state\":\"on\"})");
  }
  const std::optional<SwitchDirection> direction = type == kJsonType ? ParseJsonState(req.body) : ParsePlainState(req.body);
  if (!direction) {
    Answer(res, MakeProblem(400, "bad-body", "Bad request body",
                            type == kJsonType ? "The body must be {\"state\":\"on\"} or {\"state\":\"off\"}."
                                          : "The body must be 1 (on) or 0 (off)."));
    // A bad body is logged because it was an attempt to switch, while a bad ?by= below is answered
    // without a log line.
    return LogAction(log_, req, "400 bad body");
  }
  const std::optional<BoxRef> ref = RefOf(route, target, res);
  if (!ref) return;
  const Outcome outcome = Noted(boxes_.Switch(*ref, *direction));
  if (AnsweredFailure(outcome, "box " + Quoted(route.name), &log_, req, res)) return;
  AnswerState(res, *form, outcome.boxes.front(), Quoted(route.name));
  // The log line reads res.status after AnswerState, so it records the status actually sent,
  // including the problem status when a plain answer finds the state unknown.
  LogAction(log_, req, std::to_string(res.status) + " " + service::JournalStates(outcome.boxes));
}

void ApiHandlers::Reset(const Route& route, const RequestTarget& target, const httplib::Request& req,
                        httplib::Response& res) {
  if (!AcceptsJson(req, res)) return;
  const std::optional<std::string> wait = target.Query("wait");
  // Only these four spellings are taken, exactly as written; an absent ?wait= means not waiting.
  if (wait && *wait != "true" && *wait != "false" && *wait != "1" && *wait != "0") {
    return Answer(res, MakeProblem(400, "bad-parameter", "Bad query parameter",
                                   "?wait= takes true or false, not " + Quoted(*wait) + "."));
  }
  const bool waitForOn = wait && (*wait == "true" || *wait == "1");
  const std::optional<BoxRef> ref = RefOf(route, target, res);
  if (!ref) return;
  const Outcome outcome = Noted(boxes_.Reset(*ref, waitForOn));
  if (AnsweredFailure(outcome, "box " + Quoted(route.name), &log_, req, res)) return;
  // Without waiting the answer is 202, since the reset is only begun; with waiting it is 200.
  AnswerJson(res, waitForOn ? 200 : 202, nlohmann::json(outcome.boxes.front()));
  LogAction(log_, req, std::to_string(res.status) + " " + service::JournalStates(outcome.boxes));
}

void ApiHandlers::Alias(const Route& route, const RequestTarget& target, const httplib::Request& req,
                        httplib::Response& res) {
  if (!AcceptsJson(req, res)) return;
  const std::string type = MediaTypeOf(req.get_header_value("Content-Type"));
  if (type != kJsonType) return RefuseContentType(res, type, "application/json ({\"alias\":\"...\"})");
  // Parsing without exceptions yields a discarded value on malformed JSON, which the check below
  // tells apart from valid JSON of the wrong shape.
  const nlohmann::json body = nlohmann::json::parse(req.body, nullptr, false);
  // `contains` is checked before operator[] on the const body, because that operator takes the key
  // as given.
  const bool shaped = body.is_object() && body.contains("alias") && body["alias"].is_string();
  if (!shaped) {
    Answer(res, MakeProblem(400, "bad-body", "Bad request body",
                            body.is_discarded() ? "The body is not JSON: send {\"alias\":\"...\"}."
                                                : "The body must be {\"alias\":\"...\"} with the alias as a string."));
    return LogAction(log_, req, "400 bad body");
  }
  const std::optional<BoxRef> ref = RefOf(route, target, res);
  if (!ref) return;
  // The alias is read only after the reference is valid, and it reaches BoxControl as UTF-16; the
  // log quotes the UTF-8 form as sent.
  const std::string alias = body["alias"].get<std::string>();
  const Outcome outcome = Noted(boxes_.SetAlias(*ref, Utf8ToUtf16(alias)));
  if (AnsweredFailure(outcome, "box " + Quoted(route.name), &log_, req, res)) return;
  AnswerJson(res, 200, nlohmann::json(outcome.boxes.front()));
  LogAction(log_, req, "200 alias " + Quoted(alias) + ", " + service::JournalStates(outcome.boxes));
}

void ApiHandlers::All(SwitchDirection direction, const httplib::Request& req, httplib::Response& res) {
  if (!AcceptsJson(req, res)) return;
  const Outcome outcome = Noted(boxes_.SwitchAll(direction));
  // Unlike the single-box actions, no box at all is not a failure here: an empty list answers 200
  // with an empty array.
  if (outcome.failure != Failure::kNone) {
    const Problem problem = ProblemOf(outcome, "every box");
    Answer(res, problem);
    return LogAction(log_, req, std::to_string(problem.status) + " " + problem.title + ", " + service::JournalStates(outcome.boxes));
  }
  AnswerJson(res, 200, nlohmann::json(outcome.boxes));
  LogAction(log_, req, "200 " + service::JournalStates(outcome.boxes));
}

void ApiHandlers::Events(const httplib::Request& req, httplib::Response& res) {
  if (!Accepts(req.get_header_value("Accept"), "text/event-stream")) {
    return Answer(res, MakeProblem(406, "not-acceptable", "No acceptable representation",
                                   "The events are text/event-stream; add it to the Accept header."));
  }
  std::shared_ptr<EventStream> stream = hub_.Open();
  // A null stream means the hub serves its maximum of streams; Retry-After tells the client when
  // to try again.
  if (!stream) {
    res.set_header("Retry-After", "5");
    return Answer(res, MakeProblem(503, "too-many-streams", "Too many event streams",
                                   "At most " + std::to_string(settings_.maxEventClients) +
                                       " event streams are served at once. Close one, or try again later."));
  }
  res.status = 200;
  res.set_header("Cache-Control", "no-store");
  // The provider and the release callback each hold the shared_ptr, so the stream stays alive for
  // as long as cpp-httplib may still call them, and Close runs once the response ends.
  res.set_chunked_content_provider(
      "text/event-stream",
      [stream](std::size_t, httplib::DataSink& sink) {
        if (!sink.is_writable()) return false;  // the client went away
        const std::optional<std::string> next = stream->Next();
        // No next message ends the stream in an orderly way through done().
        if (!next) {
          sink.done();
          return true;
        }
        // An empty message writes nothing but keeps the stream open; a failed write returns false
        // and ends the response.
        return next->empty() || sink.write(next->data(), next->size());
      },
      [stream](bool) { stream->Close(); });
}

void ApiHandlers::Session(const httplib::Request& req, httplib::Response& res) {
  const bool secure = req.ssl != nullptr;
  // The cookie is sent only to the events path and is unreadable by script; Secure is added only
  // when the request came over TLS.
  const std::string attributes = std::string("; Path=/api/v1/events; HttpOnly; SameSite=Strict") + (secure ? "; Secure" : "");
  if (req.method == "DELETE") {
    res.status = 204;
    // Clearing sends an empty value with the same Path and Max-Age=0, so that the browser replaces
    // the cookie it holds.
    res.set_header("Set-Cookie", std::string(kSessionCookie) + "=" + attributes + "; Max-Age=0");
    return;
  }
  if (!settings_.token) {
    res.status = 204;  // nothing to trade: every request is let in
    return LogAction(log_, req, "204 no token set, no session needed");
  }
  const std::string value = sessions_.Issue();
  // Issue returns an empty value when it could make no session, and that is answered 503 rather
  // than sending an empty cookie.
  if (value.empty()) {
    return Answer(res, MakeProblem(503, "no-randomness", "No session could be made",
                                   "The system's random source failed; try again."));
  }
  res.status = 204;
  res.set_header("Set-Cookie", std::string(kSessionCookie) + "=" + value + attributes +
                                   "; Max-Age=" + std::to_string(sessions_.LifetimeMs() / 1000));
  LogAction(log_, req, "204 event-stream session for " + std::to_string(sessions_.LifetimeMs() / 1000) + " s");
}

}  // namespace kelvo::web

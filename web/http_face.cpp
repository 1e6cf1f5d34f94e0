/*
 * Serves the service over cpp-httplib with one bounded listener per listen address, all on one
 * port and configured alike. Every request first passes Gate, the pre-routing handler. Gate checks
 * framing, Host, cross-origin hints, content encoding, the path, authorization and the method,
 * then stores the route in the thread's RequestNotes. Dispatch is registered for every method and
 * path and hands that stored route to ApiHandlers. Refusals go through Refuse, which closes the
 * connection when a body was sent but left unread. Start and Stop are serialised by one mutex.
 */
#include "web/http_face.h"

#include <httplib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "text/ascii.h"
#include "web/api_handlers.h"
#include "web/auth_throttle.h"
#include "web/authorization.h"
#include "web/bounded_server.h"
#include "web/connection_limits.h"
#include "web/event_hub.h"
#include "web/failure_tally.h"
#include "web/host_check.h"
#include "web/request_framing.h"
#include "web/request_notes.h"
#include "web/request_target.h"
#include "web/routes.h"
#include "web/server_timing.h"
#include "web/stream_sessions.h"

namespace kelvo::web {
namespace {

using HandlerResponse = httplib::Server::HandlerResponse;

constexpr int kKeepAliveSeconds = 2;  // an idle connection holds a thread no longer
// What one request may send beside its body: the request line and headers
// (a browser's are about 2 KiB), and the framing of a chunked body.
constexpr std::size_t kHeadBytes = 16 * 1024;
// Added to maxBodyBytes in the listeners' body limit, so the framing of a chunked body does not
// eat into the body's own allowance.
constexpr std::size_t kChunkingBytes = 1024;

// The names a Host header may carry: the listen addresses, localhost, this
// machine's name and the configured extra names.
std::vector<std::string> OwnNames(const HttpSettings& settings) {
  // The wildcard listen addresses are copied too; HostAllowList drops them.
  std::vector<std::string> names = settings.listenAddresses;
  names.insert(names.end(), {"localhost", "localhost.localdomain"});
  char machine[256] = {};
  // One byte is held back so that the zeroed array stays NUL-terminated even when gethostname
  // truncates the name.
  if (gethostname(machine, sizeof machine - 1) == 0 && machine[0] != '\0') names.emplace_back(machine);
  names.insert(names.end(), settings.hostNames.begin(), settings.hostNames.end());
  return names;
}

bool HasBody(const httplib::Request& req) {
  // A Content-Length of "0" counts as no body, while any Transfer-Encoding header counts as one.
  return req.has_header("Transfer-Encoding") ||
         (req.has_header("Content-Length") && req.get_header_value("Content-Length") != "0");
}

bool IsUnsafeMethod(const std::string& method) {
  // Every other method can act on the service, so those methods get the Origin check and their
  // refusals are logged.
  return method != "GET" && method != "HEAD" && method != "OPTIONS";
}

// The connections one peer and all of them may hold: the total within the
// descriptors the process may open, less a reserve for the access library,
// the broker's client and the service's own files.
ConnectionRules ConnectionRulesFor(const HttpSettings& settings) {
  rlimit limit{};
  std::size_t descriptors = 1024;
  // The count stays at 1024 if getrlimit fails or the soft limit is unlimited.
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) descriptors = limit.rlim_cur;
  return ConnectionRules{settings.maxConnectionsPerPeer, ConnectionTotalFor(descriptors, settings.maxConnections)};
}

}  // namespace

class HttpFace::Impl {
 public:
  // Members are built in declaration order, so hosts_, hub_, sessions_, handlers_ and limits_ read
  // settings_ only after it has been moved in. handlers_ takes hub_ and sessions_, which are
  // declared before it.
  Impl(service::BoxControl& boxes, HttpSettings settings, service::ActionLog& log, Clock& clock)
      : settings_(std::move(settings)),
        log_(log),
        throttle_(clock),
        tally_(clock),
        hosts_(OwnNames(settings_)),
        hub_(boxes, clock, settings_.maxEventClients, settings_.eventKeepAliveMs),
        sessions_(clock, settings_.pageSessionMs),
        handlers_(boxes, log, hub_, sessions_, settings_),
        limits_(ConnectionRulesFor(settings_)) {}

  // Stop ends the server threads in the destructor body, before the members they use are
  // destroyed.
  ~Impl() { Stop(); }

  std::string Start();
  int Port() const { return port_; }
  void Stop();

 private:
  std::string MakeServer(const std::string& address);
  void Configure(httplib::Server& server);
  HandlerResponse Gate(const httplib::Request& req, httplib::Response& res);
  bool Authorized(const httplib::Request& req, const Route* route, httplib::Response& res);
  void NoteFailure(const httplib::Request& req, int status);
  void Dispatch(const httplib::Request& req, httplib::Response& res);
  HandlerResponse Refuse(const httplib::Request& req, httplib::Response& res, const Problem& problem, bool log);

  HttpSettings settings_;
  service::ActionLog& log_;
  AuthThrottle throttle_;
  FailureTally tally_;
  HostAllowList hosts_;
  EventHub hub_;
  StreamSessions sessions_;
  ApiHandlers handlers_;

  ConnectionLimits limits_;
  std::mutex lifecycle_;
  std::vector<std::unique_ptr<BoundedListener>> servers_;
  int port_ = 0;
};

std::string HttpFace::Impl::Start() {
  std::lock_guard lock(lifecycle_);
  // A second Start is refused rather than adding more listeners.
  if (!servers_.empty()) return "the HTTP face is already started";
  if (settings_.listenAddresses.empty()) return "no listen address is given (--listen ADDR)";
  // Exactly one of the two files set is an error; neither set means plain HTTP.
  if (settings_.tlsCertFile.empty() != settings_.tlsKeyFile.empty()) {
    return "TLS needs both a certificate (--tls-cert FILE) and its key (--tls-key FILE)";
  }
  // The hub is registered before any listener serves. Each failure path below stops it again.
  hub_.Start();
  // With port 0, the first address binds any port and MakeServer stores it in port_. Later
  // addresses then bind that same port.
  port_ = settings_.port;
  std::string why;
  for (const std::string& address : settings_.listenAddresses) {
    why = MakeServer(address);
    // The loop stops at the first address that cannot be made or bound. servers_ holds only the
    // listeners bound so far.
    if (!why.empty()) break;
  }
  for (auto& server : servers_) {
    // After the first listener that fails to start, the rest are not started.
    if (why.empty()) why = server->StartServing(limits_);
  }
  // Any failure undoes everything: listeners are stopped and dropped, the hub is stopped and the
  // port returns to 0.
  if (!why.empty()) {
    for (auto& server : servers_) server->StopServing();
    servers_.clear();
    hub_.Stop();
    port_ = 0;
    return why;
  }
  std::string where;
  for (const std::string& address : settings_.listenAddresses) {
    where += (where.empty() ? "" : ", ") + (address.find(':') != std::string::npos ? "[" + address + "]" : address);
  }
  log_.Write("http: listening on " + where + " port " + std::to_string(port_) +
             (settings_.tlsCertFile.empty() ? " (plain HTTP)" : " (TLS)") +
             (settings_.token ? ", token required" : ", no token"));
  return "";
}

std::string HttpFace::Impl::MakeServer(const std::string& address) {
  ServingRules rules;
  rules.headBytes = kHeadBytes;
  rules.bodyBytes = settings_.maxBodyBytes + kChunkingBytes;
  // Each event stream holds a worker for its whole life, so maxEventClients is added to the
  // ordinary workers. With the defaults that is 8 + 32 = 40 per address, and never fewer than 1.
  rules.loop.workers = std::max(1, settings_.workerThreads) + std::max(0, settings_.maxEventClients);
  rules.loop.waiting = settings_.waitingConnections;
  rules.loop.backlog = settings_.listenBacklog;
  std::unique_ptr<BoundedListener> server;
  if (settings_.tlsCertFile.empty()) {
    server = MakePlainListener(rules);
  } else {
    server = MakeTlsListener(settings_.tlsCertFile, settings_.tlsKeyFile, rules);
    // A null listener means the certificate or the key could not be loaded.
    if (!server) {
      return "cannot load the TLS certificate " + settings_.tlsCertFile + " or its key " + settings_.tlsKeyFile +
             ": check that both are PEM files, that they belong together and that the service may read them";
    }
  }
  httplib::Server& http = server->Http();
  Configure(http);
  // errno is cleared so that a stale value is not reported. If a bind fails without setting errno,
  // EADDRNOTAVAIL (any port) or EADDRINUSE is reported instead.
  errno = 0;
  if (port_ == 0) {
    const int chosen = http.bind_to_any_port(address);
    if (chosen > 0) port_ = chosen;
    if (chosen <= 0) errno = errno ? errno : EADDRNOTAVAIL;
    if (chosen <= 0) return "cannot listen on " + address + " (any port): " + std::strerror(errno);
  } else if (!http.bind_to_port(address, port_)) {
    const int error = errno ? errno : EADDRINUSE;
    return "cannot listen on " + address + " port " + std::to_string(port_) + ": " + std::strerror(error) +
           " (is the address this machine's, and is the port free? --listen, --port)";
  }
  servers_.push_back(std::move(server));
  return "";
}

void HttpFace::Impl::Configure(httplib::Server& server) {
  server.set_payload_max_length(settings_.maxBodyBytes);
  server.set_read_timeout(settings_.readTimeoutSeconds, 0);
  server.set_write_timeout(settings_.writeTimeoutSeconds, 0);
  server.set_keep_alive_timeout(kKeepAliveSeconds);
  // A kept-alive connection serves at most 100 requests before it is closed.
  server.set_keep_alive_max_count(100);
  server.set_tcp_nodelay(true);
  // SO_REUSEADDR only: the library's default adds SO_REUSEPORT, which would
  // let a second service bind our port and take half of our connections.
  server.set_socket_options([](socket_t sock) {
    const int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  server.set_default_headers({{"X-Content-Type-Options", "nosniff"},
                              {"Cache-Control", "no-store"},
                              {"Referrer-Policy", "no-referrer"},
                              {"X-Frame-Options", "DENY"}});
  // When Gate returns Unhandled, the library reads the body and calls the matching handler, and
  // every handler below is Dispatch.
  server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) { return Gate(req, res); });
  const auto dispatch = [this](const httplib::Request& req, httplib::Response& res) { Dispatch(req, res); };
  // Each path is accepted here; which paths exist is decided by FindRoute in Gate.
  server.Get(".*", dispatch);
  server.Post(".*", dispatch);
  server.Put(".*", dispatch);
  server.Delete(".*", dispatch);
  server.Patch(".*", dispatch);
  server.Options(".*", dispatch);
  server.set_error_handler(httplib::Server::HandlerWithResponse([this](const httplib::Request& req,
                                                                        httplib::Response& res) {
    // An answer that Gate or a handler already wrote is left as is. Only an empty answer the
    // library made itself is filled in here.
    if (!res.body.empty() || res.content_provider_) return HandlerResponse::Unhandled;
    // An answer the library made by itself: the head or the body could not
    // be read as one request, so nothing after it on the connection is.
    RequestNotes& notes = ThisThreadsRequest();
    notes.endConnection = true;
    res.set_header("Connection", "close");
    // The status the library chose, such as one for an oversized body, is turned into a problem;
    // maxBodyBytes is passed for its detail.
    const Problem problem = StatusProblem(res.status, settings_.maxBodyBytes);
    const std::string& detail = problem.detail;
    Answer(res, problem);
    // An empty remote address is taken as a head that was never parsed, and that is logged for any
    // method. Otherwise only unsafe methods are logged.
    if (req.remote_addr.empty()) {
      log_.Write("http " + notes.peer + ": " + std::to_string(res.status) + " refused: the request's head is not "
                 "understood (request line, method or header line); the connection is closed");
    } else if (IsUnsafeMethod(req.method)) {
      LogAction(log_, req, std::to_string(res.status) + " refused: " + detail);
    }
    return HandlerResponse::Handled;
  }));
  // Any exception from a handler becomes a generic 500 and one log line; the exception itself is
  // not looked at.
  server.set_exception_handler([this](const httplib::Request& req, httplib::Response& res, std::exception_ptr) {
    Answer(res, MakeProblem(500, "internal", "Internal error", "The service failed on this request; see its log."));
    LogAction(log_, req, "500 internal error");
  });
}

HandlerResponse HttpFace::Impl::Refuse(const httplib::Request& req, httplib::Response& res, const Problem& problem,
                                       bool log) {
  Answer(res, problem);
  // The body was not read: were the connection kept, what the peer sent as
  // its body would be read as the next request (one that a page elsewhere
  // wrote, without its Origin). The library ends a connection whose answer
  // it could not finish, so the answer is written by a provider that says
  // so once it has written all of it.
  if (HasBody(req)) {
    ThisThreadsRequest().endConnection = true;
    // The body moves into a shared string that the provider lambda owns, so it outlives this call.
    auto text = std::make_shared<std::string>(std::move(res.body));
    res.body.clear();
    res.set_header("Connection", "close");
    res.set_content_provider(text->size(), kProblemContentType,
                             [text](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                               sink.write(text->data() + offset, length);
                               return false;
                             });
  }
  // Logging is left to the caller, so refusals of safe requests and unknown paths can be kept out
  // of the log.
  if (log) LogAction(log_, req, std::to_string(problem.status) + " refused: " + problem.detail);
  return HandlerResponse::Handled;
}

HandlerResponse HttpFace::Impl::Gate(const httplib::Request& req, httplib::Response& res) {
  if (const std::optional<std::string> problem =
          FramingProblem(req.method, HeaderList(req.headers.begin(), req.headers.end()))) {
    // With framing in doubt, where the next request begins is unknown, so the connection ends even
    // without a body.
    ThisThreadsRequest().endConnection = true;
    res.set_header("Connection", "close");
    return Refuse(req, res, MakeProblem(400, "framing", "Ambiguous framing", *problem), true);
  }
  const std::string host = req.get_header_value("Host");
  if (host.empty()) {
    return Refuse(req, res, MakeProblem(400, "no-host", "No Host header", "Send the Host header (HTTP/1.1)."), false);
  }
  // The port is not part of this check; the Host value is compared with the own names or the local
  // address.
  if (!hosts_.Allows(host, req.local_addr)) {
    return Refuse(req, res,
                  MakeProblem(421, "foreign-host", "Not a name of this service",
                              "The Host header \"" + host + "\" is not a name of this service. Use its address, "
                              "localhost or a name given to it with --host-name."),
                  true);
  }
  if (IsUnsafeMethod(req.method)) {
    const std::string origin = req.get_header_value("Origin");
    // An Origin of "null" or one with a non-http(s) scheme yields no authority and so counts as
    // foreign.
    const std::optional<std::string> authority = origin.empty() ? std::nullopt : AuthorityOfOrigin(origin);
    const std::string site = req.get_header_value("Sec-Fetch-Site");
    const bool foreignOrigin = !origin.empty() && (!authority || !EqualsIgnoringAsciiCase(*authority, host));
    if (foreignOrigin || site == "cross-site" || site == "same-site") {
      return Refuse(req, res,
                    MakeProblem(403, "cross-origin", "Cross-origin request",
                                "A page from another origin (" + (origin.empty() ? site : origin) +
                                    ") may not act on this service."),
                    true);
    }
  }
  const std::string encoding = req.get_header_value("Content-Encoding");
  if (!encoding.empty() && encoding != "identity") {
    return Refuse(req, res,
                  MakeProblem(415, "content-encoding", "Compressed bodies are not taken",
                              "Send the body without Content-Encoding (" + encoding + " is not taken)."),
                  IsUnsafeMethod(req.method));
  }
  const std::optional<RequestTarget> target = ParseRequestTarget(req.target);
  if (!target) {
    return Refuse(req, res,
                  MakeProblem(400, "bad-target", "Malformed path",
                              "The path holds a malformed %-escape or a name that is not UTF-8; encode a box's "
                              "name as UTF-8 and percent-encode it."),
                  false);
  }
  const std::optional<Route> route = FindRoute(*target);
  // Access to an unknown path depends on NeedsTokenEvenIfUnknown. Such a path can get 401 without
  // a token before its 404, and Authorized is then given no route.
  const bool open = route ? route->access == Access::kOpen : !NeedsTokenEvenIfUnknown(*target);
  // Authorization comes before the 404 and 405 checks. Authorized has already written the refusal
  // when it returns false.
  if (!open && !Authorized(req, route ? &*route : nullptr, res)) return HandlerResponse::Handled;
  if (!route) {
    return Refuse(req, res, MakeProblem(404, "not-found", "Not found", StatusReason(404)), false);
  }
  if (!route->Takes(req.method)) {
    // A 405 answer carries the Allow header that lists the methods the route takes.
    res.set_header("Allow", route->AllowHeader());
    return Refuse(req, res,
                  MakeProblem(405, "method-not-allowed", "Method not allowed",
                              req.method + " is not taken here; this resource takes " + route->AllowHeader() + "."),
                  IsUnsafeMethod(req.method));
  }
  // The route is kept in this thread's notes for Dispatch, which reads it back from the same
  // place.
  ThisThreadsRequest().routed = RoutedRequest{*target, *route};
  // A request with neither Content-Length nor Transfer-Encoding has no body,
  // but the library would wait for one until its read timeout and then
  // answer 400; `curl -X POST` sends such requests. It is answered here,
  // before the library reads.
  if (IsUnsafeMethod(req.method) && !req.has_header("Content-Length") && !req.has_header("Transfer-Encoding")) {
    // Dispatch runs here and Handled is returned, so the library never starts reading a body.
    Dispatch(req, res);
    return HandlerResponse::Handled;
  }
  return HandlerResponse::Unhandled;
}

bool HttpFace::Impl::Authorized(const httplib::Request& req, const Route* route, httplib::Response& res) {
  // Without a configured token every request is authorized.
  if (!settings_.token) return true;
  const std::string& peer = req.remote_addr;
  const Credential credential = ReadAuthorization(req.get_header_value("Authorization"));
  // The page's session cookie stands in for the token only on routes that allow it, and only when
  // no Authorization header is sent. A wrong token is not rescued by a valid cookie.
  if (credential.kind == Credential::Kind::kNone && route && route->access == Access::kTokenOrStreamCookie &&
      sessions_.IsLive(CookieValue(req.get_header_value("Cookie"), kSessionCookie))) {
    return true;
  }
  res.set_header("WWW-Authenticate", "Bearer realm=\"kelvousbd\"");
  // A missing credential is refused without consulting the throttle or the tally.
  if (credential.kind == Credential::Kind::kNone) {
    Refuse(req, res,
           MakeProblem(401, "unauthorized", "Token required",
                       "Send the service's token as \"Authorization: Bearer TOKEN\" (or as the Basic password, "
                       "curl -u :TOKEN)."),
           IsUnsafeMethod(req.method));
    return false;
  }
  // The throttle is asked before the token is compared, so while it refuses, even the right token
  // gets 429.
  if (!throttle_.Admits()) {
    res.set_header("Retry-After", "1");
    Refuse(req, res,
           MakeProblem(429, "auth-delay", "Too many failed attempts",
                       "Too many wrong tokens are being answered; try again in a second."),
           false);
    NoteFailure(req, 429);
    return false;
  }
  // Only a credential of kind kToken is compared; any other kind counts as wrong.
  if (credential.kind == Credential::Kind::kToken && SecretsEqual(credential.secret, *settings_.token)) return true;
  // The wrong answer is held back for a time per peer, and the milliseconds waited are put into
  // the message.
  const std::uint64_t waited = throttle_.HoldWrongAnswer(peer);
  Refuse(req, res,
         MakeProblem(401, "unauthorized", "Wrong token",
                     "The token is wrong or malformed. This answer was held back " + std::to_string(waited) +
                         " ms; each wrong one from this address is held longer."),
         false);
  NoteFailure(req, 401);
  return false;
}

// One line for a peer's first failure in a while; the rest are counted and
// summed up later.
void HttpFace::Impl::NoteFailure(const httplib::Request& req, int status) {
  std::vector<std::string> summaries;
  // Count may also hand back the summary of an interval that just ended. Those lines are written
  // before this failure's own line.
  const bool inFull = tally_.Count(req.remote_addr, summaries);
  for (const std::string& line : summaries) log_.Write(line);
  if (inFull) {
    LogAction(log_, req, std::to_string(status) + " refused: " + (status == 429 ? "too many wrong tokens" : "wrong token") +
                             " (the next failures from this address are summed up)");
  }
}

void HttpFace::Impl::Dispatch(const httplib::Request& req, httplib::Response& res) {
  // The gate routed it and let it through.
  const RequestNotes& notes = ThisThreadsRequest();
  // A request that reaches Dispatch without a route stored by Gate gets a 500.
  if (!notes.routed) {
    Answer(res, MakeProblem(500, "internal", "Internal error", "The request was not routed."));
    return;
  }
  const auto& [target, route] = *notes.routed;
  handlers_.Handle(route, target, req, res);
  // Open routes get no Server-Timing. Others report the library's time and the whole time since
  // the request arrived.
  if (route.access != Access::kOpen) {
    const auto held = std::chrono::steady_clock::now() - notes.arrived;
    res.set_header(kServerTimingHeader,
                   ServerTimingValue(notes.libraryNs, static_cast<std::uint64_t>(
                                                          std::chrono::duration_cast<std::chrono::nanoseconds>(held).count())));
  }
}

void HttpFace::Impl::Stop() {
  std::lock_guard lock(lifecycle_);
  // The throttle and the hub are stopped before the listeners, and the throttle is resumed only
  // after every listener has stopped.
  throttle_.Stop();
  hub_.Stop();
  for (auto& server : servers_) server->StopServing();
  servers_.clear();
  throttle_.Resume();  // no answer is held any more: every worker has ended
  // Failures counted in the unfinished interval are summarised into the log here.
  for (const std::string& line : tally_.Flush()) log_.Write(line);
}

HttpFace::HttpFace(service::BoxControl& boxes, HttpSettings settings, service::ActionLog& log, Clock& clock)
    : impl_(std::make_unique<Impl>(boxes, std::move(settings), log, clock)) {}

HttpFace::~HttpFace() = default;

service::StartResult HttpFace::Start() {
  std::string why = impl_->Start();
  // A non-empty reason from Impl::Start means the start failed.
  if (!why.empty()) return service::StartFailure{"cannot serve HTTP", std::move(why)};
  return service::Started{};
}

int HttpFace::Port() const { return impl_->Port(); }

void HttpFace::Stop() { impl_->Stop(); }

}  // namespace kelvo::web

#pragma once
// What each resource does once the gate (Host, token, method) let a request
// through: the actions on the boxes, their answers in JSON or labgrid's
// plain text, the event stream and the page's session. Internal to the face.
#include <httplib.h>

#include <string>

#include "service/action_log.h"
#include "service/box_control.h"
#include "web/event_hub.h"
#include "web/http_settings.h"
#include "web/problem.h"
#include "web/routes.h"
#include "web/stream_sessions.h"

namespace kelvo::web {

inline constexpr const char* kSessionCookie = "kelvousbd_session";

// Writes `problem` as the response.
void Answer(httplib::Response& res, const Problem& problem);

// One line per remote action: "<peer> <method> <target>: <result>".
void LogAction(service::ActionLog& log, const httplib::Request& req, const std::string& result);

class ApiHandlers {
 public:
  ApiHandlers(service::BoxControl& boxes, service::ActionLog& log, EventHub& hub, StreamSessions& sessions,
              const HttpSettings& settings);
  // Answers `req` for `route` (which takes the request's method).
  void Handle(const Route& route, const RequestTarget& target, const httplib::Request& req, httplib::Response& res);

 private:
  void Asset(const Route& route, httplib::Response& res);
  void Health(httplib::Response& res);
  void Boxes(const httplib::Request& req, httplib::Response& res);
  void Box(const Route& route, const RequestTarget& target, const httplib::Request& req, httplib::Response& res);
  void GetState(const Route& route, const RequestTarget& target, const httplib::Request& req, httplib::Response& res);
  void PutState(const Route& route, const RequestTarget& target, const httplib::Request& req, httplib::Response& res);
  void Reset(const Route& route, const RequestTarget& target, const httplib::Request& req, httplib::Response& res);
  void Alias(const Route& route, const RequestTarget& target, const httplib::Request& req, httplib::Response& res);
  void All(SwitchDirection direction, const httplib::Request& req, httplib::Response& res);
  void Events(const httplib::Request& req, httplib::Response& res);
  void Session(const httplib::Request& req, httplib::Response& res);

  service::BoxControl& boxes_;
  service::ActionLog& log_;
  EventHub& hub_;
  StreamSessions& sessions_;
  const HttpSettings& settings_;
};

}  // namespace kelvo::web

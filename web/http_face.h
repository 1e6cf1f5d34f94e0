#pragma once
// The service over HTTP: the API under /api/v1, the event stream, the page
// at /, on every listen address, with the token, the Host check, TLS and
// the limits of HttpSettings. Every remote action is one line in the log.
#include <memory>
#include <string>

#include "base/clock.h"
#include "service/action_log.h"
#include "service/box_control.h"
#include "service/face.h"
#include "web/http_settings.h"

namespace kelvo::web {

class HttpFace final : public service::Face {
 public:
  // `boxes`, `log` and `clock` must outlive the face. The clock times the
  // delays after failed authentication, the event streams' keep-alives and
  // the page's sessions.
  HttpFace(service::BoxControl& boxes, HttpSettings settings, service::ActionLog& log, Clock& clock);
  ~HttpFace() override;  // stops
  HttpFace(const HttpFace&) = delete;
  HttpFace& operator=(const HttpFace&) = delete;

  // Binds every listen address and starts serving; on failure the reason
  // names the address or file, and nothing is left listening.
  service::StartResult Start() override;
  // The bound port (settings.port, or the one the system chose for 0); 0
  // before a successful Start.
  int Port() const;
  // Ends the event streams, then the server threads; safe to call twice.
  void Stop() override;

  class Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace kelvo::web

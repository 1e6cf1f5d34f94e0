#pragma once
// Which resource a request target names, which methods it takes, and who
// may reach it. The page's files and /healthz are open to everyone (the
// files hold no data; the page asks for the token itself); the event
// stream also takes the page's session cookie; everything else needs the
// token when one is set.
#include <optional>
#include <string>
#include <vector>

#include "web/request_target.h"

namespace kelvo::web {

enum class Endpoint {
  kAsset,    // a built-in file (the page, its script and style, the API description)
  kHealth,   // /healthz
  kBoxes,    // /api/v1/boxes
  kBox,      // /api/v1/boxes/{name}
  kState,    // /api/v1/boxes/{name}/state
  kReset,    // /api/v1/boxes/{name}/reset
  kAlias,    // /api/v1/boxes/{name}/alias
  kAllOn,    // /api/v1/all/on
  kAllOff,   // /api/v1/all/off
  kEvents,   // /api/v1/events
  kSession,  // /api/v1/session
};

enum class Access { kOpen, kTokenOrStreamCookie, kToken };

struct Route {
  Endpoint endpoint = Endpoint::kAsset;
  std::string name;                  // the box's name for the box endpoints (UTF-8)
  std::string assetPath;             // for kAsset: the path it is served at
  std::vector<std::string> methods;  // in the order Allow lists them; GET implies HEAD
  Access access = Access::kToken;
  // Whether `method` is one of `methods` (HEAD counts as GET, but for the event stream).
  bool Takes(const std::string& method) const;
  // The Allow header's value.
  std::string AllowHeader() const;
};

// The route of a decoded target; nullopt when nothing lives there.
std::optional<Route> FindRoute(const RequestTarget& target);

// Whether a target outside every route is still the token's business (under
// /api/), so that an unauthenticated peer learns nothing of what exists there.
bool NeedsTokenEvenIfUnknown(const RequestTarget& target);

}  // namespace kelvo::web

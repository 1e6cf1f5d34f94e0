/*
 * Maps decoded path segments onto Route values naming an endpoint, its methods and its access
 * rule. FindRoute tries /healthz first, then the embedded assets by their joined path, and only
 * then the /api/v1 tree through ApiRoute and BoxRoute. A nullopt result means nothing lives at the
 * target. Route::Takes and AllowHeader both treat HEAD as implied by GET, except on the event
 * stream.
 */
#include "web/routes.h"

#include <algorithm>

#include "web/embedded_assets.h"

namespace kelvo::web {
namespace {

Route Make(Endpoint endpoint, std::vector<std::string> methods, Access access = Access::kToken) {
  Route route;
  route.endpoint = endpoint;
  route.methods = std::move(methods);
  route.access = access;
  return route;
}

// Example: {"api","v1"} gives "/api/v1", and no segments gives "/".
std::string JoinedPath(const std::vector<std::string>& segments) {
  std::string path;
  for (const std::string& segment : segments) path += "/" + segment;
  return path.empty() ? "/" : path;
}

std::optional<Route> BoxRoute(const std::vector<std::string>& s) {
  // s[3] is the box's name; an empty one, as in "/api/v1/boxes/", names no route.
  if (s.size() < 4 || s[3].empty()) return std::nullopt;
  std::optional<Route> route;
  if (s.size() == 4) route = Make(Endpoint::kBox, {"GET"});
  if (s.size() == 5 && s[4] == "state") route = Make(Endpoint::kState, {"GET", "PUT"});
  if (s.size() == 5 && s[4] == "reset") route = Make(Endpoint::kReset, {"POST"});
  if (s.size() == 5 && s[4] == "alias") route = Make(Endpoint::kAlias, {"PUT"});
  // The name is set only when a shape matched, so "/api/v1/boxes/x/other" returns nullopt.
  if (route) route->name = s[3];
  return route;
}

std::optional<Route> ApiRoute(const std::vector<std::string>& s) {
  if (s.size() == 3 && s[2] == "boxes") return Make(Endpoint::kBoxes, {"GET"});
  // Exactly three segments returned above, so BoxRoute sees four or more.
  if (s.size() >= 3 && s[2] == "boxes") return BoxRoute(s);
  if (s.size() == 4 && s[2] == "all" && s[3] == "on") return Make(Endpoint::kAllOn, {"POST"});
  if (s.size() == 4 && s[2] == "all" && s[3] == "off") return Make(Endpoint::kAllOff, {"POST"});
  if (s.size() == 3 && s[2] == "events") return Make(Endpoint::kEvents, {"GET"}, Access::kTokenOrStreamCookie);
  if (s.size() == 3 && s[2] == "session") return Make(Endpoint::kSession, {"POST", "DELETE"});
  return std::nullopt;
}

}  // namespace

bool Route::Takes(const std::string& method) const {
  // HEAD is GET without its body, except for a stream, which has no end.
  if (method == "HEAD" && endpoint == Endpoint::kEvents) return false;
  // HEAD is checked as GET, so a route taking only POST refuses HEAD.
  const std::string& asked = method == "HEAD" ? std::string("GET") : method;
  return std::find(methods.begin(), methods.end(), asked) != methods.end();
}

std::string Route::AllowHeader() const {
  std::string allow;
  for (const std::string& method : methods) {
    if (!allow.empty()) allow += ", ";
    allow += method;
    // Example: kState's {"GET","PUT"} gives "GET, HEAD, PUT"; kEvents gives "GET" alone.
    if (method == "GET" && endpoint != Endpoint::kEvents) allow += ", HEAD";
  }
  return allow;
}

std::optional<Route> FindRoute(const RequestTarget& target) {
  const std::vector<std::string>& s = target.segments;
  if (s.size() == 1 && s[0] == "healthz") return Make(Endpoint::kHealth, {"GET"}, Access::kOpen);
  const std::string path = JoinedPath(s);
  if (const EmbeddedAsset* asset = FindEmbeddedAsset(path)) {
    // An asset served under /api/ still needs the token; every other asset is open.
    Route route = Make(Endpoint::kAsset, {"GET"}, path.rfind("/api/", 0) == 0 ? Access::kToken : Access::kOpen);
    route.assetPath = std::string(asset->path);
    return route;
  }
  // Assets are looked up first, so an asset at an API path takes it over from the API routes.
  if (s.size() >= 3 && s[0] == "api" && s[1] == "v1") return ApiRoute(s);
  return std::nullopt;
}

bool NeedsTokenEvenIfUnknown(const RequestTarget& target) {
  // Even "/api" alone or "/api/v2/x" stays behind the token.
  return !target.segments.empty() && target.segments[0] == "api";
}

}  // namespace kelvo::web

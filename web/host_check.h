#pragma once
// Which names a request may call us by (the Host header, and a browser's
// Origin), so that a page on another site cannot reach us through a DNS name
// that it points at our address (DNS rebinding).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo::web {

// The host of an authority ("[::1]:4380" -> "::1", "Box.Example.:80" ->
// "box.example"), lower-cased and without a trailing dot. nullopt when
// malformed (an empty host, an unclosed bracket, a port that is not digits).
std::optional<std::string> HostOfAuthority(std::string_view authority);

// The authority of an origin ("http://[::1]:4380" -> "[::1]:4380"); nullopt
// for "null" or one that is not http(s).
std::optional<std::string> AuthorityOfOrigin(std::string_view origin);

class HostAllowList {
 public:
  // `names`: listen addresses, host names; compared as HostOfAuthority leaves
  // them. The wildcard addresses 0.0.0.0 and :: are left out.
  explicit HostAllowList(const std::vector<std::string>& names);
  // Whether the Host header value names us: one of the names, or the address
  // the connection came in on (`localAddress`, as the socket reports it).
  bool Allows(std::string_view hostHeader, std::string_view localAddress) const;

 private:
  std::vector<std::string> names_;
};

}  // namespace kelvo::web

/*
 * Turns Host header and Origin values into one comparable host form and checks them against a
 * fixed list of names. HostOfAuthority splits off the port, using the brackets of an IPv6 literal
 * or else the last colon. It checks the host's characters, lower-cases the host and strips an
 * IPv4-mapped prefix. HostAllowList runs its configured names through the same function, so both
 * sides compare in one form. It also accepts the connection's local address after the same
 * lower-casing and unmapping.
 */
#include "web/host_check.h"

#include <algorithm>

#include "text/ascii.h"

namespace kelvo::web {
namespace {

bool IsHostCharacter(char c) { return IsAsciiLetterOrDigit(c) || c == '-' || c == '.' || c == '_'; }

// An IPv4 address that a dual-stack socket reports as "::ffff:a.b.c.d".
std::string WithoutMappedPrefix(std::string address) {
  constexpr std::string_view kMapped = "::ffff:";
  if (address.rfind(kMapped, 0) == 0 && address.find('.') != std::string::npos) {
    address.erase(0, kMapped.size());
  }
  return address;
}

}  // namespace

std::optional<std::string> HostOfAuthority(std::string_view authority) {
  std::string_view host = authority;
  std::string_view port;
  if (!authority.empty() && authority.front() == '[') {
    const std::size_t close = authority.find(']');
    // close == 1 is "[]", an empty host.
    if (close == std::string_view::npos || close == 1) return std::nullopt;
    host = authority.substr(1, close - 1);
    const std::string_view rest = authority.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return std::nullopt;
      port = rest.substr(1);
    }
    const bool addressCharacters = std::all_of(host.begin(), host.end(), [](char c) {
      return IsAsciiHexDigit(c) || c == ':' || c == '.';
    });
    if (!addressCharacters) return std::nullopt;
  } else {
    // Without brackets the last colon splits off the port. For "::1" this leaves host ":" and port
    // "1", and ':' is not a host character, so a bare IPv6 address is refused.
    const std::size_t colon = authority.rfind(':');
    if (colon != std::string_view::npos) {
      host = authority.substr(0, colon);
      port = authority.substr(colon + 1);
    }
    if (!std::all_of(host.begin(), host.end(), IsHostCharacter)) return std::nullopt;
    // "Box.Example." and "box.example" compare equal after this step. A lone "." becomes empty and
    // is refused below.
    if (!host.empty() && host.back() == '.') host.remove_suffix(1);
  }
  // The port is checked only for digits and at most five of them, not for its range, so "99999"
  // passes.
  if (host.empty() || !OnlyAsciiDigits(port) || port.size() > 5) return std::nullopt;
  return WithoutMappedPrefix(LowerAscii(host));
}

std::optional<std::string> AuthorityOfOrigin(std::string_view origin) {
  for (std::string_view scheme : {std::string_view("http://"), std::string_view("https://")}) {
    // The scheme is compared case-insensitively, and something must follow it. "null", bare
    // schemes and other schemes fall through to nullopt.
    if (origin.size() > scheme.size() && EqualsIgnoringAsciiCase(origin.substr(0, scheme.size()), scheme)) {
      const std::string_view authority = origin.substr(scheme.size());
      // An origin carries no path, so any slash makes it malformed.
      if (authority.find('/') != std::string_view::npos) return std::nullopt;
      return std::string(authority);
    }
  }
  return std::nullopt;
}

HostAllowList::HostAllowList(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    // A wildcard address names no host: a browser asked for "0.0.0.0"
    // reaches this machine's services from any page. The address a
    // connection came in on is accepted anyway.
    if (name == "0.0.0.0" || name == "::") continue;
    // A name with a colon and no bracket is a bare IPv6 address. It is bracketed so that the
    // last-colon port split does not take its final group.
    const bool bareAddress = name.find(':') != std::string::npos && name.front() != '[';
    std::optional<std::string> host = HostOfAuthority(bareAddress ? "[" + name + "]" : name);
    if (host) names_.push_back(*host);
  }
}

bool HostAllowList::Allows(std::string_view hostHeader, std::string_view localAddress) const {
  const std::optional<std::string> host = HostOfAuthority(hostHeader);
  if (!host) return false;
  if (std::find(names_.begin(), names_.end(), *host) != names_.end()) return true;
  return !localAddress.empty() && WithoutMappedPrefix(LowerAscii(localAddress)) == *host;
}

}  // namespace kelvo::web

#pragma once
// The token a request carries in its Authorization header: Bearer's token or
// Basic's password (the user name is ignored, so that `curl -u :TOKEN` and
// URLs with credentials work), and the constant-time comparison with ours.
#include <string>
#include <string_view>

namespace kelvo::web {

struct Credential {
  enum class Kind {
    kNone,       // no header, or an empty one
    kToken,      // `secret` is the token given
    kMalformed,  // a scheme we do not take, or Basic that is not base64 "user:password"
  };
  Kind kind = Kind::kNone;
  std::string secret;
};

// What the header value offers; schemes are case-insensitive.
Credential ReadAuthorization(std::string_view header);

// Whether `given` equals `expected`, in a time that depends on neither (both
// are hashed first, so the length does not leak either).
bool SecretsEqual(std::string_view given, std::string_view expected);

}  // namespace kelvo::web

// The request headers the HTTP face reads itself: Authorization (Bearer,
// and Basic checked against OpenSSL's own encoder), Host, Origin, Accept,
// Content-Type and the page's cookie. None of them may crash, and what they
// give back keeps its promises.
#include <openssl/evp.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "web/authorization.h"
#include "web/host_check.h"
#include "web/media_types.h"
#include "web/stream_sessions.h"

namespace {

using kelvo::fuzz::Require;
using kelvo::web::Credential;

// The buffer holds 4 characters per started 3-byte group plus the NUL that EVP_EncodeBlock writes;
// e.g. 5 bytes give 4*((5+2)/3)+1 = 9. The returned length leaves the NUL out.
std::string Base64(const std::string& bytes) {
  std::vector<unsigned char> out(4 * ((bytes.size() + 2) / 3) + 1);
  const int length = EVP_EncodeBlock(out.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                                     static_cast<int>(bytes.size()));
  return std::string(reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(length));
}

// Only ASCII capitals count as upper case, so non-ASCII bytes pass.
bool IsLower(const std::string& text) {
  for (char c : text) {
    if (c >= 'A' && c <= 'Z') return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  // The whole input is read as an Authorization value; whatever scheme it names, only a token may
  // carry a secret.
  const Credential credential = kelvo::web::ReadAuthorization(text);
  Require(credential.kind == Credential::Kind::kToken || credential.secret.empty(), "only a token carries a secret");

  // Any user:password pair, encoded by OpenSSL, gives back the password.
  const std::size_t colon = text.find(':');
  // With a colon present, the text is a user:password pair, and the password is everything after
  // the first colon, so "a:b:c" must give "b:c".
  if (colon != std::string::npos) {
    const Credential basic = kelvo::web::ReadAuthorization("Basic " + Base64(text));
    Require(basic.kind == Credential::Kind::kToken && basic.secret == text.substr(colon + 1),
            "Basic gives the password after the first colon");
  }
  // Comparing a text with itself and with one byte appended covers both the equal and the unequal
  // case at every length, the empty text included.
  Require(kelvo::web::SecretsEqual(text, text), "a secret equals itself");
  Require(!kelvo::web::SecretsEqual(text, text + "x"), "a longer secret differs");

  if (const std::optional<std::string> host = kelvo::web::HostOfAuthority(text)) {
    Require(!host->empty() && IsLower(*host), "a host is non-empty and lower-cased");
    Require(host->find('/') == std::string::npos && host->find(' ') == std::string::npos, "a host has no / or blank");
  }
  if (const std::optional<std::string> authority = kelvo::web::AuthorityOfOrigin(text)) {
    Require(authority->find('/') == std::string::npos, "an origin's authority has no path");
  }
  // Whenever the three loopback names let the text pass as a host, it must also parse to one of
  // those three names.
  const kelvo::web::HostAllowList allow({"127.0.0.1", "::1", "localhost"});
  if (allow.Allows(text, "")) {
    const std::optional<std::string> host = kelvo::web::HostOfAuthority(text);
    Require(host && (*host == "127.0.0.1" || *host == "::1" || *host == "localhost"), "only our names pass");
  }

  // For each of the three media types, asking for it must imply accepting it.
  for (const char* type : {"application/json", "text/plain", "text/event-stream"}) {
    if (kelvo::web::AsksFor(text, type)) Require(kelvo::web::Accepts(text, type), "what is asked for is accepted");
  }
  const std::string media = kelvo::web::MediaTypeOf(text);
  Require(IsLower(media) && media.find(';') == std::string::npos, "a media type is lower-cased, without parameters");
  // The session cookie's value must stop before any semicolon that follows it.
  const std::string cookie = kelvo::web::CookieValue(text, "kelvousbd_session");
  Require(cookie.find(';') == std::string::npos, "a cookie value ends at its semicolon");
  return 0;
}

/*
 * Reads an Authorization header into a Credential and compares secrets. A Bearer value is the
 * token as it stands. A Basic value is base64-decoded and everything after its first colon becomes
 * the token, so the user part is ignored. Any other scheme, a value with blanks, or bad base64
 * gives kMalformed, and an empty header gives the default Credential. SecretsEqual hashes both
 * sides with SHA-256 and compares the 32-byte digests with OpenSSL's constant-time memcmp, so the
 * comparison's time does not depend on where or whether the two lengths differ.
 */
#include "web/authorization.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <array>
#include <optional>
#include <vector>

#include "text/ascii.h"

namespace kelvo::web {
namespace {

// '=' is left out, since padding is counted and checked apart from the alphabet.
bool IsBase64Character(char c) { return IsAsciiLetterOrDigit(c) || c == '+' || c == '/'; }

// Standard base64 with its padding, decoded by OpenSSL; nullopt when malformed.
std::optional<std::string> DecodeBase64(std::string_view text) {
  if (text.empty() || text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  while (padding < 2 && text[text.size() - 1 - padding] == '=') ++padding;
  for (std::size_t i = 0; i < text.size() - padding; ++i) {
    if (!IsBase64Character(text[i])) return std::nullopt;
  }
  // EVP_DecodeBlock writes three bytes for every four characters, padding included, and returns -1
  // on an error. The zero bytes produced by padding are therefore cut off: "YTo=" decodes to 3
  // bytes, and 3 − 1 leaves "a:".
  std::vector<unsigned char> out(text.size() / 4 * 3);
  const int length = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                     static_cast<int>(text.size()));
  if (length < 0 || static_cast<std::size_t>(length) < padding) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(length) - padding);
}

std::array<unsigned char, SHA256_DIGEST_LENGTH> Digest(std::string_view text) {
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
  unsigned int size = 0;
  EVP_Digest(text.data(), text.size(), digest.data(), &size, EVP_sha256(), nullptr);
  return digest;
}

}  // namespace

Credential ReadAuthorization(std::string_view header) {
  header = TrimAscii(header, kSpaceAndTab);
  if (header.empty()) return {};
  // The scheme ends at the first space, and the value must then be a single word with no inner
  // space or tab.
  const std::size_t blank = header.find(' ');
  if (blank == std::string_view::npos) return {Credential::Kind::kMalformed, {}};
  const std::string_view scheme = header.substr(0, blank);
  const std::string_view value = TrimAscii(header.substr(blank + 1), kSpaceAndTab);
  if (value.empty() || value.find_first_of(" \t") != std::string_view::npos) {
    return {Credential::Kind::kMalformed, {}};
  }
  if (EqualsIgnoringAsciiCase(scheme, "Bearer")) return {Credential::Kind::kToken, std::string(value)};
  if (!EqualsIgnoringAsciiCase(scheme, "Basic")) return {Credential::Kind::kMalformed, {}};
  const std::optional<std::string> pair = DecodeBase64(value);
  // The first colon splits the pair, so colons in the secret stay: "a:b:c" gives "b:c". A pair
  // without any colon is malformed.
  const std::size_t colon = pair ? pair->find(':') : std::string::npos;
  if (colon == std::string::npos) return {Credential::Kind::kMalformed, {}};
  return {Credential::Kind::kToken, pair->substr(colon + 1)};
}

bool SecretsEqual(std::string_view given, std::string_view expected) {
  // Hashing first gives both sides the same fixed length, so CRYPTO_memcmp can compare them in
  // full without the lengths having to match.
  const auto a = Digest(given);
  const auto b = Digest(expected);
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace kelvo::web

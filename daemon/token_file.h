#pragma once
// The file that holds the token clients must send. It is a secret: a file
// that everyone on the machine may read protects nothing, and a short token
// can be guessed, so both are refused with the way to mend them.
#include <string>
#include <variant>

#include "daemon/read_error.h"

namespace kelvo::daemon {

inline constexpr std::size_t kMinTokenLength = 16;

// The token (the file's first line, without blanks around it), or why there
// is none: the file cannot be read, is not a regular file, may be read or
// written by everyone, or holds a token that is shorter than 16 characters,
// longer than 1024, or has characters outside printable ASCII.
std::variant<std::string, ReadError> ReadTokenFile(const std::string& path);

}  // namespace kelvo::daemon

#pragma once
// The broker's user and password, read from a file of their own, so that the
// password is never on a command line (where every user's ps shows it).
#include <string>

namespace kelvo::mqtt {

struct Credentials {
  std::string user;
  std::string password;
};

// The user on the first line, the password on the second (line ends and a
// carriage return before them dropped). Returns "" and fills `credentials`,
// or the reason the file cannot be used: it cannot be read, it is readable
// by every user (a password there is no secret), or the user line is empty.
std::string ReadCredentialsFile(const std::string& path, Credentials& credentials);

}  // namespace kelvo::mqtt

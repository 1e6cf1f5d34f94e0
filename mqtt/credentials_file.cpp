/*
 * Reads the broker's user and password from the first two lines of a file, refusing a file that
 * other users can read.
 */
#include "mqtt/credentials_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace kelvo::mqtt {
namespace {

void DropLineEnd(std::string& line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
}

}  // namespace

std::string ReadCredentialsFile(const std::string& path, Credentials& credentials) {
  struct stat status{};
  if (::stat(path.c_str(), &status) != 0) {
    return "cannot read the MQTT credentials file " + path + ": " + std::strerror(errno);
  }
  // Only the world-read bit is checked, so a file readable by its group is still accepted.
  if ((status.st_mode & S_IROTH) != 0) {
    return "the MQTT credentials file " + path +
           " is readable by every user; make it private (chmod o-rwx " + path + ")";
  }
  std::ifstream file(path);
  if (!file) return "cannot read the MQTT credentials file " + path + ": " + std::strerror(errno);
  Credentials read;
  // A missing line leaves its field empty; an empty password is accepted.
  std::getline(file, read.user);
  std::getline(file, read.password);
  DropLineEnd(read.user);
  DropLineEnd(read.password);
  if (read.user.empty()) {
    return "the MQTT credentials file " + path + " has no user: put the user on the first line and the "
           "password on the second";
  }
  // `credentials` is assigned only on success and stays untouched on every error.
  credentials = std::move(read);
  return {};
}

}  // namespace kelvo::mqtt

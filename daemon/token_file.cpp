/*
 * Reads the token from its file. The file is opened once, its type and permissions are checked
 * with fstat on that descriptor, and a single read takes at most one buffer. The trimmed first
 * line is accepted only when its length and characters pass. Every refusal is a ReadError that
 * names the file, and most of them carry the command that makes a new one.
 */
#include "daemon/token_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "text/ascii.h"

namespace kelvo::daemon {
namespace {

constexpr std::size_t kMaxTokenLength = 1024;

// Closes the descriptor on every return path; copying is deleted so that it is closed only once.
class OpenFile {
 public:
  explicit OpenFile(int fd) : fd_(fd) {}
  ~OpenFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

std::string HowToMake(const std::string& path) {
  return "make one with: od -An -tx1 -N32 /dev/urandom | tr -d ' \\n' > " + path + "; chmod 0640 " + path;
}

std::string FirstLineTrimmed(const std::string& text) {
  // The first line up to '\n', or the whole text when there is none, trimmed of kLineBlanks.
  return std::string(TrimAscii(std::string_view(text).substr(0, text.find('\n')), kLineBlanks));
}

bool IsPrintableAscii(const std::string& token) {
  for (const char c : token) {
    // Rejects spaces, control characters and every byte above 0x7E, whether char is signed or not.
    if (c < 0x21 || c > 0x7E) return false;
  }
  return true;
}

}  // namespace

std::variant<std::string, ReadError> ReadTokenFile(const std::string& path) {
  const std::string named = "the token file " + path;
  // The checks are made on the opened file, so that what is checked is
  // what is read.
  OpenFile file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (file.fd() < 0) {
    return ReadError{named + " cannot be read (" + std::strerror(errno) + ")"};
  }
  struct stat status {};
  if (::fstat(file.fd(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return ReadError{named + " is not a regular file; " + HowToMake(path)};
  }
  if ((status.st_mode & (S_IROTH | S_IWOTH)) != 0) {
    return ReadError{named + " may be read or written by every user of this machine; make it private: chmod o-rw " + path};
  }
  // Two bytes over the limit are enough for a first line longer than 1024 characters to show as
  // too long, instead of being cut down to fit.
  std::string text(kMaxTokenLength + 2, '\0');
  const ssize_t count = ::read(file.fd(), text.data(), text.size());
  if (count < 0) {
    return ReadError{named + " cannot be read (" + std::strerror(errno) + ")"};
  }
  text.resize(static_cast<std::size_t>(count));
  const std::string token = FirstLineTrimmed(text);
  if (token.size() < kMinTokenLength) {
    return ReadError{named + " holds " + std::to_string(token.size()) + " characters, fewer than the 16 a token needs; " +
           HowToMake(path)};
  }
  if (token.size() > kMaxTokenLength || !IsPrintableAscii(token)) {
    return ReadError{named + " must hold one line of printable ASCII (at most 1024 characters); " + HowToMake(path)};
  }
  return token;
}

}  // namespace kelvo::daemon

#include "daemon/descriptor_log.h"

#include <unistd.h>

#include <cerrno>

namespace kelvo::daemon {

std::string EscapeLogLine(std::string_view line) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string escaped;
  escaped.reserve(line.size());
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    const auto byte = static_cast<unsigned char>(c);
    const auto next = i + 1 < line.size() ? static_cast<unsigned char>(line[i + 1]) : 0u;
    if (c == '\\') {
      escaped += "\\\\";
    } else if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
      // A C1 control in UTF-8 (U+0080..U+009F): U+009B starts a terminal's
      // control sequence as ESC [ does.
      escaped += "\\u00";
      escaped += kHex[next >> 4];
      escaped += kHex[next & 0x0F];
      ++i;
    } else if (byte < 0x20 || byte == 0x7F) {
      escaped += "\\x";
      escaped += kHex[byte >> 4];
      escaped += kHex[byte & 0x0F];
    } else {
      escaped += c;
    }
  }
  return escaped;
}

void DescriptorLog::Write(std::string_view line) {
  const std::string text = EscapeLogLine(line) + "\n";
  const std::lock_guard<std::mutex> lock(mutex_);
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t count = ::write(fd_, text.data() + written, text.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return;  // a log that cannot be written must not stop the service
    written += static_cast<std::size_t>(count);
  }
}

}  // namespace kelvo::daemon

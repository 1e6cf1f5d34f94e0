/*
 * Splits configuration text into numbered key and value lines and reads the file under a size cap.
 * ParseConfigText takes one line at a time, skips blank and comment lines and returns at the first
 * line it cannot take. ReadConfigFile asks for one byte more than the cap, so a larger file is
 * caught without reading it to its end.
 */
#include "daemon/config_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "text/ascii.h"

namespace kelvo::daemon {
namespace {

constexpr std::size_t kMaxConfigBytes = 64 * 1024;

bool IsKeyCharacter(char c) { return (c >= 'a' && c <= 'z') || IsAsciiDigit(c) || c == '-'; }

bool IsValidKey(std::string_view key) {
  // "9x" and "-x" are refused: the first character must be a lower-case letter.
  if (key.empty() || key.front() < 'a' || key.front() > 'z') return false;
  for (const char c : key) {
    if (!IsKeyCharacter(c)) return false;
  }
  return true;
}

// A control character other than a tab cannot be part of any setting; it
// is a sign of a file that is not text.
bool HasControlCharacter(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // A tab and a carriage return pass; DEL (0x7F) counts as a control character.
    if ((byte < 0x20 && c != '\t' && c != '\r') || byte == 0x7F) return true;
  }
  return false;
}

}  // namespace

std::variant<std::vector<ConfigLine>, ConfigFileError> ParseConfigText(std::string_view text) {
  std::vector<ConfigLine> lines;
  int number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view raw = text.substr(0, end);
    // Without a further '\n' the rest is the line and the text empties, ending the loop, so a
    // final '\n' adds no empty line.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Counted before the skips, so the numbers match the file's lines.
    ++number;
    const std::string_view line = TrimAscii(raw, kLineBlanks);
    if (line.empty() || line.front() == '#') continue;
    if (HasControlCharacter(line)) {
      return ConfigFileError{number, "holds a control character; the file must be plain text"};
    }
    // Only the first '=' splits: "a = b=c" gives the value "b=c".
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      return ConfigFileError{number, "is not of the form \"key = value\" (a comment starts with #)"};
    }
    const std::string_view key = TrimAscii(line.substr(0, equals), kLineBlanks);
    if (!IsValidKey(key)) {
      return ConfigFileError{number, "\"" + std::string(key) +
                                         "\" is not a setting's name: use the option's name "
                                         "without \"--\", such as \"listen = ::1\""};
    }
    lines.push_back({number, std::string(key), std::string(TrimAscii(line.substr(equals + 1), kLineBlanks))});
  }
  return lines;
}

std::variant<std::string, ReadError> ReadConfigFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    return ReadError{std::string("cannot be read (") + std::strerror(errno) + ")"};
  }
  std::string text;
  text.resize(kMaxConfigBytes + 1);
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A short read sets eof and fail, which is expected here; only bad() is an error.
  if (file.bad()) {
    return ReadError{std::string("cannot be read (") + std::strerror(errno) + ")"};
  }
  text.resize(static_cast<std::size_t>(file.gcount()));
  if (text.size() > kMaxConfigBytes) {
    return ReadError{"is larger than 64 KiB, which no configuration needs"};
  }
  return text;
}

}  // namespace kelvo::daemon

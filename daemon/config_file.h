#pragma once
// The configuration file's form: `key = value` lines, `#` comment lines and
// blank lines. What a key means is the settings table's business; this only
// cuts the text into lines and reports the first one it cannot read.
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "daemon/read_error.h"

namespace kelvo::daemon {

struct ConfigLine {
  int line = 0;        // 1-based, for the messages that name it
  std::string key;     // a lower-case letter, then lower-case letters, digits and '-'
  std::string value;   // without the blanks around it; may be empty
};

struct ConfigFileError {
  int line = 0;
  std::string message;  // what is wrong with the line and how it should look
};

// The settings lines of `text` in file order, or the first line that is
// neither a setting, a comment nor blank. A `#` starts a comment only at the
// start of a line, so that a value may hold one.
std::variant<std::vector<ConfigLine>, ConfigFileError> ParseConfigText(std::string_view text);

// The whole file at `path` (at most 64 KiB), or why it cannot be read.
std::variant<std::string, ReadError> ReadConfigFile(const std::string& path);

}  // namespace kelvo::daemon

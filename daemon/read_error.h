#pragma once
// Why a file the start needs could not be used, in words that name the file
// and how to mend it.
#include <string>

namespace kelvo::daemon {

struct ReadError {
  std::string message;
};

}  // namespace kelvo::daemon

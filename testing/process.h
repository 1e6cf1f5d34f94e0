#pragma once
// Runs a program as a child process with exact argv bytes and collects its
// exit code and output.
#include <string>
#include <vector>

namespace kelvo::testing {

struct ProcessResult {
  int exitCode = -1;     // -1 when it did not exit normally (crash, signal)
  std::string output;    // stdout
  std::string errors;    // stderr
};

// `environment` entries ("NAME=value") are added to the current environment.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment = {},
                         const std::string& workingDirectory = "");

}  // namespace kelvo::testing

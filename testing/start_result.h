#pragma once
// A part's start as the tests compare it: "" for a start that worked, else
// what could not be done and why, as the program's log would say it.
#include <string>
#include <variant>

#include "service/face.h"

namespace kelvo::testing {

inline std::string FailureOf(const service::StartResult& result) {
  const auto* failure = std::get_if<service::StartFailure>(&result);
  return failure == nullptr ? std::string() : failure->what + ": " + failure->reason;
}

}  // namespace kelvo::testing

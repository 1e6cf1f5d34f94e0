#pragma once
// Errors as the API answers them: application/problem+json with a type, a
// title, the status and a detail that says how to go on; a conflict over
// several boxes lists their ids.
#include <cstddef>
#include <string>
#include <vector>

#include "service/box_control.h"

namespace kelvo::web {

struct Problem {
  int status = 500;
  std::string type;    // "urn:kelvousbd:problem:<slug>"
  std::string title;   // short, the same for every problem of its type
  std::string detail;  // this case, in English
  std::vector<service::BoxStatus> boxes;  // listed as "boxes" when not empty
};

// A problem of the face's own (bad request, not found, ...): `slug` names its type.
Problem MakeProblem(int status, const std::string& slug, const std::string& title, const std::string& detail);

// The answer for a failed action: `what` names the box or the action in
// the detail ("box \"Büro\"", "all boxes"). Failure::kNone is not a problem
// and gives status 500.
Problem ProblemOf(const service::Outcome& outcome, const std::string& what);

// The answer for a status the HTTP library answers by itself (a malformed
// request, a body over `maxBodyBytes`, ...): type "http-<status>", the
// status's title and its reason.
Problem StatusProblem(int status, std::size_t maxBodyBytes);
// What a status means for the client, as the problem's detail says it.
std::string StatusReason(int status);

// The problem's JSON text.
std::string ProblemBody(const Problem& problem);

inline constexpr const char* kProblemContentType = "application/problem+json";

}  // namespace kelvo::web

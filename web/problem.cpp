/*
 * Turns service failures and statuses the library answers into Problem values and renders them as
 * problem+json. ProblemOf maps an Outcome's failure through AnswerOf to a status, slug and title,
 * and builds the detail from the service's sentence plus an HTTP hint. It attaches the outcome's
 * boxes for the failures ListsBoxes picks. StatusProblem builds the same shape for bare statuses
 * from TitleOf and ReasonOf. Both go through MakeProblem, and ProblemBody serialises the result.
 */
#include "web/problem.h"

#include <nlohmann/json.hpp>

#include "service/box_words.h"

namespace kelvo::web {
namespace {

using service::Failure;

// How the API answers a failure, beside the sentence every face says of it:
// the status, the type's slug and title, and how to go on over HTTP.
struct FailureAnswer {
  int status;
  const char* slug;
  const char* title;
  const char* hint;  // appended to the sentence; may be empty
};

// Each named failure has its own answer; kNone, and any value the switch does not name, falls
// through to the 500 answer below.
FailureAnswer AnswerOf(Failure failure) {
  switch (failure) {
    case Failure::kNotFound:
      return {404, "box-not-found", "No such box",
              "GET /api/v1/boxes lists the boxes; add ?by=id to name a box by its id."};
    case Failure::kAmbiguous:
      return {409, "ambiguous-alias", "Several boxes carry this alias", "Or name one by its id with ?by=id."};
    case Failure::kResetting:
      return {409, "resetting", "A reset is under way", "Try again then."};
    case Failure::kGone:
      return {409, "box-gone", "The box is no longer connected",
              "Plug it in again; it is listed as connected once the service sees it."};
    case Failure::kUnreadable:
      return {502, "state-unreadable", "The box's state could not be read",
              "Check its USB connection; GET its state again."};
    case Failure::kAliasRejected:
      return {422, "alias-rejected", "The alias cannot be stored", ""};
    case Failure::kWriteFailed:
      return {502, "write-failed", "The alias could not be written",
              "Try again, and check the box's connection."};
    case Failure::kStopping:
      return {503, "stopping", "The service is stopping", "Try again once it has started again."};
    case Failure::kNone:
      break;
  }
  return {500, "internal", "Internal error", ""};
}

// Whether the problem lists the boxes the failure names.
bool ListsBoxes(Failure failure) {
  return failure == Failure::kAmbiguous || failure == Failure::kResetting || failure == Failure::kUnreadable;
}

// The title of a status the library answers by itself.
const char* TitleOf(int status) {
  switch (status) {
    case 400:
      return "Bad request";
    case 404:
      return "Not found";
    case 413:
      return "Body too large";
    case 414:
      return "Target too long";
    case 415:
      return "Unsupported media type";
    case 416:
      return "Range not satisfiable";
    default:
      return "Request failed";
  }
}

// ReasonOf knows 405 while TitleOf does not, so a 405 gets the title "Request failed" with its own
// detail.
const char* ReasonOf(int status) {
  switch (status) {
    case 400:
      return "The request is malformed.";
    case 404:
      return "Nothing lives at this path. The API is under /api/v1 (GET /api/v1/openapi.json describes it).";
    case 405:
      return "This resource does not take that method; the Allow header lists the ones it takes.";
    case 413:
      return "The request body is larger than the service takes.";
    case 414:
      return "The request target is too long.";
    case 415:
      return "The request's content type or encoding is not taken.";
    case 416:
      return "Ranges are not served.";
    default:
      return "The request failed.";
  }
}

}  // namespace

Problem MakeProblem(int status, const std::string& slug, const std::string& title, const std::string& detail) {
  // The slug becomes the end of a URN; boxes start empty and are filled only by ProblemOf.
  return Problem{status, "urn:kelvousbd:problem:" + slug, title, detail, {}};
}

Problem ProblemOf(const service::Outcome& outcome, const std::string& what) {
  const FailureAnswer answer = AnswerOf(outcome.failure);
  std::string detail = service::FailureSentence(outcome, what);
  // An empty hint adds nothing, so no trailing blank is left. For kResetting the detail is the
  // sentence followed by " Try again then.".
  if (*answer.hint != '\0') detail += std::string(" ") + answer.hint;
  Problem problem = MakeProblem(answer.status, answer.slug, answer.title, detail);
  // Only ambiguous, resetting and unreadable failures carry the outcome's boxes; others leave the
  // list empty.
  if (ListsBoxes(outcome.failure)) problem.boxes = outcome.boxes;
  return problem;
}

std::string StatusReason(int status) { return ReasonOf(status); }

Problem StatusProblem(int status, std::size_t maxBodyBytes) {
  // Only 413 uses maxBodyBytes: with 1048576 the detail is "The request body is larger than
  // 1048576 bytes.", and the type is "urn:kelvousbd:problem:http-413".
  const std::string detail = status == 413 ? "The request body is larger than " + std::to_string(maxBodyBytes) + " bytes."
                                           : StatusReason(status);
  return MakeProblem(status, "http-" + std::to_string(status), TitleOf(status), detail);
}

std::string ProblemBody(const Problem& problem) {
  nlohmann::json json = {{"type", problem.type},
                         {"title", problem.title},
                         {"status", problem.status},
                         {"detail", problem.detail}};
  // The "boxes" key is left out entirely when the list is empty.
  if (!problem.boxes.empty()) json["boxes"] = problem.boxes;
  // Compact output; the replace handler puts U+FFFD in place of invalid UTF-8 in any string
  // instead of throwing.
  return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace kelvo::web

#include "web/problem.h"

#include <nlohmann/json.hpp>

#include "web/box_json.h"

namespace kelvo::web {
namespace {

using service::Failure;

// The ids (or, without the library's identity, the indexes) of the boxes.
std::string Listed(const std::vector<service::BoxStatus>& boxes) {
  std::string text;
  for (const service::BoxStatus& box : boxes) {
    if (!text.empty()) text += ", ";
    text += box.id.empty() ? "index " + std::to_string(box.index) : box.id;
  }
  return text;
}

}  // namespace

Problem MakeProblem(int status, const std::string& slug, const std::string& title, const std::string& detail) {
  return Problem{status, "urn:kelvousbd:problem:" + slug, title, detail, {}};
}

Problem ProblemOf(const service::Outcome& outcome, const std::string& what) {
  const std::string why = outcome.detail.empty() ? std::string() : " (" + outcome.detail + ")";
  Problem problem;
  switch (outcome.failure) {
    case Failure::kNotFound:
      problem = MakeProblem(404, "box-not-found", "No such box",
                            "There is no connected " + what +
                                ". GET /api/v1/boxes lists the boxes; add ?by=id to name a box by its id.");
      break;
    case Failure::kAmbiguous:
      problem = MakeProblem(409, "ambiguous-alias", "Several boxes carry this alias",
                            "The name of " + what + " is the alias of several boxes: " + Listed(outcome.boxes) +
                                ". Name one by its id with ?by=id, or give the boxes different aliases.");
      break;
    case Failure::kResetting:
      problem = MakeProblem(409, "resetting", "A reset is under way",
                            what + " cannot be switched during its reset (" + Listed(outcome.boxes) +
                                "); the box comes back on after 5 s. Try again then.");
      break;
    case Failure::kGone:
      problem = MakeProblem(409, "box-gone", "The box is no longer connected",
                            what + " was unplugged or cannot be reached. Plug it in again; it is listed "
                                   "as connected once the service sees it.");
      break;
    case Failure::kUnreadable:
      problem = MakeProblem(502, "state-unreadable", "The box's state could not be read",
                            "The action on " + what + " ran, but the state could not be read back from the "
                                "box" + why + ". Check its USB connection; GET its state again.");
      break;
    case Failure::kAliasRejected:
      problem = MakeProblem(422, "alias-rejected", "The alias cannot be stored",
                            "The alias for " + what + " was not written" + why +
                                ": an alias has at most 20 characters, each up to U+00FF.");
      break;
    case Failure::kWriteFailed:
      problem = MakeProblem(502, "write-failed", "The alias could not be written",
                            "Writing the alias of " + what + " failed" + why +
                                "; the record may be partly written. Try again, and check the box's connection.");
      break;
    case Failure::kStopping:
      problem = MakeProblem(503, "stopping", "The service is stopping",
                            "The service is shutting down and takes no more actions. Try again once it "
                            "has started again.");
      break;
    case Failure::kNone:
      problem = MakeProblem(500, "internal", "Internal error", "The action reported no failure.");
      break;
  }
  if (outcome.failure == Failure::kAmbiguous || outcome.failure == Failure::kResetting ||
      outcome.failure == Failure::kUnreadable) {
    problem.boxes = outcome.boxes;
  }
  return problem;
}

std::string ProblemBody(const Problem& problem) {
  nlohmann::json json = {{"type", problem.type},
                         {"title", problem.title},
                         {"status", problem.status},
                         {"detail", problem.detail}};
  if (!problem.boxes.empty()) json["boxes"] = BoxListJson(problem.boxes);
  return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace kelvo::web

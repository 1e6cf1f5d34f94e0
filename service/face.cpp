/*
 * Starts each face in turn and records it, so that Stop, on a failure or later, stops the started
 * faces newest first.
 */
#include "service/face.h"

namespace kelvo::service {

StartResult FaceRun::Start(std::vector<Face*> faces) {
  for (Face* face : faces) {
    StartResult result = face->Start();
    if (std::holds_alternative<StartFailure>(result)) {
      Stop();
      return result;
    }
    started_.push_back(face);
  }
  return Started{};
}

void FaceRun::Stop() {
  while (!started_.empty()) {
    Face* last = started_.back();
    // Popped before its Stop runs, so a later call never stops the same face again.
    started_.pop_back();
    last->Stop();
  }
}

}  // namespace kelvo::service

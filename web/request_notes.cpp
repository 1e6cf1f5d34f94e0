/*
 * Keeps one RequestNotes per thread and replaces it wholesale at the start of each request.
 */
#include "web/request_notes.h"

namespace kelvo::web {

RequestNotes& ThisThreadsRequest() {
  thread_local RequestNotes notes;
  return notes;
}

void BeginRequestNotes(const std::string& peer) {
  ThisThreadsRequest() = RequestNotes{std::chrono::steady_clock::now(), 0, peer, false, std::nullopt};
}

}  // namespace kelvo::web

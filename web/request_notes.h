#pragma once
// What the face keeps about the request a worker thread is serving, beside
// the library's Request and Response, which have no room for it: when its
// first bytes were read, and the time its library calls took. A worker
// thread serves one request at a time, so the notes are the thread's.
// Internal to the face.
#include <chrono>
#include <cstdint>

namespace kelvo::web {

struct RequestNotes {
  std::chrono::steady_clock::time_point arrived{};
  std::uint64_t libraryNs = 0;
};

// The notes of the request this thread serves.
RequestNotes& ThisThreadsRequest();
// Starts the notes of the next request on this thread: it arrives now.
void BeginRequestNotes();

}  // namespace kelvo::web

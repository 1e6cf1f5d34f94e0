#pragma once
// What the program starts and stops beside the device thread: a face of the
// service (HTTP, MQTT, the journal of box events). The program starts its
// faces in order and stops them once, in reverse; a face that cannot start
// says why and leaves nothing of itself running.
#include <cstddef>
#include <string>
#include <variant>
#include <vector>

namespace kelvo::service {

// Why a part could not start: what the log says could not be done, and the
// reason, which names the address, file or setting to look at.
struct StartFailure {
  std::string what;    // "cannot serve HTTP"
  std::string reason;  // "cannot listen on 127.0.0.1 port 4380: Address already in use ..."
};
struct Started {};
using StartResult = std::variant<Started, StartFailure>;

class Face {
 public:
  virtual ~Face() = default;
  // Starts serving. On failure nothing of the face is left running.
  virtual StartResult Start() = 0;
  // Stops serving; does nothing when not started, and may be called twice.
  virtual void Stop() = 0;
};

// Faces run as one: started in order, stopped once, in reverse. Stops what
// it started when it goes.
class FaceRun {
 public:
  FaceRun() = default;
  ~FaceRun() { Stop(); }
  FaceRun(const FaceRun&) = delete;
  FaceRun& operator=(const FaceRun&) = delete;

  // Starts each face after the one before it. When one fails, the ones it
  // started are stopped, in reverse, and its failure is returned. The faces
  // must outlive the run.
  StartResult Start(std::vector<Face*> faces);
  // Stops the started faces in reverse order; later calls do nothing.
  void Stop();

 private:
  std::vector<Face*> started_;
};

}  // namespace kelvo::service

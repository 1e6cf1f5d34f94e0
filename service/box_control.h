#pragma once
// What the network faces (HTTP, MQTT) ask of the boxes. Every call is safe
// from any thread: the library calls themselves run on the one device
// thread, and a call here waits for its result. Actions read the state back
// from the pins afterwards; nothing here echoes a request as a result.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "device/switching.h"
#include "service/box_status.h"

namespace kelvo::service {

// How a request names a box.
struct BoxRef {
  enum class Kind {
    kName,  // a valid, non-empty alias first; where no box carries it, an id
    kId,    // the library's identity only
  };
  Kind kind = Kind::kName;
  std::u16string text;  // UTF-16, as the core keeps texts (an id is ASCII in practice)
};

enum class Failure {
  kNone,
  kNotFound,        // no box carries that name
  kAmbiguous,       // several boxes carry that alias: `boxes` lists them
  kResetting,       // the box (for "all": some box) is in its reset: `boxes` lists them
  kGone,            // the box is listed but no longer connected
  kUnreadable,      // the action ran, but the state could not be read back
  kAliasRejected,   // the alias cannot be stored as typed: `detail` says why
  kWriteFailed,     // WriteEEPROM failed: `detail` holds its result; the record may be partly written
  kStopping,        // the service is shutting down
};

struct Outcome {
  Failure failure = Failure::kNone;
  std::vector<BoxStatus> boxes;  // the boxes after the action, or the ones a failure names
  std::string detail;            // a failure's particulars, for the message (UTF-8)
  // The time the action's own library calls took on the device thread, in
  // ns: 0 for what is answered from the last reading (List, Find). A reset's
  // switch-on is the service's timer's, not the request's: not counted.
  std::uint64_t libraryNs = 0;
};

class BoxControl {
 public:
  virtual ~BoxControl() = default;

  // Every box the last scan knows, connected or just gone, by index.
  virtual std::vector<BoxStatus> List() = 0;
  // The one box `ref` names, as last read (no device call).
  virtual Outcome Find(const BoxRef& ref) = 0;
  // Switches the box and reads its state back. On is kResetting while its
  // reset runs; off ends the reset there: the box stays off.
  virtual Outcome Switch(const BoxRef& ref, SwitchDirection direction) = 0;
  // Off, 5000 ms on the service's clock, on; the service holds it, so the box
  // comes back on whoever asked and whether they wait. Returns once the box
  // is off (resetting true), or with `waitForOn` once it is on again.
  virtual Outcome Reset(const BoxRef& ref, bool waitForOn) = 0;
  // Every box, as the command line's ALL does (on: 200 ms after each box),
  // then every state read back. On is kResetting, touching nothing, while
  // any box is in its reset; off switches every box off and cancels every
  // reset's switch-on.
  virtual Outcome SwitchAll(SwitchDirection direction) = 0;
  // Writes the alias record as the window's SET Alias does, then rescans.
  // kAliasRejected, writing nothing, for a character above U+00FF or more
  // than 20 characters.
  virtual Outcome SetAlias(const BoxRef& ref, std::u16string_view alias) = 0;

  // Listeners get every event after they were added; `listener` must outlive
  // its registration.
  virtual void AddListener(BoxListener* listener) = 0;
  virtual void RemoveListener(BoxListener* listener) = 0;
};

}  // namespace kelvo::service

#pragma once
// The service's work on the device thread: every library call the service
// makes goes through here, one at a time. Commands verify the box on the
// device before they act, read the state back afterwards, and leave the
// events of what changed with the sink. Time comes from the clock passed in,
// so the waits (the poll interval, the reset's 5000 ms, the 200 ms after each
// box switched on by "all on") run on a virtual clock in tests. A box that
// stopped answering is polled apart from the others and seldom
// (service/failing_boxes.h), one step at a time, so that the device thread
// takes the queued requests between.
#include <cstdint>
#include <functional>
#include <vector>

#include "base/clock.h"
#include "device/device_identity_source.h"
#include "device/reply_timeout_control.h"
#include "device/simple_io.h"
#include "device/switching.h"
#include "service/box_control.h"
#include "service/box_registry.h"
#include "service/failing_boxes.h"

namespace kelvo::service {

inline constexpr std::uint32_t kDefaultPollMs = 2000;
// Every this many polls, a poll reads the alias records too, so that an
// alias another program wrote is seen; the other polls read the pins only.
inline constexpr int kPollsPerAliasScan = 15;

using EventSink = std::function<void(const BoxEvent&)>;
// Called once a reset has ended: the box is on again, or it was lost.
using ResetDone = std::function<void(const Outcome&)>;

class BoxWorker {
 public:
  BoxWorker(SimpleIo& io, DeviceIdentitySource* identity, Clock& clock,
            std::function<std::int64_t()> wallNowMs, std::uint32_t pollMs, EventSink sink,
            ReplyTimeoutControl* replyTimeouts = nullptr);

  // The first scan. Switches nothing.
  void Start();

  // kResetting for on while the box's reset runs; off ends the reset there
  // (the box stays off, its waiters are told).
  Outcome Switch(const BoxRef& ref, SwitchDirection direction);
  // Switches the box off and holds its switch-on for kResetOffMs; `done`
  // runs when that has happened or an off cancelled it (not when this fails).
  Outcome BeginReset(const BoxRef& ref, ResetDone done);
  // kResetting for on while any reset runs; off switches every box off,
  // and cancels every reset.
  Outcome SwitchAll(SwitchDirection direction);
  Outcome SetAlias(const BoxRef& ref, std::u16string_view alias);
  // The library announced a box arriving or leaving: scan at once.
  void DeviceChanged();
  // The library woke the service without a box arriving or leaving (the
  // simulated one does for every change of its bus file, a switch by
  // another process among them): the next RunDue reads the pins, so that
  // such a switch is seen at once rather than at the next poll.
  void StateMayHaveChanged();

  // Called with true when an enumeration fails after one that did not (the
  // list is kept), and with false when one succeeds again.
  void OnEnumerationFailing(std::function<void(bool failing)> tell) { tellFailing_ = std::move(tell); }

  // Runs what is due at the clock's now: the end of a reset, then either
  // the poll of the boxes that answer or the poll of one box that does not,
  // not both: the caller serves its queued requests before it runs what is
  // due next.
  void RunDue();
  // When RunDue has work next, on the clock's time line.
  std::uint64_t NextDueMs() const;
  // At shutdown: waits out every reset under way and ends it, so that no
  // box is left off by a stop.
  void FinishResets();

  const std::vector<BoxStatus>& Boxes() const { return registry_.Boxes(); }

 private:
  struct PendingReset {
    std::uint64_t dueMs = 0;
    BoxRef ref;  // how to find the box again when it is due
    std::vector<ResetDone> waiters;
  };

  Outcome Locate(const BoxRef& ref);
  bool VerifySelected(const BoxStatus& box, const BoxRef& ref);
  Outcome ReadBack(const BoxStatus& box);
  void Scan(DeviceIndex rewrittenIndex = -1);
  void Poll();
  void PollFailing(DeviceIndex index);
  void EndReset(PendingReset reset);
  // Takes the box's reset off the list and ends its resetting; returns its waiters.
  std::vector<ResetDone> CancelResetOf(const BoxStatus& box);
  void Announce(const std::vector<BoxEvent>& events);
  void PollSoon();
  void NoteEnumeration(bool failed);
  BoxRef StableRef(const BoxStatus& box) const;
  const BoxStatus* Current(const BoxStatus& box) const;

  FailingBoxes failing_;  // every library call passes through it
  SimpleIo& io_;
  DeviceIdentitySource* identity_;
  Clock& clock_;
  std::uint32_t pollMs_;
  EventSink sink_;
  BoxRegistry registry_;
  std::uint64_t nextPollMs_ = 0;
  int pollsSinceScan_ = 0;
  std::vector<PendingReset> resets_;
  bool enumerationFailing_ = false;
  std::function<void(bool)> tellFailing_;
};

}  // namespace kelvo::service

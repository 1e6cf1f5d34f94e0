#include "service/box_worker.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <variant>

#include "device/alias_record.h"
#include "device/box_walk.h"
#include "service/box_lookup.h"
#include "service/network_alias.h"
#include "text/utf.h"

namespace kelvo::service {
namespace {

Outcome Failed(Failure failure, std::vector<BoxStatus> boxes = {}, std::string detail = {}) {
  return Outcome{failure, std::move(boxes), std::move(detail)};
}

std::string CodePointText(char32_t codePoint) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(codePoint));
  return text;
}

// Why the alias is refused, in the words of a failure's detail.
std::string RefusalDetail(const AliasProblem& problem) {
  if (std::holds_alternative<AliasTooLong>(problem)) return "more than 20 characters";
  const auto& unstorable = std::get<UnstorableCharacter>(problem);
  return "the character " + CodePointText(unstorable.codePoint) + " cannot be stored";
}

}  // namespace

BoxWorker::BoxWorker(SimpleIo& io, DeviceIdentitySource* identity, Clock& clock,
                     std::function<std::int64_t()> wallNowMs, std::uint32_t pollMs, EventSink sink,
                     ReplyTimeoutControl* replyTimeouts)
    : failing_(io, replyTimeouts, clock, pollMs),
      io_(failing_),
      identity_(identity),
      clock_(clock),
      pollMs_(pollMs),
      sink_(std::move(sink)),
      registry_(std::move(wallNowMs)) {}

void BoxWorker::Start() { Scan(); }

void BoxWorker::DeviceChanged() { Scan(); }

void BoxWorker::StateMayHaveChanged() { PollSoon(); }

void BoxWorker::Announce(const std::vector<BoxEvent>& events) {
  for (const BoxEvent& event : events) sink_(event);
}

// A scan whose enumeration failed keeps the list as it is: a box is gone
// when the library says so, not when it could not look.
void BoxWorker::Scan(DeviceIndex rewrittenIndex) {
  failing_.ScanStarts();
  const std::optional<std::vector<ScannedBox>> scanned = ScanBoxes(io_, identity_);
  NoteEnumeration(!scanned);
  if (scanned) {
    const std::vector<BoxEvent> events = registry_.ApplyScan(*scanned, rewrittenIndex);
    const auto renumbers = [](const BoxEvent& event) {
      return event.kind == BoxEventKind::kArrived || event.kind == BoxEventKind::kRemoved ||
             event.kind == BoxEventKind::kDropped;
    };
    if (std::any_of(events.begin(), events.end(), renumbers)) failing_.Renumbered();
    Announce(events);
  }
  pollsSinceScan_ = scanned ? 0 : pollsSinceScan_;
  nextPollMs_ = clock_.NowMs() + pollMs_;
}

// The pins of every known box; a whole scan instead when the set of boxes
// may have changed (another count, another identity at an index, a box gone
// since the last scan) or when the alias records are due again.
void BoxWorker::Poll() {
  const std::int32_t count = EnumerateBoxes(io_);
  NoteEnumeration(count < 0);
  if (count < 0) {  // the library could not look: try again at the next poll
    nextPollMs_ = clock_.NowMs() + pollMs_;
    return;
  }
  if (count != registry_.ConnectedCount() || registry_.AnyDisconnected() ||
      ++pollsSinceScan_ >= kPollsPerAliasScan) {
    Scan();
    return;
  }
  std::vector<BoxEvent> events;
  const bool walked = VisitBoxes(io_, count, [&](DeviceIndex i, bool selected) {
    if (failing_.IsFailing(i)) return WalkStep::kNext;  // polled on its own (PollFailing)
    const BoxStatus* known = registry_.ConnectedAt(i);
    if (selected && identity_ != nullptr && known != nullptr &&
        identity_->SelectedDeviceId() != known->id) {
      return WalkStep::kStop;
    }
    const PinReading reading = selected ? ReadSwitchPins(io_) : std::nullopt;
    const auto read = registry_.ApplyReading(i, reading);
    events.insert(events.end(), read.begin(), read.end());
    return WalkStep::kNext;
  });
  // Another box at an index: the list is rebuilt from a whole scan.
  if (!walked) {
    Scan();
    return;
  }
  Announce(events);
  nextPollMs_ = clock_.NowMs() + pollMs_;
}

// The poll of one box that stopped answering: its pins, as Poll reads them.
void BoxWorker::PollFailing(DeviceIndex index) {
  const std::int32_t selected = io_.SelectDevice(index);
  io_.IsConnected();
  const BoxStatus* known = registry_.ConnectedAt(index);
  if (selected != 0 || (identity_ != nullptr && known != nullptr && identity_->SelectedDeviceId() != known->id)) {
    Scan();  // gone, or another box at its index
    return;
  }
  Announce(registry_.ApplyReading(index, ReadSwitchPins(io_)));
  failing_.Postpone(index);
}

void BoxWorker::PollSoon() { nextPollMs_ = clock_.NowMs(); }

void BoxWorker::NoteEnumeration(bool failed) {
  if (failed == enumerationFailing_) return;
  enumerationFailing_ = failed;
  if (tellFailing_) tellFailing_(failed);
}

// Selects the box and checks that it is still the one the list names: the
// same identity where the library tells one, and the same alias record
// where the box was named by its alias (or has no identity at all).
bool BoxWorker::VerifySelected(const BoxStatus& box, const BoxRef& ref) {
  const std::int32_t selected = io_.SelectDevice(box.index);
  io_.IsConnected();
  if (selected != 0) return false;
  const bool identified = identity_ != nullptr && !box.id.empty();
  if (identified && identity_->SelectedDeviceId() != box.id) return false;
  if (identified && !NamedByAlias(box, ref)) return true;
  const AliasReadResult record = ReadAliasRecord(io_);
  return record.valid == box.valid && record.alias == box.alias;
}

// The box `ref` names, selected and verified on the device. Where the list
// is stale (another program renamed or replugged a box), one scan and a
// second try.
Outcome BoxWorker::Locate(const BoxRef& ref) {
  Outcome found = LookUpBox(registry_.Boxes(), ref);
  if (found.failure == Failure::kNone && VerifySelected(found.boxes.front(), ref)) return found;
  // Several boxes, or one seen gone: the list is right as it stands.
  if (found.failure == Failure::kAmbiguous || found.failure == Failure::kGone) return found;
  Scan();
  found = LookUpBox(registry_.Boxes(), ref);
  if (found.failure != Failure::kNone) return found;
  if (VerifySelected(found.boxes.front(), ref)) return found;
  return Failed(Failure::kNotFound);
}

const BoxStatus* BoxWorker::Current(const BoxStatus& box) const {
  for (const BoxStatus& known : registry_.Boxes()) {
    if (!known.connected) continue;
    if (box.id.empty() ? known.index == box.index : known.id == box.id) return &known;
  }
  return nullptr;
}

Outcome BoxWorker::ReadBack(const BoxStatus& box) {
  const PinReading reading = ReadBoxState(io_, box.index);
  Announce(registry_.ApplyReading(box.index, reading));
  const BoxStatus* current = Current(box);
  Outcome outcome{reading ? Failure::kNone : Failure::kUnreadable, {}, {}};
  outcome.boxes.push_back(current != nullptr ? *current : box);
  return outcome;
}

BoxRef BoxWorker::StableRef(const BoxStatus& box) const {
  if (!box.id.empty()) return BoxRef{BoxRef::Kind::kId, Utf8ToUtf16(box.id)};
  return BoxRef{BoxRef::Kind::kName, box.alias};
}

Outcome BoxWorker::Switch(const BoxRef& ref, SwitchDirection direction) {
  const Outcome listed = LookUpBox(registry_.Boxes(), ref);
  std::vector<ResetDone> cancelled;
  if (listed.failure == Failure::kNone && listed.boxes.front().resetting) {
    // Off during the box's own reset means off: the reset ends where it
    // is, and its switch-on never comes. On waits for the reset.
    if (direction != SwitchDirection::kOff) return Failed(Failure::kResetting, listed.boxes);
    cancelled = CancelResetOf(listed.boxes.front());
  }
  Outcome outcome = Locate(ref);
  if (outcome.failure == Failure::kNone) {
    const BoxStatus box = outcome.boxes.front();
    if (box.resetting) return Failed(Failure::kResetting, outcome.boxes);
    kelvo::Switch(io_, direction);
    io_.IsConnected();
    PollSoon();
    outcome = ReadBack(box);
  }
  for (const ResetDone& waiter : cancelled) {
    if (waiter) waiter(outcome);
  }
  return outcome;
}

std::vector<ResetDone> BoxWorker::CancelResetOf(const BoxStatus& box) {
  const BoxRef ref = StableRef(box);
  std::vector<ResetDone> waiters;
  for (auto it = resets_.begin(); it != resets_.end();) {
    if (it->ref.kind == ref.kind && it->ref.text == ref.text) {
      for (ResetDone& waiter : it->waiters) waiters.push_back(std::move(waiter));
      it = resets_.erase(it);
    } else {
      ++it;
    }
  }
  Announce(registry_.SetResetting(box.index, false));
  return waiters;
}

Outcome BoxWorker::BeginReset(const BoxRef& ref, ResetDone done) {
  const Outcome listed = LookUpBox(registry_.Boxes(), ref);
  if (listed.failure == Failure::kNone && listed.boxes.front().resetting) {
    return Failed(Failure::kResetting, listed.boxes);
  }
  const Outcome found = Locate(ref);
  if (found.failure != Failure::kNone) return found;
  const BoxStatus box = found.boxes.front();
  if (box.resetting) return Failed(Failure::kResetting, found.boxes);
  SwitchOff(io_);
  io_.IsConnected();
  ReadBack(box);
  Announce(registry_.SetResetting(box.index, true));
  resets_.push_back(PendingReset{clock_.NowMs() + kResetOffMs, StableRef(box), {std::move(done)}});
  PollSoon();
  const BoxStatus* current = Current(box);
  return Outcome{Failure::kNone, {current != nullptr ? *current : box}, {}};
}

void BoxWorker::EndReset(PendingReset reset) {
  Outcome outcome = Locate(reset.ref);
  if (outcome.failure == Failure::kNone) {
    const BoxStatus box = outcome.boxes.front();
    SwitchOn(io_);
    io_.IsConnected();
    outcome = ReadBack(box);
    Announce(registry_.SetResetting(box.index, false));
    if (const BoxStatus* current = Current(box)) outcome.boxes = {*current};
    PollSoon();
  }
  for (const ResetDone& waiter : reset.waiters) {
    if (waiter) waiter(outcome);
  }
}

Outcome BoxWorker::SwitchAll(SwitchDirection direction) {
  std::vector<BoxStatus> resetting;
  for (const BoxStatus& box : registry_.Boxes()) {
    if (box.resetting) resetting.push_back(box);
  }
  // All off means every box off now, those in their reset too, whose
  // switch-on is cancelled. All on waits for every reset.
  if (!resetting.empty() && direction != SwitchDirection::kOff) return Failed(Failure::kResetting, resetting);
  std::vector<std::pair<BoxStatus, std::vector<ResetDone>>> cancelled;
  for (const BoxStatus& box : resetting) cancelled.emplace_back(box, CancelResetOf(box));
  SwitchEveryBox(io_, direction, clock_);
  Poll();
  std::vector<BoxStatus> connected;
  for (const BoxStatus& box : registry_.Boxes()) {
    if (box.connected) connected.push_back(box);
  }
  for (const auto& [box, waiters] : cancelled) {
    const BoxStatus* current = Current(box);
    const Outcome ended = current != nullptr ? Outcome{Failure::kNone, {*current}, {}} : Failed(Failure::kGone, {box});
    for (const ResetDone& waiter : waiters) {
      if (waiter) waiter(ended);
    }
  }
  return Outcome{Failure::kNone, connected, {}};
}

Outcome BoxWorker::SetAlias(const BoxRef& ref, std::u16string_view alias) {
  if (const auto control = ControlCharacterIn(alias)) {
    return Failed(Failure::kAliasRejected, {},
                  "the control character " + CodePointText(*control) + " has no place in an alias");
  }
  // Not cut as the window's field cuts what is typed: a remote caller
  // learns that the alias would not be stored as sent.
  if (const auto problem = ProblemStoring(AliasTextBeforeCut(alias))) {
    return Failed(Failure::kAliasRejected, {}, RefusalDetail(*problem));
  }
  const Outcome found = Locate(ref);
  if (found.failure != Failure::kNone) return found;
  const BoxStatus box = found.boxes.front();
  const std::int32_t written = WriteAliasRecord(io_, alias);
  Scan(box.index);
  const BoxStatus* current = Current(box);
  Outcome outcome{Failure::kNone, {current != nullptr ? *current : box}, {}};
  if (written != 0) {
    outcome.failure = Failure::kWriteFailed;
    outcome.detail = "WriteEEPROM returned " + std::to_string(written);
  }
  return outcome;
}

void BoxWorker::RunDue() {
  const std::uint64_t now = clock_.NowMs();
  std::vector<PendingReset> due;
  for (auto it = resets_.begin(); it != resets_.end();) {
    if (it->dueMs <= now) {
      due.push_back(std::move(*it));
      it = resets_.erase(it);
    } else {
      ++it;
    }
  }
  for (PendingReset& reset : due) EndReset(std::move(reset));
  if (clock_.NowMs() >= nextPollMs_) {
    Poll();
  } else if (const std::optional<DeviceIndex> failing = failing_.FirstDue()) {
    PollFailing(*failing);
  }
}

std::uint64_t BoxWorker::NextDueMs() const {
  std::uint64_t next = std::min(nextPollMs_, failing_.NextDueMs().value_or(nextPollMs_));
  for (const PendingReset& reset : resets_) next = std::min(next, reset.dueMs);
  return next;
}

void BoxWorker::FinishResets() {
  while (!resets_.empty()) {
    auto earliest = std::min_element(resets_.begin(), resets_.end(),
                                     [](const auto& a, const auto& b) { return a.dueMs < b.dueMs; });
    PendingReset reset = std::move(*earliest);
    resets_.erase(earliest);
    const std::uint64_t now = clock_.NowMs();
    if (reset.dueMs > now) clock_.Sleep(static_cast<std::uint32_t>(reset.dueMs - now));
    EndReset(std::move(reset));
  }
}

}  // namespace kelvo::service

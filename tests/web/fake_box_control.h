#pragma once
// BoxControl as a script says: boxes held in memory, failures forced per
// call, every call recorded, events sent to the listeners on request (as
// the device thread would).
#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "service/action_log.h"
#include "service/box_control.h"
#include "text/utf.h"

namespace kelvo::web::testing {

class FakeBoxControl final : public service::BoxControl {
 public:
  using Failure = service::Failure;
  using Outcome = service::Outcome;
  using BoxStatus = service::BoxStatus;

  // Adds a connected box; returns its index.
  int Add(std::u16string alias, std::string id, service::PowerState state = service::PowerState::kOff) {
    std::lock_guard lock(mutex_);
    BoxStatus box;
    box.index = static_cast<int>(boxes_.size());
    box.id = std::move(id);
    box.alias = std::move(alias);
    box.valid = !box.alias.empty();
    box.state = state;
    box.lastChangedMs = 1'800'000'000'000;
    boxes_.push_back(box);
    return box.index;
  }
  BoxStatus Box(int index) {
    std::lock_guard lock(mutex_);
    return boxes_.at(index);
  }
  void Change(int index, void (*edit)(BoxStatus&)) {
    std::lock_guard lock(mutex_);
    edit(boxes_.at(index));
  }
  // The next action fails with `failure` (the box it names listed).
  void FailNext(Failure failure, std::string detail = {}) {
    std::lock_guard lock(mutex_);
    forced_ = failure;
    forcedDetail_ = std::move(detail);
  }
  std::vector<std::string> Calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  // Tells every listener, as the device thread does after a change.
  void Announce(service::BoxEventKind kind, int index) {
    std::vector<service::BoxListener*> listeners;
    service::BoxEvent event{kind, Box(index)};
    {
      std::lock_guard lock(mutex_);
      listeners = listeners_;
    }
    for (service::BoxListener* listener : listeners) listener->OnBoxEvent(event);
  }
  std::size_t Listeners() {
    std::lock_guard lock(mutex_);
    return listeners_.size();
  }

  std::vector<BoxStatus> List() override {
    std::lock_guard lock(mutex_);
    return boxes_;
  }
  Outcome Find(const service::BoxRef& ref) override {
    std::lock_guard lock(mutex_);
    calls_.push_back("Find " + Utf16ToUtf8(ref.text) + (ref.kind == service::BoxRef::Kind::kId ? " by id" : ""));
    return Lookup(ref);
  }
  Outcome Switch(const service::BoxRef& ref, SwitchDirection direction) override {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::string("Switch ") + Utf16ToUtf8(ref.text) + (direction == SwitchDirection::kOn ? " on" : " off"));
    Outcome found = Acting(ref);
    if (found.failure != Failure::kNone) return found;
    BoxStatus& box = boxes_.at(found.boxes.front().index);
    box.state = direction == SwitchDirection::kOn ? service::PowerState::kOn : service::PowerState::kOff;
    return Outcome{Failure::kNone, {box}, {}};
  }
  Outcome Reset(const service::BoxRef& ref, bool waitForOn) override {
    std::lock_guard lock(mutex_);
    calls_.push_back("Reset " + Utf16ToUtf8(ref.text) + (waitForOn ? " wait" : ""));
    Outcome found = Acting(ref);
    if (found.failure != Failure::kNone) return found;
    BoxStatus& box = boxes_.at(found.boxes.front().index);
    box.state = waitForOn ? service::PowerState::kOn : service::PowerState::kOff;
    box.resetting = !waitForOn;
    return Outcome{Failure::kNone, {box}, {}};
  }
  Outcome SwitchAll(SwitchDirection direction) override {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::string("SwitchAll ") + (direction == SwitchDirection::kOn ? "on" : "off"));
    if (Outcome forced = TakeForced({}); forced.failure != Failure::kNone) return forced;
    for (BoxStatus& box : boxes_) {
      box.state = direction == SwitchDirection::kOn ? service::PowerState::kOn : service::PowerState::kOff;
    }
    return Outcome{Failure::kNone, boxes_, {}};
  }
  Outcome SetAlias(const service::BoxRef& ref, std::u16string_view alias) override {
    std::lock_guard lock(mutex_);
    calls_.push_back("SetAlias " + Utf16ToUtf8(ref.text) + " " + Utf16ToUtf8(alias));
    Outcome found = Acting(ref);
    if (found.failure != Failure::kNone) return found;
    const bool fits = alias.size() <= 20 && std::all_of(alias.begin(), alias.end(), [](char16_t c) { return c <= 0xFF; });
    if (!fits) return Outcome{Failure::kAliasRejected, {}, "too long or a character above U+00FF"};
    BoxStatus& box = boxes_.at(found.boxes.front().index);
    box.alias = std::u16string(alias);
    box.valid = !alias.empty();
    return Outcome{Failure::kNone, {box}, {}};
  }
  void AddListener(service::BoxListener* listener) override {
    std::lock_guard lock(mutex_);
    listeners_.push_back(listener);
  }
  void RemoveListener(service::BoxListener* listener) override {
    std::lock_guard lock(mutex_);
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
  }

 private:
  Outcome Lookup(const service::BoxRef& ref) const {
    std::vector<BoxStatus> named;
    if (ref.kind == service::BoxRef::Kind::kName) {
      for (const BoxStatus& box : boxes_) {
        if (box.valid && box.alias == ref.text) named.push_back(box);
      }
    }
    if (named.size() > 1) return Outcome{Failure::kAmbiguous, named, {}};
    if (named.empty()) {
      for (const BoxStatus& box : boxes_) {
        if (!box.id.empty() && Utf8ToUtf16(box.id) == ref.text) named.push_back(box);
      }
    }
    if (named.empty()) return Outcome{Failure::kNotFound, {}, {}};
    return Outcome{Failure::kNone, named, {}};
  }
  Outcome TakeForced(std::vector<BoxStatus> boxes) {
    const Failure failure = forced_;
    forced_ = Failure::kNone;
    return Outcome{failure, failure == Failure::kNone ? std::vector<BoxStatus>{} : std::move(boxes), forcedDetail_};
  }
  // The box an action acts on, or why it cannot.
  Outcome Acting(const service::BoxRef& ref) {
    Outcome found = Lookup(ref);
    if (found.failure != Failure::kNone) return found;
    if (Outcome forced = TakeForced(found.boxes); forced.failure != Failure::kNone) return forced;
    const BoxStatus& box = found.boxes.front();
    if (!box.connected) return Outcome{Failure::kGone, {box}, {}};
    if (box.resetting) return Outcome{Failure::kResetting, {box}, {}};
    return found;
  }

  std::mutex mutex_;
  std::vector<BoxStatus> boxes_;
  std::vector<service::BoxListener*> listeners_;
  std::vector<std::string> calls_;
  Failure forced_ = Failure::kNone;
  std::string forcedDetail_;
};

// The log as lines.
class MemoryLog final : public service::ActionLog {
 public:
  void Write(std::string_view line) override {
    std::lock_guard lock(mutex_);
    lines_.emplace_back(line);
  }
  std::vector<std::string> Lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  std::string Last() {
    std::lock_guard lock(mutex_);
    return lines_.empty() ? std::string() : lines_.back();
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace kelvo::web::testing

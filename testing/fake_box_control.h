#pragma once
// BoxControl as a test says, for the faces (HTTP, MQTT) without a device
// thread: boxes held in memory and named as the service names them (a valid
// alias first, then the id), actions that change them as real boxes would
// (unless a box is stuck, so that a read-back differs from the request),
// failures forced per call, every call recorded as
// "Switch id SIM-1 on" / "Reset name Lager wait", and events sent to the
// listeners when the test announces them, as the device thread would. Every
// member may be called from any thread.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "service/box_control.h"
#include "text/utf.h"

namespace kelvo::testing {

// A box's status for a list: connected, valid when it has an alias.
inline service::BoxStatus Box(std::string id, std::u16string alias, service::PowerState state,
                              DeviceIndex index = 0) {
  service::BoxStatus box;
  box.index = index;
  box.id = std::move(id);
  box.alias = std::move(alias);
  box.valid = !box.alias.empty();
  box.state = state;
  return box;
}

class FakeBoxControl final : public service::BoxControl {
 public:
  using Failure = service::Failure;
  using Outcome = service::Outcome;
  using BoxStatus = service::BoxStatus;

  // The wall-clock time a box added here was last changed, and that of
  // every change an action makes.
  static constexpr std::int64_t kWallMs = 1'800'000'000'000;

  // Adds a connected box, changed at kWallMs; returns its index.
  int Add(std::u16string alias, std::string id, service::PowerState state = service::PowerState::kOff) {
    std::lock_guard lock(mutex_);
    BoxStatus box = testing::Box(std::move(id), std::move(alias), state, static_cast<DeviceIndex>(boxes_.size()));
    box.lastChangedMs = kWallMs;
    boxes_.push_back(box);
    return box.index;
  }
  // The list becomes `boxes`, as they are.
  void Set(std::vector<BoxStatus> boxes) {
    std::lock_guard lock(mutex_);
    boxes_ = std::move(boxes);
  }
  // The box in list place `slot`.
  BoxStatus Box(int slot) {
    std::lock_guard lock(mutex_);
    return boxes_.at(static_cast<std::size_t>(slot));
  }
  void Change(int slot, const std::function<void(BoxStatus&)>& edit) {
    std::lock_guard lock(mutex_);
    edit(boxes_.at(static_cast<std::size_t>(slot)));
  }
  // The next action fails with `failure` (listing the box it names).
  void FailNext(Failure failure, std::string detail = {}) {
    std::lock_guard lock(mutex_);
    forced_ = failure;
    forcedDetail_ = std::move(detail);
  }
  // Every later action that acts spends this long in its library calls:
  // it waits that long and reports it as its library time.
  void SpendInLibrary(std::chrono::microseconds spent) {
    std::lock_guard lock(mutex_);
    libraryTime_ = spent;
  }
  // The pins of the box with this id or alias never change.
  void Stick(std::string idOrAlias) {
    std::lock_guard lock(mutex_);
    stuck_.push_back(std::move(idOrAlias));
  }
  // Runs at the start of every Switch, outside the fake's lock (it may block).
  void WhileSwitching(std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    whileSwitching_ = std::move(hook);
  }
  std::vector<std::string> Calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  // Tells every listener of the box in place `slot`, as the device thread
  // does after a change.
  void Announce(service::BoxEventKind kind, int slot) {
    std::vector<service::BoxListener*> listeners;
    service::BoxEvent event{kind, Box(slot)};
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
    calls_.push_back("Find " + Describe(ref));
    return Lookup(ref);
  }
  Outcome Switch(const service::BoxRef& ref, SwitchDirection direction) override {
    std::function<void()> hook;
    {
      std::lock_guard lock(mutex_);
      hook = whileSwitching_;
    }
    if (hook) hook();
    std::lock_guard lock(mutex_);
    calls_.push_back("Switch " + Describe(ref) + (direction == SwitchDirection::kOn ? " on" : " off"));
    return Act(ref, [&](BoxStatus& box) { SetState(box, StateOf(direction)); });
  }
  Outcome Reset(const service::BoxRef& ref, bool waitForOn) override {
    std::lock_guard lock(mutex_);
    calls_.push_back("Reset " + Describe(ref) + (waitForOn ? " wait" : ""));
    return Act(ref, [&](BoxStatus& box) {
      SetState(box, waitForOn ? service::PowerState::kOn : service::PowerState::kOff);
      box.resetting = !waitForOn;
    });
  }
  Outcome SwitchAll(SwitchDirection direction) override {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::string("SwitchAll ") + (direction == SwitchDirection::kOn ? "on" : "off"));
    if (Outcome forced = TakeForced({}); forced.failure != Failure::kNone) return forced;
    for (BoxStatus& box : boxes_) SetState(box, StateOf(direction));
    return Spent(Outcome{Failure::kNone, boxes_, {}});
  }
  // Takes what a box's record can hold: at most 20 characters, none above U+00FF.
  Outcome SetAlias(const service::BoxRef& ref, std::u16string_view alias) override {
    std::lock_guard lock(mutex_);
    calls_.push_back("SetAlias " + Describe(ref) + " " + Utf16ToUtf8(alias));
    const bool fits =
        alias.size() <= 20 && std::all_of(alias.begin(), alias.end(), [](char16_t c) { return c <= 0xFF; });
    return Act(ref, [&](BoxStatus& box) {
      if (!fits) return Outcome{Failure::kAliasRejected, {}, "too long or a character above U+00FF"};
      box.alias = std::u16string(alias);
      box.valid = !alias.empty();
      return Outcome{};
    });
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
  static service::PowerState StateOf(SwitchDirection direction) {
    return direction == SwitchDirection::kOn ? service::PowerState::kOn : service::PowerState::kOff;
  }
  static std::string Describe(const service::BoxRef& ref) {
    return std::string(ref.kind == service::BoxRef::Kind::kId ? "id " : "name ") + Utf16ToUtf8(ref.text);
  }
  // The list places of the boxes `ref` names: a valid alias first, then the id.
  std::vector<std::size_t> Named(const service::BoxRef& ref) const {
    std::vector<std::size_t> named;
    if (ref.kind == service::BoxRef::Kind::kName) {
      for (std::size_t i = 0; i < boxes_.size(); ++i) {
        if (boxes_[i].valid && boxes_[i].alias == ref.text) named.push_back(i);
      }
    }
    if (named.empty()) {
      for (std::size_t i = 0; i < boxes_.size(); ++i) {
        if (!boxes_[i].id.empty() && Utf8ToUtf16(boxes_[i].id) == ref.text) named.push_back(i);
      }
    }
    return named;
  }
  Outcome Lookup(const service::BoxRef& ref) const {
    std::vector<BoxStatus> named;
    for (std::size_t place : Named(ref)) named.push_back(boxes_[place]);
    if (named.empty()) return Outcome{Failure::kNotFound, {}, {}};
    return Outcome{named.size() > 1 ? Failure::kAmbiguous : Failure::kNone, named, {}};
  }
  Outcome TakeForced(std::vector<BoxStatus> boxes) {
    const Failure failure = forced_;
    forced_ = Failure::kNone;
    return Outcome{failure, failure == Failure::kNone ? std::vector<BoxStatus>{} : std::move(boxes), forcedDetail_};
  }
  // Runs `change` on the box `ref` names, unless it cannot act on it (not
  // found, a forced failure, gone, resetting); the box as it is afterwards,
  // or why not. A change may return a failure of its own.
  template <typename Change>
  Outcome Act(const service::BoxRef& ref, Change change) {
    Outcome found = Lookup(ref);
    if (found.failure != Failure::kNone) return found;
    if (Outcome forced = TakeForced(found.boxes); forced.failure != Failure::kNone) return forced;
    BoxStatus& box = boxes_[Named(ref).front()];
    if (!box.connected) return Outcome{Failure::kGone, {box}, {}};
    if (box.resetting) return Outcome{Failure::kResetting, {box}, {}};
    if constexpr (std::is_same_v<decltype(change(box)), Outcome>) {
      if (Outcome refused = change(box); refused.failure != Failure::kNone) return refused;
    } else {
      change(box);
    }
    return Spent(Outcome{Failure::kNone, {box}, {}});
  }
  Outcome Spent(Outcome outcome) const {
    std::this_thread::sleep_for(libraryTime_);
    outcome.libraryNs = static_cast<std::uint64_t>(std::chrono::nanoseconds(libraryTime_).count());
    return outcome;
  }
  void SetState(BoxStatus& box, service::PowerState state) {
    for (const std::string& name : stuck_) {
      if (name == box.id || Utf8ToUtf16(name) == box.alias) return;
    }
    if (box.state != state) box.lastChangedMs = kWallMs;
    box.state = state;
  }

  std::mutex mutex_;
  std::vector<BoxStatus> boxes_;
  std::vector<service::BoxListener*> listeners_;
  std::vector<std::string> calls_;
  std::vector<std::string> stuck_;
  std::function<void()> whileSwitching_;
  std::chrono::microseconds libraryTime_{0};
  Failure forced_ = Failure::kNone;
  std::string forcedDetail_;
};

}  // namespace kelvo::testing

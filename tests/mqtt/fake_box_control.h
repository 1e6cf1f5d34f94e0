#pragma once
// BoxControl over a plain list, for the MQTT face's logic: records every
// call, switches the listed box as a real one would (unless its pins are
// stuck, so that a read-back differs from the request), and lets the test
// announce events to the registered listener.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "service/action_log.h"
#include "service/box_control.h"
#include "text/utf.h"

namespace kelvo::mqtt {

class FakeBoxControl final : public service::BoxControl {
 public:
  std::vector<service::BoxStatus> boxes;
  std::vector<std::string> calls;          // "Switch id SIM-1 on", "Reset name Lager"
  std::vector<std::string> stuck;          // ids or aliases whose pins never change
  service::Failure failure = service::Failure::kNone;  // the next command's failure
  std::int64_t wallMs = 1'800'000'000'000;
  std::function<void()> whileSwitching;  // runs at the start of every Switch, unlocked (may block)

  std::vector<service::BoxStatus> List() override {
    std::lock_guard lock(mutex_);
    return boxes;
  }
  service::Outcome Find(const service::BoxRef& ref) override {
    std::lock_guard lock(mutex_);
    service::BoxStatus* box = Lookup(ref);
    if (box == nullptr) return {service::Failure::kNotFound, {}, {}};
    return {service::Failure::kNone, {*box}, {}};
  }
  service::Outcome Switch(const service::BoxRef& ref, SwitchDirection direction) override {
    if (whileSwitching) whileSwitching();
    std::lock_guard lock(mutex_);
    calls.push_back("Switch " + Describe(ref) + (direction == SwitchDirection::kOn ? " on" : " off"));
    return Act(ref, [&](service::BoxStatus& box) {
      SetState(box, direction == SwitchDirection::kOn ? service::PowerState::kOn : service::PowerState::kOff);
    });
  }
  service::Outcome Reset(const service::BoxRef& ref, bool waitForOn) override {
    std::lock_guard lock(mutex_);
    calls.push_back("Reset " + Describe(ref) + (waitForOn ? " wait" : ""));
    return Act(ref, [&](service::BoxStatus& box) {
      SetState(box, service::PowerState::kOff);
      box.resetting = true;
    });
  }
  service::Outcome SwitchAll(SwitchDirection) override {
    std::lock_guard lock(mutex_);
    calls.push_back("SwitchAll");
    return {};
  }
  service::Outcome SetAlias(const service::BoxRef& ref, std::u16string_view) override {
    std::lock_guard lock(mutex_);
    calls.push_back("SetAlias " + Describe(ref));
    return {};
  }
  void AddListener(service::BoxListener* added) override {
    std::lock_guard lock(mutex_);
    listener = added;
  }
  void RemoveListener(service::BoxListener* removed) override {
    std::lock_guard lock(mutex_);
    if (listener == removed) listener = nullptr;
  }

  // Changes the listed box `slot` and announces it, as the device thread would.
  void Announce(service::BoxEventKind kind, std::size_t slot) {
    service::BoxStatus box;
    service::BoxListener* target = nullptr;
    {
      std::lock_guard lock(mutex_);
      box = boxes.at(slot);
      target = listener;
    }
    if (target != nullptr) target->OnBoxEvent({kind, box});
  }
  std::vector<std::string> Calls() {
    std::lock_guard lock(mutex_);
    return calls;
  }

  service::BoxListener* listener = nullptr;

 private:
  static std::string Describe(const service::BoxRef& ref) {
    return std::string(ref.kind == service::BoxRef::Kind::kId ? "id " : "name ") + Utf16ToUtf8(ref.text);
  }
  service::BoxStatus* Lookup(const service::BoxRef& ref) {
    for (service::BoxStatus& box : boxes) {
      const bool byId = !box.id.empty() && Utf8ToUtf16(box.id) == ref.text;
      const bool byAlias = ref.kind == service::BoxRef::Kind::kName && box.valid && box.alias == ref.text;
      if (byId || byAlias) return &box;
    }
    return nullptr;
  }
  template <typename Change>
  service::Outcome Act(const service::BoxRef& ref, Change change) {
    if (failure != service::Failure::kNone) {
      const service::Failure given = failure;
      failure = service::Failure::kNone;
      return {given, {}, {}};
    }
    service::BoxStatus* box = Lookup(ref);
    if (box == nullptr) return {service::Failure::kNotFound, {}, {}};
    change(*box);
    return {service::Failure::kNone, {*box}, {}};
  }
  void SetState(service::BoxStatus& box, service::PowerState state) {
    for (const std::string& name : stuck) {
      if (name == box.id || Utf8ToUtf16(name) == box.alias) return;
    }
    if (box.state != state) box.lastChangedMs = wallMs;
    box.state = state;
  }

  std::mutex mutex_;
};

// The lines the face wrote, safe to read from the test while the face runs.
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
  int CountContaining(std::string_view text) {
    int count = 0;
    for (const std::string& line : Lines()) count += line.find(text) != std::string::npos ? 1 : 0;
    return count;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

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

}  // namespace kelvo::mqtt

#pragma once
// The service's device-thread work over scriptable boxes, on a virtual
// clock, with every library call recorded and every event kept.
#include <map>
#include <string>
#include <vector>

#include "device/device_identity_source.h"
#include "service/box_worker.h"
#include "testing/fake_boxes.h"
#include "testing/recording_simple_io.h"
#include "testing/virtual_clock.h"

namespace kelvo::service {

inline constexpr std::uint8_t kOnLatches = 0x08;  // pin 3 high, pin 4 low

// A serial per box, looked up by the box the fake has selected.
class FakeIdentities final : public DeviceIdentitySource {
 public:
  explicit FakeIdentities(testing::FakeBoxes& boxes) : boxes_(boxes) {}
  std::vector<std::string> byIndex;            // serial of the box at each index
  std::string SelectedDeviceId() override {
    if (!boxes_.HasSelection()) return {};
    const auto index = static_cast<std::size_t>(boxes_.selected);
    return index < byIndex.size() ? byIndex[index] : std::string{};
  }

 private:
  testing::FakeBoxes& boxes_;
};

struct WorkerFixture {
  testing::FakeBoxes boxes;
  RecordingSimpleIo io{boxes};
  FakeIdentities identities{boxes};
  VirtualClock clock;
  std::vector<BoxEvent> events;
  std::int64_t wallMs = 1'800'000'000'000;
  BoxWorker worker;

  explicit WorkerFixture(bool withIdentity = false)
      : worker(io, withIdentity ? &identities : nullptr, clock, [this] { return wallMs; },
               kDefaultPollMs, [this](const BoxEvent& event) { events.push_back(event); }) {}

  static testing::FakeBox Box(std::u16string_view alias, std::uint8_t latches = 0) {
    testing::FakeBox box = testing::FakeBox::WithAlias(alias);
    box.latches = latches;
    return box;
  }
  bool On(std::size_t box) const { return boxes.boxes[box].PinHigh(3) && !boxes.boxes[box].PinHigh(4); }
  int CallsNamed(std::string_view prefix) const {
    int count = 0;
    for (const std::string& call : io.Calls()) count += call.rfind(prefix, 0) == 0 ? 1 : 0;
    return count;
  }
  std::vector<BoxEventKind> EventKinds() const {
    std::vector<BoxEventKind> kinds;
    for (const BoxEvent& event : events) kinds.push_back(event.kind);
    return kinds;
  }
};

inline BoxRef Named(std::u16string text) { return BoxRef{BoxRef::Kind::kName, std::move(text)}; }
inline BoxRef ById(std::u16string text) { return BoxRef{BoxRef::Kind::kId, std::move(text)}; }

}  // namespace kelvo::service

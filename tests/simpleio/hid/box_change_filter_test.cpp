// The real-box library's hot-plug filter against a fake hidraw monitor, and
// beside the transport's fake: an arrival it reports is a box the next
// enumeration finds. (No real box or udev daemon can be used here.)
#include <gtest/gtest.h>

#include <deque>

#include "simpleio/hid/device_monitor.h"
#include "tests/simpleio/hid/emulated_boxes.h"

namespace kelvo::hid {
namespace {

using Action = HidrawEvent::Action;

// Stands in for the hidraw monitor: the test queues events in `waiting`, and Drain hands all of
// them over at once and empties the queue, so each event reaches the filter at most once;
// `present` is what it reports as the boxes already there.
class FakeMonitor final : public HidrawMonitor {
 public:
  // A fixed descriptor lets the test check that the filter reports its monitor's descriptor as its
  // own.
  int Descriptor() override { return 42; }
  std::vector<HidrawEvent> Drain() override {
    std::vector<HidrawEvent> drained(waiting.begin(), waiting.end());
    waiting.clear();
    return drained;
  }
  std::vector<std::string> PresentBoxes() override { return present; }

  std::vector<std::string> present;
  std::deque<HidrawEvent> waiting;
};

// The ids default to the box's own, so Added(path) is one of our boxes; passing other ids makes
// the event another kind of device.
HidrawEvent Added(std::string path, int vendor = kKelvoVendorId, int product = kKelvoProductId) {
  return {Action::kAdded, std::move(path), vendor, product};
}
// A removal carries no ids, so the cases expect the filter to judge it by the path alone:
// "/devices/box0", known as present, counts, while "/devices/mouse" does not.
HidrawEvent Removed(std::string path) { return {Action::kRemoved, std::move(path), {}, {}}; }

struct FilterCase {
  const char* label;
  std::vector<HidrawEvent> events;
  DeviceChange expected;
};

// Parameterised over FilterCase; each instance is named by its label.
class BoxChangeFilterTest : public ::testing::TestWithParam<FilterCase> {};

// One box is present at the start: /devices/box0.
TEST_P(BoxChangeFilterTest, ReportsOurBoxesOnly) {
  FakeMonitor monitor;
  monitor.present = {"/devices/box0"};
  BoxChangeFilter filter(monitor);
  EXPECT_EQ(filter.Descriptor(), 42);
  // All of a case's events are queued before the one TakeChange, so `expected` is the single
  // change that sums them up, and the second call finds nothing left.
  for (const HidrawEvent& event : GetParam().events) monitor.waiting.push_back(event);
  EXPECT_EQ(filter.TakeChange(), GetParam().expected);
  EXPECT_EQ(filter.TakeChange(), DeviceChange::kNone) << "taken once";
}

// An arrival outweighs a removal in the same batch, and a box plugged then pulled is still
// reported as arrived; an add for a path already present, ids that are not ours or missing, and an
// action other than add or remove all give kNone.
INSTANTIATE_TEST_SUITE_P(
    Events, BoxChangeFilterTest,
    ::testing::Values(
        FilterCase{"BoxPlugged", {Added("/devices/box1")}, DeviceChange::kArrived},
        FilterCase{"OtherDevicePlugged", {Added("/devices/mouse", 0x046D, 0xC077)},
                   DeviceChange::kNone},
        FilterCase{"UnknownIdsPlugged", {{Action::kAdded, "/devices/x", {}, {}}},
                   DeviceChange::kNone},
        FilterCase{"BoxPulled", {Removed("/devices/box0")}, DeviceChange::kRemoved},
        FilterCase{"OtherDevicePulled", {Removed("/devices/mouse")}, DeviceChange::kNone},
        FilterCase{"PresentBoxAddedAgain", {Added("/devices/box0")}, DeviceChange::kNone},
        FilterCase{"PulledAndPlugged", {Removed("/devices/box0"), Added("/devices/box1")},
                   DeviceChange::kArrived},
        FilterCase{"ChangedAttribute", {{Action::kOther, "/devices/box0", 0x04D8, 0x00DF}},
                   DeviceChange::kNone},
        FilterCase{"PluggedThenPulled", {Added("/devices/box1"), Removed("/devices/box1")},
                   DeviceChange::kArrived}),
    [](const auto& param) { return std::string(param.param.label); });

class HotPlugOnTheTransport : public testing::EmulatedBoxes {};

// The box is added to the emulated transport before its event is queued, so by the time TakeChange
// reports kArrived a fresh InitMCP2200 enumeration already counts two.
TEST_F(HotPlugOnTheTransport, AnArrivalIsABoxTheNextEnumerationFinds) {
  FakeMonitor monitor;
  AddBox();
  monitor.present = {"/devices/box0"};
  BoxChangeFilter filter(monitor);
  io.InitMCP2200(kKelvoVendorId, kKelvoProductId);
  ASSERT_EQ(io.GetNoOfDevices(), 1);

  AddBox();
  monitor.waiting.push_back(Added("/devices/box1"));
  ASSERT_EQ(filter.TakeChange(), DeviceChange::kArrived);
  io.InitMCP2200(kKelvoVendorId, kKelvoProductId);
  EXPECT_EQ(io.GetNoOfDevices(), 2);
}

}  // namespace
}  // namespace kelvo::hid

namespace kelvo::hid {
namespace {

// `product` is compared only when `vendor` is set; for the rejected forms it is left at 0.
struct HidIdCase {
  const char* text;
  std::optional<int> vendor;  // nullopt: not read as a HID_ID
  int product;
};

// HID_ID as the kernel writes it into a HID device's uevent, and what is not one.
TEST(HidIdProperty, ReadsVendorAndProductOfTheKernelsForm) {
  const HidIdCase cases[] = {
      {"0003:000004D8:000000DF", 0x04D8, 0x00DF},
      {"0003:000004d8:000000df", 0x04D8, 0x00DF},
      {"0005:0000046D:0000C077", 0x046D, 0xC077},
      {"0003:04D8:00DF", std::nullopt, 0},           // the device's kernel name, not its HID_ID
      {"0003:000004D8:000000DF.0001", std::nullopt, 0},
      {"0003:000104D8:000000DF", std::nullopt, 0},   // more than 16 bits
      {"0003;000004D8:000000DF", std::nullopt, 0},
      {"0003:0000+4D8:000000DF", std::nullopt, 0},
      {"0003:000004D8:000000DG", std::nullopt, 0},
      {"", std::nullopt, 0},
  };
  // Parsing must succeed exactly for the cases with a vendor; the field checks are skipped for the
  // rejected texts.
  for (const HidIdCase& c : cases) {
    const std::optional<HidIds> ids = ParseHidId(c.text);
    ASSERT_EQ(ids.has_value(), c.vendor.has_value()) << c.text;
    if (!ids) continue;
    EXPECT_EQ(ids->vendorId, *c.vendor) << c.text;
    EXPECT_EQ(ids->productId, c.product) << c.text;
  }
}

}  // namespace
}  // namespace kelvo::hid

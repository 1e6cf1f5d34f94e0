/*
 * Tests the Linux listing diagnosis on a FakeSystem that builds a sysfs and /dev tree in files.
 * FindUsbChips reads the chips and their HID functions from sysfs. DiagnoseListing sorts out why
 * no box can be listed, and ExplainDiagnosis turns that result, the rules file path and a group
 * probe into advice text. The fixture recomputes everything on each call, so a test can change the
 * fake system between calls. NodeProbe tests run on real temporary files, and UsbLocationOf maps a
 * hidraw node to its port, interface and serial ports.
 */
#include "simpleio/hid/usb_diagnosis.h"
#include "simpleio/hid/usb_location.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <grp.h>
#include <unistd.h>

#include "testing/temp_folder.h"
#include "tests/simpleio/hid/fake_system.h"

namespace kelvo::hid {
namespace {

using ::testing::HasSubstr;
using testing::FakeSystem;

// Rules file path handed to ExplainDiagnosis; the permission tests expect it back inside a "sudo
// cp" line.
constexpr const char* kRules = "/usr/lib/udev/rules.d/69-kelvousb.rules";

class ListingDiagnosis : public ::testing::Test {
 protected:
  // Nothing is cached: each call diagnoses the fake system as it stands now, so SetNode or
  // SetGroup before a call takes effect.
  Diagnosis Diagnose() { return DiagnoseListing(system.Roots(), system.Probe()); }
  // Runs Diagnose again each time, so two Explain calls in one test diagnose twice over the same
  // state.
  std::string Explain() { return ExplainDiagnosis(Diagnose(), kRules, system.GroupProbe()); }
  FakeSystem system;
};

// The chips come back ordered by USB name ("1-2" before "1-4"), not in the order they were added,
// and the 046d:c52b device is left out because it is not 04d8:00df.
TEST_F(ListingDiagnosis, FindsTheChipsWithTheirHidFunctionsDriversAndNodes) {
  system.AddUsbDevice("1-4", "04d8", "00df", "0001234");
  system.AddHidFunction("1-4", "0003:04D8:00DF.0007", "hid-generic", "hidraw5");
  // Added without a serial, so the chip's serial must read as an empty string.
  system.AddUsbDevice("1-2", "04d8", "00df");
  // An empty node name gives the function no hidraw node, the state a kernel driver other than
  // hid-generic leaves.
  system.AddHidFunction("1-2", "0003:04D8:00DF.0003", "mcp2200", "");
  system.AddUsbDevice("1-3", "046d", "c52b");

  const std::vector<UsbChip> chips = FindUsbChips(system.Sysfs());
  ASSERT_EQ(chips.size(), 2u);
  EXPECT_EQ(chips[0].usbName, "1-2");
  EXPECT_EQ(chips[0].serial, "");
  ASSERT_EQ(chips[0].hidFunctions.size(), 1u);
  EXPECT_EQ(chips[0].hidFunctions[0].name, "0003:04D8:00DF.0003");
  EXPECT_EQ(chips[0].hidFunctions[0].driver, "mcp2200");
  EXPECT_TRUE(chips[0].hidFunctions[0].hidrawNodes.empty());
  EXPECT_EQ(chips[1].usbName, "1-4");
  EXPECT_EQ(chips[1].serial, "0001234");
  ASSERT_EQ(chips[1].hidFunctions.size(), 1u);
  EXPECT_EQ(chips[1].hidFunctions[0].driver, "hid-generic");
  EXPECT_EQ(chips[1].hidFunctions[0].hidrawNodes, std::vector<std::string>{"hidraw5"});
}

TEST_F(ListingDiagnosis, NoChipOnTheUsb) {
  system.AddUsbDevice("1-3", "046d", "c52b");
  EXPECT_EQ(Diagnose().problem, ListingProblem::kNoUsbDevice);
  EXPECT_THAT(Explain(), HasSubstr("No MCP2200 box is connected"));
  EXPECT_THAT(Explain(), HasSubstr("lsusb -d 04d8:00df"));
}

TEST_F(ListingDiagnosis, NoSysfsAtAllMeansNoChip) {
  // A sysfs root that does not exist is read as no chip at all, not as an error of its own.
  const Diagnosis diagnosis = DiagnoseListing({system.Sysfs() / "absent", system.Dev()}, system.Probe());
  EXPECT_EQ(diagnosis.problem, ListingProblem::kNoUsbDevice);
}

TEST_F(ListingDiagnosis, KernelDriverHoldingTheChipIsNamedWithTheBlacklistFix) {
  system.AddUsbDevice("1-2", "04d8", "00df", "77");
  system.AddHidFunction("1-2", "0003:04D8:00DF.0003", "mcp2200", "");
  // A function bound to "mcp2200" with no node is kNoHidrawNode, and the text names the box by USB
  // name and serial and gives the blacklist and modprobe steps.
  EXPECT_EQ(Diagnose().problem, ListingProblem::kNoHidrawNode);
  const std::string text = Explain();
  EXPECT_THAT(text, HasSubstr("USB 1-2, serial 77"));
  EXPECT_THAT(text, HasSubstr("bound to the driver \"mcp2200\""));
  EXPECT_THAT(text, HasSubstr("blacklist hid_mcp2200"));
  EXPECT_THAT(text, HasSubstr("/etc/modprobe.d/"));
  EXPECT_THAT(text, HasSubstr("modprobe -r hid_mcp2200"));
}

TEST_F(ListingDiagnosis, ChipWithoutAnyHidDriverIsToldToReplug) {
  system.AddUsbDevice("1-2", "04d8", "00df");
  system.AddHidFunction("1-2", "0003:04D8:00DF.0003", "", "");
  // The same problem with an empty driver name gets different advice: replug, and no blacklist.
  EXPECT_EQ(Diagnose().problem, ListingProblem::kNoHidrawNode);
  EXPECT_THAT(Explain(), HasSubstr("no HID driver is bound"));
  EXPECT_THAT(Explain(), ::testing::Not(HasSubstr("blacklist")));
}

TEST_F(ListingDiagnosis, NodesThisUserMayNotOpenAskForTheUdevRule) {
  system.AddUsbDevice("1-2", "04d8", "00df");
  system.AddHidFunction("1-2", "0003:04D8:00DF.0003", "hid-generic", "hidraw2");
  system.SetNode("hidraw2", NodeState::kDenied);
  const Diagnosis diagnosis = Diagnose();
  EXPECT_EQ(diagnosis.problem, ListingProblem::kPermissionDenied);
  // deniedNodes holds full /dev paths, which the explanation quotes back.
  EXPECT_EQ(diagnosis.deniedNodes, std::vector<std::filesystem::path>{system.Dev() / "hidraw2"});
  const std::string text = Explain();
  EXPECT_THAT(text, HasSubstr((system.Dev() / "hidraw2").string() + " exists, but this user may not open it"));
  EXPECT_THAT(text, HasSubstr(std::string("sudo cp ") + kRules + " /etc/udev/rules.d/"));
  EXPECT_THAT(text, HasSubstr("udevadm control --reload-rules"));
  EXPECT_THAT(text, HasSubstr("plug it in again"));
}

// Which of the two is missing: the rule (the node is not the rule's group's)
// or this user's place in the rule's group.
TEST_F(ListingDiagnosis, ADeniedNodeTellsWhetherTheRuleOrTheGroupIsMissing) {
  // Each case sets the node's group and whether this user is in it, then lists phrases the text
  // must contain and phrases it must not.
  struct Case {
    NodeGroup group;
    std::vector<std::string> told;
    std::vector<std::string> notTold;
  };
  const std::string rule = std::string("sudo cp ") + kRules + " /etc/udev/rules.d/";
  // Traced: a node in group "root" or with no group name means the rule is not installed, so the
  // text says to copy it. Group "kelvousb" without the user means the rule is installed and the
  // user should be added and log in again. With the user in the group, the only advice left is to
  // replug.
  const Case cases[] = {
      {{"root", false}, {"not installed", "the node's group is root", rule, "adduser NAME kelvousb"},
       {"is installed"}},
      {{"", false}, {"not installed", "unnamed", rule}, {"is installed"}},
      {{"kelvousb", false}, {"is installed", "not in that group", "sudo adduser $USER kelvousb", "log in again"},
       {"sudo cp", "not installed"}},
      {{"kelvousb", true}, {"this user is in it", "plug it in again"}, {"sudo cp", "adduser"}},
  };
  system.AddUsbDevice("1-2", "04d8", "00df");
  system.AddHidFunction("1-2", "0003:04D8:00DF.0003", "hid-generic", "hidraw2");
  system.SetNode("hidraw2", NodeState::kDenied);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group.name + (c.group.userInGroup ? " with the user" : " without the user"));
    // SetGroup overwrites the one node's group in each round, so the cases do not build on each
    // other.
    system.SetGroup("hidraw2", c.group);
    const std::string text = Explain();
    EXPECT_THAT(text, HasSubstr("exists, but this user may not open it"));
    for (const std::string& told : c.told) EXPECT_THAT(text, HasSubstr(told));
    for (const std::string& notTold : c.notTold) EXPECT_THAT(text, ::testing::Not(HasSubstr(notTold)));
  }
}

TEST_F(ListingDiagnosis, OneOpenableNodeIsNoProblem) {
  system.AddUsbDevice("1-2", "04d8", "00df");
  system.AddHidFunction("1-2", "0003:04D8:00DF.0003", "hid-generic", "hidraw2");
  system.AddUsbDevice("1-3", "04d8", "00df");
  system.AddHidFunction("1-3", "0003:04D8:00DF.0004", "hid-generic", "hidraw3");
  system.SetNode("hidraw2", NodeState::kDenied);
  // One denied node does not make a problem while another chip's node can be opened.
  EXPECT_EQ(Diagnose().problem, ListingProblem::kNone);
}

TEST_F(ListingDiagnosis, NodeKnownToSysfsButAbsentFromDevIsNoPermissionProblem) {
  system.AddUsbDevice("1-2", "04d8", "00df");
  system.AddHidFunction("1-2", "0003:04D8:00DF.0003", "hid-generic", "hidraw2");
  // The node stays known to sysfs but is gone from /dev, so it counts as missing rather than
  // denied.
  std::filesystem::remove(system.Dev() / "hidraw2");
  const Diagnosis diagnosis = Diagnose();
  // No problem is reported, yet the node is listed in missingNodes and still mentioned in the
  // text.
  EXPECT_EQ(diagnosis.problem, ListingProblem::kNone);
  EXPECT_EQ(diagnosis.missingNodes, std::vector<std::filesystem::path>{system.Dev() / "hidraw2"});
  EXPECT_THAT(Explain(), HasSubstr("missing from /dev"));
}

TEST(NodeProbe, TellsAMissingNodeFromAnAccessibleOne) {
  const kelvo::testing::TempFolder folder("kelvo-probe");
  const auto file = folder.Path() / "node";
  std::ofstream(file) << "x";
  EXPECT_EQ(ProbeNode(file), NodeState::kAccessible);
  std::filesystem::remove(file);
  // Once the file is removed, the same path probes as kMissing.
  EXPECT_EQ(ProbeNode(file), NodeState::kMissing);
}

TEST(NodeProbe, TellsTheNodesGroupAndWhetherThisProcessIsInIt) {
  const kelvo::testing::TempFolder folder("kelvo-probe");
  const auto file = folder.Path() / "node";
  std::ofstream(file) << "x";
  // A file this process just created carries the process's effective group, so the probe must name
  // that group and report the user as in it.
  const NodeGroup group = GroupOfNode(file);
  const struct group* own = getgrgid(getegid());
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(group.name, own->gr_name);
  EXPECT_TRUE(group.userInGroup);
  // A path that does not exist gives an empty group name.
  EXPECT_EQ(GroupOfNode(folder.Path() / "absent").name, "");
}

}  // namespace
}  // namespace kelvo::hid

namespace kelvo::hid {
namespace {

using testing::FakeSystem;

// Where a hidraw node's device is plugged in: the port path (behind a hub
// too), the HID function's interface and the chip's serial ports; nothing
// for a HID device with no USB device above it or for a node sysfs does
// not know.
TEST(UsbLocation, IsThePortPathInterfaceAndSerialPortsOfTheUsbDevice) {
  FakeSystem system;
  // "1-1.4" is a port behind a hub; the serial port added next belongs to the same USB device.
  system.AddUsbDevice("1-1.4", "04d8", "00df", "A");
  system.AddHidFunction("1-1.4", "0003:04D8:00DF.0002", "hid-generic", "hidraw2");
  system.AddSerialPort("1-1.4", "ttyACM1");
  system.AddUsbDevice("2-1", "04d8", "00df", "B");
  system.AddHidFunction("2-1", "0003:04D8:00DF.0003", "hid-generic", "hidraw3");
  // A hidraw node under the virtual uhid tree is linked into class/hidraw, so sysfs knows it even
  // though no USB device sits above it.
  const auto uhid = system.Sysfs() / "devices" / "virtual" / "misc" / "uhid" / "0003:04D8:00DF.0004" / "hidraw";
  std::filesystem::create_directories(uhid / "hidraw4");
  std::filesystem::create_directory_symlink(uhid / "hidraw4", system.Sysfs() / "class" / "hidraw" / "hidraw4");

  const auto hub = UsbLocationOf(system.Sysfs(), "/dev/hidraw2");
  ASSERT_TRUE(hub.has_value());
  EXPECT_EQ(hub->port, "1-1.4");
  EXPECT_EQ(hub->interface, 2);
  EXPECT_EQ(hub->serialPorts, std::vector<std::string>{"ttyACM1"});
  // A bare node name is accepted as well as a /dev path.
  const auto bare = UsbLocationOf(system.Sysfs(), "hidraw3");
  ASSERT_TRUE(bare.has_value());
  EXPECT_EQ(bare->port, "2-1");
  EXPECT_TRUE(bare->serialPorts.empty());
  EXPECT_FALSE(UsbLocationOf(system.Sysfs(), "/dev/hidraw4").has_value()) << "uhid: no USB device above it";
  EXPECT_FALSE(UsbLocationOf(system.Sysfs(), "/dev/hidraw9").has_value()) << "a node sysfs does not know";
}

}  // namespace
}  // namespace kelvo::hid

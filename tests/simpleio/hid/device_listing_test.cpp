/*
 * Runs the simpleio-hid command through RunHidTool with an argument list and a ListingContext
 * built from the emulated bus, a fake system tree, the local rules path and a group probe,
 * capturing stdout and stderr in string streams. Each test puts boxes on the bus or USB devices in
 * the fake system, then checks the exit code (0 when listed, 1 when a box is missing or cannot be
 * opened or read, 2 for bad arguments) and the text. The expected lines number the boxes in path
 * order, not in the order they were added.
 */
#include "simpleio/hid/device_listing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "tests/simpleio/hid/emulated_boxes.h"
#include "tests/simpleio/hid/fake_system.h"

namespace kelvo::hid {
namespace {

using ::testing::HasSubstr;
using testing::ChipWithAlias;
using testing::EmulatedBoxes;
using testing::FakeSystem;

// Passed as the rules path; stderr must name it when no rules are installed, and must not when the
// group is the only problem.
constexpr const char* kLocalRules = "/usr/local/lib/udev/rules.d/69-kelvousb.rules";

class Listing : public EmulatedBoxes {
 protected:
  // A new context is built on each call, but `out` and `err` keep their text across calls within a
  // test, which is why the help test checks substrings.
  int List(std::vector<const char*> args = {"simpleio-hid", "list"}) {
    const ListingContext context{bus, system.Roots(), system.Probe(), kLocalRules, system.GroupProbe()};
    return RunHidTool(static_cast<int>(args.size()), args.data(), context, out, err);
  }
  FakeSystem system;
  std::ostringstream out, err;
};

// Latches 0x08 show as GP3=1 and inputs 0x01 as GP0=1, while an empty serial is still printed as
// "".
TEST_F(Listing, ShowsPathSerialAliasAndPinsOfEveryBox) {
  sim::SimChip on = ChipWithAlias(u"Büro-KL3");
  on.latches = 0x08;
  on.inputs = 0x01;
  bus.AddBox("/dev/hidraw4", u"0000981", on);
  bus.AddBox("/dev/hidraw1", u"", ChipWithAlias(u"Lager"));
  EXPECT_EQ(List(), 0);
  EXPECT_EQ(out.str(),
            "0: /dev/hidraw1  serial \"\"  alias \"Lager\"  GP0=0 GP1=0 GP2=0 GP3=0 GP4=0 GP5=0 GP6=0 GP7=0\n"
            "1: /dev/hidraw4  serial \"0000981\"  alias \"Büro-KL3\"  GP0=1 GP1=0 GP2=0 GP3=1 GP4=0 GP5=0 GP6=0 GP7=0\n");
  EXPECT_EQ(err.str(), "");
}

// A box on the USB shows where: its port, the HID function's interface and
// the serial port of the chip's other function; a HID device without a USB
// device above it shows none of these.
TEST_F(Listing, ShowsTheUsbPortInterfaceAndSerialPortOfABoxOnTheUsb) {
  // Box 1-2 has a HID function and a serial port, box 1-3 only the HID function, and hidraw1 has
  // no USB device above it, so the three lines differ only in their USB suffix.
  system.AddUsbDevice("1-2", "04d8", "00df", "0000981");
  system.AddHidFunction("1-2", "0003:04D8:00DF.0003", "hid-generic", "hidraw4");
  system.AddSerialPort("1-2", "ttyACM0");
  system.AddUsbDevice("1-3", "04d8", "00df", "0000982");
  system.AddHidFunction("1-3", "0003:04D8:00DF.0004", "hid-generic", "hidraw5");
  bus.AddBox("/dev/hidraw4", u"0000981", ChipWithAlias(u"Büro"));
  bus.AddBox("/dev/hidraw5", u"0000982", ChipWithAlias(u"Flur"));
  bus.AddBox("/dev/hidraw1", u"", ChipWithAlias(u"Lager"));
  EXPECT_EQ(List(), 0);
  const std::string pins = "  GP0=0 GP1=0 GP2=0 GP3=0 GP4=0 GP5=0 GP6=0 GP7=0";
  EXPECT_EQ(out.str(),
            "0: /dev/hidraw1  serial \"\"  alias \"Lager\"" + pins + "\n"
            "1: /dev/hidraw4  serial \"0000981\"  alias \"Büro\"" + pins + "  USB 1-2 interface 2, serial port " +
            (system.Dev() / "ttyACM0").string() + "\n"
            "2: /dev/hidraw5  serial \"0000982\"  alias \"Flur\"" + pins + "  USB 1-3 interface 2, no serial port\n");
  EXPECT_EQ(err.str(), "");
}

TEST_F(Listing, MarksAnInvalidAliasRecord) {
  sim::SimChip chip = ChipWithAlias(u"kaputt");
  // Overwriting one byte of the stored record makes its alias unreadable; the box is still listed
  // and the exit stays 0.
  chip.eeprom[250] = 0xAA;
  bus.AddBox("/dev/hidraw0", u"1", chip);
  EXPECT_EQ(List(), 0);
  EXPECT_THAT(out.str(), HasSubstr("alias invalid"));
}

// With nothing found, stdout stays empty and the exit is 1.
TEST_F(Listing, WithoutAnyDeviceSaysWhyOnStderr) {
  EXPECT_EQ(List(), 1);
  EXPECT_EQ(out.str(), "");
  EXPECT_THAT(err.str(), HasSubstr("No MCP2200 box is connected"));
}

// The USB device's HID function is bound to the mcp2200 driver and has no hidraw node, so the tool
// gives blacklist advice instead of a listing.
TEST_F(Listing, WithTheKernelDriverHoldingTheChipSaysHowToBlacklistIt) {
  system.AddUsbDevice("3-1", "04d8", "00df");
  system.AddHidFunction("3-1", "0003:04D8:00DF.0001", "mcp2200", "");
  EXPECT_EQ(List(), 1);
  EXPECT_THAT(err.str(), HasSubstr("blacklist hid_mcp2200"));
}

// One box that cannot be opened fails the run even though the other is listed; the advice names
// kLocalRules because the probe finds no rules installed there.
TEST_F(Listing, BoxThisUserMayNotOpenGetsTheUdevFixAndAFailingExit) {
  bus.AddBox("/dev/hidraw0", u"1", ChipWithAlias(u"a"));
  bus.AddBox("/dev/hidraw1", u"2", ChipWithAlias(u"b")).permissionDenied = true;
  EXPECT_EQ(List(), 1);
  EXPECT_THAT(out.str(), HasSubstr("alias \"a\""));
  EXPECT_THAT(out.str(), ::testing::Not(HasSubstr("hidraw1")));
  EXPECT_THAT(err.str(), HasSubstr("/dev/hidraw1 exists, but this user may not open it"));
  EXPECT_THAT(err.str(), HasSubstr(kLocalRules));
  EXPECT_THAT(err.str(), HasSubstr("not installed"));
}

// Here the node belongs to the rules' group and the user is not in it, so the advice is to join
// the group rather than to install rules.
TEST_F(Listing, BoxOfTheRulesGroupThisUserIsNotInNamesTheGroup) {
  bus.AddBox("/dev/hidraw1", u"2", ChipWithAlias(u"b")).permissionDenied = true;
  system.SetGroup("/dev/hidraw1", {"kelvousb", false});
  EXPECT_EQ(List(), 1);
  EXPECT_THAT(err.str(), HasSubstr("/dev/hidraw1 exists, but this user may not open it"));
  EXPECT_THAT(err.str(), HasSubstr("sudo adduser $USER kelvousb"));
  EXPECT_THAT(err.str(), ::testing::Not(HasSubstr(kLocalRules)));
}

TEST_F(Listing, BoxWhosePinsCannotBeReadFails) {
  bus.AddBox("/dev/hidraw0", u"1", ChipWithAlias(u"a"));
  // 22 EEPROM reads succeed, then READ_ALL times out twice.
  auto& box = bus.Box("/dev/hidraw0");
  // One fault is used per read in order, so the first 22 cover the EEPROM reads and the two
  // timeouts hit READ_ALL and its retry.
  box.readFaults.assign(22, ReadFault::kOnTime);
  box.readFaults.insert(box.readFaults.end(), {ReadFault::kTimeout, ReadFault::kTimeout});
  EXPECT_EQ(List(), 1);
  EXPECT_THAT(err.str(), HasSubstr("pin levels could not be read"));
}

// Zero enumerations shows that the arguments are checked before any box is looked for.
TEST_F(Listing, AnythingButListPrintsTheUsage) {
  EXPECT_EQ(List({"simpleio-hid"}), 2);
  EXPECT_EQ(List({"simpleio-hid", "show"}), 2);
  EXPECT_THAT(err.str(), HasSubstr("usage: simpleio-hid list"));
  EXPECT_EQ(bus.Enumerations(), 0);
}

// Both the help and version outputs are written without enumerating; the version text comes from
// the KELVO_PROJECT_VERSION build definition.
TEST_F(Listing, HelpAndVersionAskNoBoxAndGoToStdout) {
  bus.AddBox("/dev/hidraw0", u"1", ChipWithAlias(u"a"));
  EXPECT_EQ(List({"simpleio-hid", "--help"}), 0);
  EXPECT_THAT(out.str(), HasSubstr("usage: simpleio-hid list"));
  EXPECT_EQ(List({"simpleio-hid", "--version"}), 0);
  EXPECT_THAT(out.str(), HasSubstr("simpleio-hid " KELVO_PROJECT_VERSION "\n"));
  EXPECT_EQ(err.str(), "");
  EXPECT_EQ(bus.Enumerations(), 0);
}

}  // namespace
}  // namespace kelvo::hid

#pragma once
// Why no MCP2200 can be listed on Linux, read from sysfs and /dev: no chip
// on the USB at all, a chip whose HID function has no hidraw node (the
// kernel's own MCP2200 driver holds it), or hidraw nodes this user may not
// open. The roots are parameters so that a fake tree can stand in.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "simpleio/hid/node_probe.h"

namespace kelvo::hid {

struct SystemRoots {
  std::filesystem::path sysfs = "/sys";
  std::filesystem::path dev = "/dev";
};

// Whether a device node can be opened for reading and writing; ProbeNode
// on the running system.
using NodeProbe = std::function<NodeState(const std::filesystem::path& node)>;
// A node's group and whether this user is in it; GroupOfNode on the
// running system.
using NodeGroupProbe = std::function<NodeGroup(const std::filesystem::path& node)>;

// The group that the program's udev rule gives the boxes' nodes to, which
// the package makes for its service and adds users to.
inline constexpr const char* kBoxGroup = "kelvousb";

struct HidFunction {
  std::string name;                      // "0003:04D8:00DF.0001"
  std::string driver;                    // the HID driver bound to it, empty for none
  std::vector<std::string> hidrawNodes;  // "hidraw3"
};

struct UsbChip {
  std::string usbName;  // "1-2", the device's name under /sys/bus/usb/devices
  std::string serial;
  std::vector<HidFunction> hidFunctions;
};

// Every USB device with idVendor 04d8 and idProduct 00df, sorted by name.
std::vector<UsbChip> FindUsbChips(const std::filesystem::path& sysfs);

enum class ListingProblem {
  kNone,              // hidraw nodes exist and can be opened
  kNoUsbDevice,       // no chip on the USB
  kNoHidrawNode,      // chips, but none has a hidraw node
  kPermissionDenied,  // hidraw nodes, none of them opens for this user
};

struct Diagnosis {
  ListingProblem problem = ListingProblem::kNone;
  std::vector<UsbChip> chips;
  std::vector<std::filesystem::path> deniedNodes;
  std::vector<std::filesystem::path> missingNodes;  // in sysfs, absent from /dev
};

Diagnosis DiagnoseListing(const SystemRoots& roots, const NodeProbe& probe);

// The explanation and the fix, several lines, each ending in '\n'.
// `udevRulesFile` is where the program's rule file was installed.
std::string ExplainDiagnosis(const Diagnosis& diagnosis, const std::string& udevRulesFile,
                             const NodeGroupProbe& groupOf);
// The fix for a hidraw node that refused to open for lack of permission:
// the rule where the node is not in the rule's group (the rule is not
// installed, or the box was plugged in before it was), the group where it
// is and this user is not in it.
std::string ExplainPermissionDenied(const std::string& node, const NodeGroup& group,
                                    const std::string& udevRulesFile);

}  // namespace kelvo::hid

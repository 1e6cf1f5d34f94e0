/*
 * Finds why no MCP2200 can be listed. It reads sysfs for every USB device with vendor 04d8 and
 * product 00df, collects each one's HID functions, their bound driver and their hidraw nodes, and
 * then probes those nodes under /dev. DiagnoseListing fills a Diagnosis in that order and picks
 * one problem. ExplainDiagnosis turns that problem into text with shell commands the user can run.
 * The node and group probes are passed in as functions, so a fake tree and fake permissions can
 * stand in. Every folder walk sorts its names, so the output order does not depend on the order
 * the folders list them in.
 */
#include "simpleio/hid/usb_diagnosis.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <system_error>

namespace kelvo::hid {
namespace fs = std::filesystem;
namespace {

// These are compared with the idVendor and idProduct attributes exactly as read, so they stay in
// the lowercase hex that those sysfs files hold.
constexpr const char* kVendorId = "04d8";
constexpr const char* kProductId = "00df";
// The HID function of a chip is named bus:vendor:product.instance.
constexpr const char* kHidNameTag = ":04D8:00DF.";
// The HID function sits in an interface folder below the USB device
// (1-2/1-2:1.2/0003:04D8:00DF.0001): no need to look deeper.
constexpr int kHidFunctionDepth = 1;

// The first line of a sysfs attribute, empty when it cannot be read.
std::string Attribute(const fs::path& file) {
  // A missing or unreadable file leaves the stream failed, so getline leaves the line empty
  // instead of throwing.
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

std::vector<std::string> SortedNames(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  // With the error_code form, a missing or unreadable folder yields no entries instead of throwing
  // an exception.
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

HidFunction ReadHidFunction(const fs::path& folder) {
  HidFunction function;
  function.name = folder.filename().string();
  std::error_code error;
  // The driver link points into the driver's own folder, whose last name is the driver's name.
  // When there is no link, no driver is bound and the field stays empty.
  const fs::path driver = fs::read_symlink(folder / "driver", error);
  if (!error) function.driver = driver.filename().string();
  function.hidrawNodes = SortedNames(folder / "hidraw");
  return function;
}

std::vector<HidFunction> FindHidFunctions(const fs::path& usbDevice) {
  std::vector<HidFunction> functions;
  std::error_code error;
  // skip_permission_denied and the error_code stop an unreadable subfolder from throwing an
  // exception. Any error raised while advancing ends the loop.
  fs::recursive_directory_iterator it(usbDevice, fs::directory_options::skip_permission_denied, error);
  for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    // Entries directly in the device folder are at depth 0. Recursion stops at depth 1, so an
    // interface's child, such as the HID function folder, is seen but never entered.
    if (it.depth() >= kHidFunctionDepth) it.disable_recursion_pending();
    const std::string name = it->path().filename().string();
    if (name.find(kHidNameTag) != std::string::npos && it->is_directory(error)) {
      functions.push_back(ReadHidFunction(it->path()));
    }
  }
  // The functions are sorted by name, so when there are several, the first bound driver in this
  // order is the one ExplainNoHidraw reports.
  std::sort(functions.begin(), functions.end(),
            [](const HidFunction& a, const HidFunction& b) { return a.name < b.name; });
  return functions;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string ChipName(const UsbChip& chip) {
  // For example, usbName 1-2 with serial ABC gives "USB 1-2, serial ABC"; without a serial it
  // gives just "USB 1-2".
  std::string name = "USB " + chip.usbName;
  if (!chip.serial.empty()) name += ", serial " + chip.serial;
  return name;
}

std::string ExplainNoUsbDevice(const Diagnosis&) {
  return "No MCP2200 box is connected: no USB device 04d8:00df in /sys/bus/usb/devices.\n"
         "Plug the box in (and check with: lsusb -d 04d8:00df).\n";
}

std::string ExplainNoHidraw(const Diagnosis& diagnosis) {
  std::ostringstream text;
  bool kernelDriver = false;
  for (const UsbChip& chip : diagnosis.chips) {
    text << "The MCP2200 box at " << ChipName(chip) << " is connected, but has no hidraw node";
    std::vector<std::string> drivers;
    for (const HidFunction& function : chip.hidFunctions) {
      if (!function.driver.empty()) drivers.push_back(function.driver);
    }
    // A chip with no HID function at all also ends up here, because its list of drivers stays
    // empty.
    if (drivers.empty()) {
      text << ": no HID driver is bound to it.\n";
    } else {
      text << ": its HID function is bound to the driver " << Quoted(drivers.front()) << ".\n";
      // The flag stays set once any chip's first bound driver is something other than hid-generic.
      // The advice then points at the kernel module rather than only a re-plug.
      kernelDriver = kernelDriver || drivers.front() != "hid-generic";
    }
  }
  if (kernelDriver) {
    text << "From Linux 6.8 the kernel's own MCP2200 GPIO driver (module hid_mcp2200) takes the chip\n"
            "and hides it from hidraw. Keep that module away from it:\n"
            "  echo 'blacklist hid_mcp2200' | sudo tee /etc/modprobe.d/kelvousb.conf\n"
            "  sudo modprobe -r hid_mcp2200\n"
            "then unplug the box and plug it in again.\n";
  } else {
    text << "Unplug the box and plug it in again; if that does not help, load the generic HID driver\n"
            "(sudo modprobe hid-generic) and re-plug.\n";
  }
  return text.str();
}

std::string ExplainDenied(const Diagnosis& diagnosis, const std::string& udevRulesFile,
                          const NodeGroupProbe& groupOf) {
  std::string text;
  // There is one explanation for each denied node, and each asks for that node's group afresh.
  // Each explanation ends in a newline, so they are joined without a separator.
  for (const fs::path& node : diagnosis.deniedNodes) {
    text += ExplainPermissionDenied(node.string(), groupOf(node), udevRulesFile);
  }
  return text;
}

std::string ExplainNothingWrong(const Diagnosis& diagnosis) {
  std::string text = "The MCP2200's hidraw nodes exist and can be opened, yet the HID library listed no device";
  // DiagnoseListing does not treat nodes missing from /dev as a problem, so they are only
  // mentioned here.
  text += diagnosis.missingNodes.empty() ? ".\n" : " (some nodes are missing from /dev).\n";
  return text + "Unplug the box and plug it in again.\n";
}

}  // namespace

std::vector<UsbChip> FindUsbChips(const fs::path& sysfs) {
  std::vector<UsbChip> chips;
  const fs::path devices = sysfs / "bus" / "usb" / "devices";
  for (const std::string& name : SortedNames(devices)) {
    const fs::path device = devices / name;
    // An entry whose attributes cannot be read compares as empty and is skipped. This also drops
    // the interface folders listed alongside devices, which have no idVendor.
    if (Attribute(device / "idVendor") != kVendorId || Attribute(device / "idProduct") != kProductId) {
      continue;
    }
    std::error_code error;
    // The walk uses the resolved path when canonical succeeds; when it fails, it falls back to the
    // entry's own path under devices.
    const fs::path real = fs::canonical(device, error);
    chips.push_back({name, Attribute(device / "serial"), FindHidFunctions(error ? device : real)});
  }
  return chips;
}

Diagnosis DiagnoseListing(const SystemRoots& roots, const NodeProbe& probe) {
  Diagnosis diagnosis;
  diagnosis.chips = FindUsbChips(roots.sysfs);
  bool anyNode = false;
  bool anyAccessible = false;
  for (const UsbChip& chip : diagnosis.chips) {
    for (const HidFunction& function : chip.hidFunctions) {
      for (const std::string& node : function.hidrawNodes) {
        anyNode = true;
        const fs::path path = roots.dev / node;
        switch (probe(path)) {
          case NodeState::kAccessible: anyAccessible = true; break;
          case NodeState::kDenied: diagnosis.deniedNodes.push_back(path); break;
          case NodeState::kMissing: diagnosis.missingNodes.push_back(path); break;
        }
      }
    }
  }
  // Only the first case that matches applies: no chips, then no node at all, then every probed
  // node refused. One denied node and one accessible node give kNone, and so do nodes that are all
  // missing, because neither leaves a node refused with none open.
  if (diagnosis.chips.empty()) {
    diagnosis.problem = ListingProblem::kNoUsbDevice;
  } else if (!anyNode) {
    diagnosis.problem = ListingProblem::kNoHidrawNode;
  } else if (!anyAccessible && !diagnosis.deniedNodes.empty()) {
    diagnosis.problem = ListingProblem::kPermissionDenied;
  }
  return diagnosis;
}

std::string ExplainDiagnosis(const Diagnosis& diagnosis, const std::string& udevRulesFile,
                             const NodeGroupProbe& groupOf) {
  // kNone falls through to the text saying that nothing visible is wrong.
  switch (diagnosis.problem) {
    case ListingProblem::kNoUsbDevice: return ExplainNoUsbDevice(diagnosis);
    case ListingProblem::kNoHidrawNode: return ExplainNoHidraw(diagnosis);
    case ListingProblem::kPermissionDenied: return ExplainDenied(diagnosis, udevRulesFile, groupOf);
    case ListingProblem::kNone: break;
  }
  return ExplainNothingWrong(diagnosis);
}

std::string ExplainPermissionDenied(const std::string& node, const NodeGroup& group,
                                    const std::string& udevRulesFile) {
  // The value is copied into a std::string so that the comparisons below compare text and not
  // pointers.
  const std::string boxGroup = kBoxGroup;
  std::string text = node + " exists, but this user may not open it.\n";
  // The cases are tested in order. A node outside the box group means the rule did not apply to
  // it. Otherwise this process's membership decides between rights changed after the rule ran and
  // a user missing from the group.
  if (group.name != boxGroup) {
    return text + "The program's udev rule has not given it to the group " + boxGroup + " (the node's group is " +
           (group.name.empty() ? std::string("unnamed") : group.name) +
           "): the rule is not installed, or the box was plugged in before it was.\n"
           "Install the rule and re-plug the box:\n"
           "  sudo cp " + udevRulesFile + " /etc/udev/rules.d/\n"
           "  sudo udevadm control --reload-rules\n"
           "then unplug the box and plug it in again. The rule gives the seated user access, and\n"
           "the group " + boxGroup + ": add other users to it with: sudo adduser NAME " + boxGroup + "\n";
  }
  if (group.userInGroup) {
    return text + "The node belongs to the group " + boxGroup +
           " and this user is in it: the node's rights were changed since the rule gave them;\n"
           "unplug the box and plug it in again.\n";
  }
  // This is reached when the node is in the box group but this process lacks that group. A group
  // added since login lands here too, because only the process's current groups are checked.
  return text + "The udev rule is installed and gives the node to the group " + boxGroup +
         ", but this user is not in that group.\n"
         "Add the user to it, then log in again (a new group counts from the next login):\n"
         "  sudo adduser $USER " + boxGroup + "\n";
}

}  // namespace kelvo::hid

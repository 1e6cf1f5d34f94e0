/*
 * Resolves a hidraw node's sysfs class link to the real device path and walks that path from the
 * root. Each folder named like a USB interface yields its port, its interface number and the tty
 * nodes under its USB device's interfaces, and the last one found is returned.
 */
#include "simpleio/hid/usb_location.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <system_error>

namespace kelvo::hid {
namespace fs = std::filesystem;
namespace {

// The tty nodes of the USB device's interfaces (1-1:1.0/tty/ttyACM0).
std::vector<std::string> SerialPortsOf(const fs::path& usbDevice, const std::string& port) {
  std::vector<std::string> ports;
  std::error_code error;
  for (const auto& interface : fs::directory_iterator(usbDevice, error)) {
    // Keeps only this device's interface folders; a child device such as 1-1.2.1 lacks the colon
    // right after the port.
    if (interface.path().filename().string().rfind(port + ":", 0) != 0) continue;
    std::error_code none;
    for (const auto& tty : fs::directory_iterator(interface.path() / "tty", none)) {
      ports.push_back(tty.path().filename().string());
    }
  }
  std::sort(ports.begin(), ports.end());
  return ports;
}

}  // namespace

std::optional<UsbLocation> UsbLocationOf(const fs::path& sysfs, const std::string& node) {
  std::error_code error;
  // filename() makes "/dev/hidraw3" and "hidraw3" alike; a node with no class entry fails here.
  const fs::path device = fs::canonical(sysfs / "class" / "hidraw" / fs::path(node).filename(), error);
  if (error) return std::nullopt;
  // An interface folder is named after its device: port path, then
  // ":configuration.interface" (1-1.2:1.2).
  static const std::regex interfaceName(R"(([0-9]+-[0-9.]+):[0-9]+\.[0-9]+)");
  std::optional<UsbLocation> found;
  fs::path walked;
  for (const fs::path& part : device) {
    walked /= part;
    std::smatch match;
    const std::string name = part.string();
    if (!std::regex_match(name, match, interfaceName)) continue;
    UsbLocation location;
    location.port = match[1];
    std::ifstream number(walked / "bInterfaceNumber");
    std::string hex;
    // The file holds hex text ("0a" gives 10); if nothing can be read, the number stays -1.
    if (number >> hex) location.interface = static_cast<int>(std::strtol(hex.c_str(), nullptr, 16));
    location.serialPorts = SerialPortsOf(walked.parent_path(), location.port);
    found = location;  // the innermost interface, should a hub's come first
  }
  // Empty when no folder on the path matched the interface pattern.
  return found;
}

}  // namespace kelvo::hid

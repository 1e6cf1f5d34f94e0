#pragma once
// Where a hidraw node's device is plugged in, read from sysfs: the USB
// device's name, which is its port path ("1-1.2": bus 1, port 1, then port
// 2 of a hub), fixed for as long as the box stays in that port, and the
// number of the HID function's interface, and the serial ports of the
// device's other interfaces (the MCP2200's CDC-ACM function: "ttyACM0"). A
// HID device without a USB device
// above it (uhid, Bluetooth) has none.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kelvo::hid {

struct UsbLocation {
  std::string port;     // "1-1.2"
  int interface = -1;   // bInterfaceNumber of the HID function's interface
  std::vector<std::string> serialPorts;  // tty names, sorted
};

// `node` is a hidraw path ("/dev/hidraw3") or name ("hidraw3").
std::optional<UsbLocation> UsbLocationOf(const std::filesystem::path& sysfs, const std::string& node);

}  // namespace kelvo::hid

#pragma once
// A Linux system in a temporary folder, as far as the diagnosis reads it:
// sysfs with USB devices, their interfaces and HID functions laid out as the
// kernel does (devices under /sys/devices, links in /sys/bus/usb/devices,
// drivers as links), device nodes in /dev, and which nodes this user may
// open.
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "simpleio/hid/usb_diagnosis.h"
#include "testing/temp_folder.h"

namespace kelvo::hid::testing {

class FakeSystem {
 public:
  FakeSystem() {
    std::filesystem::create_directories(Sysfs() / "bus" / "usb" / "devices");
    std::filesystem::create_directories(Dev());
  }
  FakeSystem(const FakeSystem&) = delete;
  FakeSystem& operator=(const FakeSystem&) = delete;

  std::filesystem::path Sysfs() const { return root_ / "sys"; }
  std::filesystem::path Dev() const { return root_ / "dev"; }
  SystemRoots Roots() const { return {Sysfs(), Dev()}; }

  // A USB device "1-2" with its ID files, linked from /sys/bus/usb/devices.
  void AddUsbDevice(const std::string& name, const std::string& vendor, const std::string& product,
                    const std::string& serial = "") {
    const auto device = DevicePath(name);
    std::filesystem::create_directories(device / "power");
    Write(device / "idVendor", vendor);
    Write(device / "idProduct", product);
    if (!serial.empty()) Write(device / "serial", serial);
    std::filesystem::create_directory_symlink(device, UsbDevices() / name);
  }

  // The HID function of interface 2, bound to `driver` (none when empty),
  // with a hidraw node when `hidraw` is not empty.
  void AddHidFunction(const std::string& usbName, const std::string& hidName, const std::string& driver,
                      const std::string& hidraw) {
    const auto interface = DevicePath(usbName) / (usbName + ":1.2");
    const auto function = interface / hidName;
    std::filesystem::create_directories(function);
    Write(interface / "bInterfaceNumber", "02");
    if (!std::filesystem::exists(UsbDevices() / (usbName + ":1.2"))) {
      std::filesystem::create_directory_symlink(interface, UsbDevices() / (usbName + ":1.2"));
    }
    if (!driver.empty()) {
      const auto driverFolder = Sysfs() / "bus" / "hid" / "drivers" / driver;
      std::filesystem::create_directories(driverFolder);
      std::filesystem::create_directory_symlink(driverFolder, function / "driver");
    }
    if (!hidraw.empty()) {
      std::filesystem::create_directories(function / "hidraw" / hidraw);
      std::filesystem::create_directories(Sysfs() / "class" / "hidraw");
      std::filesystem::create_directory_symlink(function / "hidraw" / hidraw, Sysfs() / "class" / "hidraw" / hidraw);
      Write(Dev() / hidraw, "");
    }
  }

  // The CDC-ACM function's serial port of a USB device, at interface 0.
  void AddSerialPort(const std::string& usbName, const std::string& tty) {
    std::filesystem::create_directories(DevicePath(usbName) / (usbName + ":1.0") / "tty" / tty);
    Write(Dev() / tty, "");
  }

  void SetNode(const std::string& node, NodeState state) { nodes_[Dev() / node] = state; }
  // A node's group as the system tells it (a path outside Dev() as given);
  // root's, without this user, unless SetGroup says otherwise.
  void SetGroup(const std::filesystem::path& node, NodeGroup group) {
    groups_[node.is_absolute() ? node : Dev() / node] = std::move(group);
  }
  NodeGroupProbe GroupProbe() const {
    return [this](const std::filesystem::path& node) {
      const auto it = groups_.find(node);
      return it != groups_.end() ? it->second : NodeGroup{"root", false};
    };
  }
  // Nodes are accessible unless SetNode says otherwise, missing when absent.
  NodeProbe Probe() const {
    return [this](const std::filesystem::path& node) {
      const auto it = nodes_.find(node);
      if (it != nodes_.end()) return it->second;
      return std::filesystem::exists(node) ? NodeState::kAccessible : NodeState::kMissing;
    };
  }

 private:
  std::filesystem::path UsbDevices() const { return Sysfs() / "bus" / "usb" / "devices"; }
  std::filesystem::path DevicePath(const std::string& name) const {
    return Sysfs() / "devices" / "pci0000:00" / "0000:00:14.0" / "usb1" / name;
  }
  static void Write(const std::filesystem::path& file, const std::string& line) {
    std::ofstream(file) << line << "\n";
  }

  kelvo::testing::TempFolder folder_{"kelvo-fake-sys"};
  std::filesystem::path root_ = folder_.Path();
  std::map<std::filesystem::path, NodeState> nodes_;
  std::map<std::filesystem::path, NodeGroup> groups_;
};

}  // namespace kelvo::hid::testing

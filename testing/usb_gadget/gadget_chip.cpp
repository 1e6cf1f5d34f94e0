#include "testing/usb_gadget/gadget_chip.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "testing/kernel_chips/report_descriptor.h"

namespace kelvo::usb_gadget {
namespace {

namespace fs = std::filesystem;

const fs::path kGadgets = "/sys/kernel/config/usb_gadget";
const fs::path kControllers = "/sys/class/udc";
constexpr const char* kControllerPrefix = "dummy_udc.";
constexpr const char* kHostPrefix = "dummy_hcd.";
constexpr const char* kGadgetPrefix = "kelvo-";
constexpr auto kGoneWait = std::chrono::seconds(5);
constexpr auto kGonePoll = std::chrono::milliseconds(5);
constexpr std::size_t kReadMax = 64;

// The chip's own strings and device release, as a real box reports them.
constexpr const char* kManufacturer = "Microchip Technology Inc.";
constexpr const char* kProduct = "MCP2200 USB Serial Port Emulator";

// The controllers this program's chips hold: one chip, one controller.
std::set<std::string>& TakenControllers() {
  static std::set<std::string> taken;
  return taken;
}

bool WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  out.flush();
  return static_cast<bool>(out);
}

std::string Hex4(std::uint32_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04x", value & 0xFFFFu);
  return text;
}

// Takes a gadget apart in the reverse order of its making: unbound, the
// functions out of the configuration, then every folder.
void RemoveGadget(const fs::path& gadget) {
  WriteFile(gadget / "UDC", "\n");
  std::error_code error;
  fs::remove(gadget / "configs" / "c.1" / "hid.usb0", error);
  fs::remove(gadget / "configs" / "c.1" / "acm.usb0", error);
  for (const char* part : {"configs/c.1", "functions/hid.usb0", "functions/acm.usb0", "strings/0x409", ""}) {
    rmdir((gadget / part).c_str());
  }
}

// A chip program that was killed leaves its gadgets bound: the first chip
// of the next one takes them apart, so that their controllers and HID
// device numbers are free again.
void RemoveLeftoverGadgets() {
  static bool removed = false;
  if (removed) return;
  removed = true;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(kGadgets, error)) {
    if (entry.path().filename().string().rfind(kGadgetPrefix, 0) == 0) RemoveGadget(entry.path());
  }
}

std::string FreeController() {
  std::error_code error;
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(kControllers, error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(kControllerPrefix, 0) == 0) names.insert(name);
  }
  for (const std::string& name : names) {
    if (!TakenControllers().count(name)) return name;
  }
  return {};
}

}  // namespace

GadgetChip::GadgetChip(ChipIdentity identity) : KernelChip(std::move(identity), 0) {}

GadgetChip::~GadgetChip() {
  Unplug();
  Remove();
}

std::string GadgetChip::Build() {
  if (!folder_.empty()) return {};
  RemoveLeftoverGadgets();
  controller_ = FreeController();
  if (controller_.empty()) return "error no free dummy_udc controller for " + Identity().name;
  const fs::path gadget = kGadgets / (kGadgetPrefix + Identity().name);
  std::error_code error;
  fs::create_directory(gadget, error);
  if (error) return "error cannot make the gadget " + gadget.string() + ": " + error.message();
  folder_ = gadget.string();
  TakenControllers().insert(controller_);
  const fs::path strings = gadget / "strings" / "0x409";
  const fs::path acm = gadget / "functions" / "acm.usb0";
  const fs::path hid = gadget / "functions" / "hid.usb0";
  const fs::path config = gadget / "configs" / "c.1";
  for (const fs::path& part : {strings, acm, hid, config}) {
    fs::create_directory(part, error);
    // The kernel's HID function has four device numbers (f_hid's minors):
    // a fifth HID gadget cannot be made.
    if (error) return "error cannot make " + part.string() + " (at most 4 HID gadgets): " + error.message();
  }
  const std::string descriptor(std::begin(kernel_chips::kMcp2200ReportDescriptor),
                               std::end(kernel_chips::kMcp2200ReportDescriptor));
  const bool written =
      WriteFile(gadget / "idVendor", Hex4(Identity().vendor)) &&
      WriteFile(gadget / "idProduct", Hex4(Identity().product)) && WriteFile(gadget / "bcdDevice", "0x0101") &&
      WriteFile(gadget / "bcdUSB", "0x0200") &&
      // A composite device with an interface association: the serial function's two interfaces.
      WriteFile(gadget / "bDeviceClass", "0xef") && WriteFile(gadget / "bDeviceSubClass", "0x02") &&
      WriteFile(gadget / "bDeviceProtocol", "0x01") && WriteFile(strings / "serialnumber", Identity().serial) &&
      WriteFile(strings / "manufacturer", kManufacturer) && WriteFile(strings / "product", kProduct) &&
      WriteFile(hid / "protocol", "0") && WriteFile(hid / "subclass", "0") &&
      WriteFile(hid / "report_length", "16") && WriteFile(hid / "report_desc", descriptor) &&
      WriteFile(config / "MaxPower", "100");
  if (!written) return "error cannot write the gadget's attributes under " + folder_;
  fs::create_directory_symlink(acm, config / "acm.usb0", error);
  if (!error) fs::create_directory_symlink(hid, config / "hid.usb0", error);
  if (error) return "error cannot put the functions into the configuration: " + error.message();
  return {};
}

void GadgetChip::Remove() {
  if (folder_.empty()) return;
  RemoveGadget(folder_);
  TakenControllers().erase(controller_);
  folder_.clear();
}

// The gadget's end of its HID function, /dev/hidgN, by its device number.
std::string GadgetChip::GadgetNode() const {
  std::ifstream numbers(fs::path(folder_) / "functions" / "hid.usb0" / "dev");
  unsigned major = 0;
  unsigned minor = 0;
  char colon = 0;
  if (!(numbers >> major >> colon >> minor)) return {};
  std::ifstream uevent("/sys/dev/char/" + std::to_string(major) + ":" + std::to_string(minor) + "/uevent");
  for (std::string line; std::getline(uevent, line);) {
    if (line.rfind("DEVNAME=", 0) == 0) return "/dev/" + line.substr(8);
  }
  return {};
}

// The host's hidraw node below this chip's controller.
std::string GadgetChip::FindHidraw() const {
  const std::string host = "/" + std::string(kHostPrefix) + controller_.substr(std::strlen(kControllerPrefix)) + "/";
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/sys/class/hidraw", error)) {
    const std::string device = fs::canonical(entry.path(), error).string();
    if (!error && device.find(host) != std::string::npos) return "/dev/" + entry.path().filename().string();
  }
  return {};
}

std::string GadgetChip::Connect() {
  if (const std::string failure = Build(); !failure.empty()) return failure;
  if (!WriteFile(fs::path(folder_) / "UDC", controller_)) {
    return "error cannot bind the gadget of " + Identity().name + " to " + controller_;
  }
  // The function's /dev/hidgN exists while the gadget is bound.
  const std::string gadgetNode = kernel_chips::WaitForNode([this] { return GadgetNode(); });
  if (!gadgetNode.empty()) fd_ = open(gadgetNode.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0) {
    const std::string reason = gadgetNode.empty() ? "it did not appear" : std::strerror(errno);
    Disconnect();
    return "error the gadget's /dev/hidg node of " + Identity().name + " cannot be opened: " + reason;
  }
  const std::string node = kernel_chips::WaitForNode([this] { return FindHidraw(); });
  if (!node.empty()) return node;
  Disconnect();
  return "error no hidraw node appeared for " + Identity().name + " on " + controller_;
}

void GadgetChip::Disconnect() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  WriteFile(fs::path(folder_) / "UDC", "\n");
  // Unplugged means gone from the host: the next plug finds no old node.
  const auto deadline = std::chrono::steady_clock::now() + kGoneWait;
  while (!FindHidraw().empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(kGonePoll);
  }
}

void GadgetChip::Serve(std::uint64_t nowUs) {
  std::uint8_t buffer[kReadMax];
  while (fd_ >= 0) {
    const ssize_t got = read(fd_, buffer, sizeof buffer);
    if (got <= 0) return;
    TakeReport(std::vector<std::uint8_t>(buffer, buffer + got), nowUs);
  }
}

bool GadgetChip::SendInput(const std::vector<std::uint8_t>& bytes) {
  // The IN endpoint holds one report until the host polls for it.
  if (write(fd_, bytes.data(), bytes.size()) >= 0) return true;
  return errno != EAGAIN;
}

}  // namespace kelvo::usb_gadget

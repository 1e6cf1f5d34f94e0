/*
 * Implements the simpleio-hid command line. RunHidTool takes the one command word, and "list" runs
 * ListDevices, which opens a HidSimpleIo on the context's bus for the MCP2200 IDs. When no device
 * is found, a diagnosis from the system roots and probe is printed instead. Otherwise ListDevice
 * selects each index in turn, reads its alias record and pin levels, and prints one line with its
 * place on the USB. Listings go to out, problems and their remedies go to err, and the exit code
 * sums up the run.
 */
#include "simpleio/hid/device_listing.h"

#include <optional>
#include <ostream>
#include <string_view>

#include "device/alias_record.h"
#include "device/simple_io.h"
#include "simpleio/hid/hid_result_codes.h"
#include "simpleio/hid/hid_simple_io.h"
#include "simpleio/hid/usb_location.h"
#include "text/utf.h"

namespace kelvo::hid {
namespace {

// The tool's exit codes: everything listed or help printed; something could not be read; the
// command line was not understood.
constexpr int kListed = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

constexpr std::string_view kUsageText =
    "usage: simpleio-hid list\n"
    "  lists every MCP2200 (USB 04d8:00df) with its hidraw path, serial number,\n"
    "  alias and pin levels, or tells why none can be listed.\n"
    "       simpleio-hid --help | -h     this text\n"
    "       simpleio-hid --version       the tool's version\n";

// Bit n of levels is pin n; for example, levels 5 gives "GP0=1 GP1=0 GP2=1" followed by 0 for each
// remaining pin.
std::string PinText(std::int32_t levels) {
  std::string text;
  for (int pin = 0; pin < kPinCount; ++pin) {
    if (pin > 0) text += ' ';
    text += "GP" + std::to_string(pin) + "=" + std::to_string((levels >> pin) & 1);
  }
  return text;
}

// "  USB 1-2 interface 2, serial port /dev/ttyACM0" for a box on the USB
// (the MCP2200's serial function is the HID function's sibling); empty for
// a HID device without a USB device above it.
std::string WhereOnTheUsb(const ListingContext& context, const std::string& path) {
  const std::optional<UsbLocation> location = UsbLocationOf(context.roots.sysfs, path);
  if (!location) return {};
  std::string text = "  USB " + location->port;
  // A negative interface number is left out of the text.
  if (location->interface >= 0) text += " interface " + std::to_string(location->interface);
  if (location->serialPorts.empty()) return text + ", no serial port";
  std::string ports;
  for (const std::string& tty : location->serialPorts) {
    // Each tty name is placed under the dev root and the results are joined with spaces.
    ports += (ports.empty() ? "" : " ") + (context.roots.dev / tty).string();
  }
  text += (location->serialPorts.size() == 1 ? ", serial port " : ", serial ports ") + ports;
  return text;
}

// One device: its line on `out`, or what went wrong on `err`. True when
// everything could be read.
bool ListDevice(HidSimpleIo& io, DeviceIndex index, const ListingContext& context,
                std::ostream& out, std::ostream& err) {
  const HidDeviceInfo& device = io.Devices()[static_cast<std::size_t>(index)];
  const std::int32_t selected = io.SelectDevice(index);
  // Permission denied gets its own remedy naming the node's group and the udev rules file; any
  // other failure asks for a replug.
  if (selected == kHidPermissionDenied) {
    err << ExplainPermissionDenied(device.path, context.groupOf(device.path), context.udevRulesFile);
    return false;
  }
  if (selected != kHidOk) {
    err << device.path << ": cannot be opened (code " << selected << "); unplug the box and plug it in again.\n";
    return false;
  }
  // An unreadable alias is shown as "alias invalid" but does not make the listing incomplete; only
  // a failed pin read does.
  const AliasReadResult alias = ReadAliasRecord(io);
  const std::int32_t levels = io.ReadPinLevels();

  out << index << ": " << device.path << "  serial \"" << Utf16ToUtf8(device.serial) << "\"  ";
  out << (alias.valid ? "alias \"" + Utf16ToUtf8(alias.alias) + "\"" : std::string("alias invalid"));
  // A negative levels value is an error code, so the pins are left off the line and the code is
  // reported on err after it.
  if (levels >= 0) out << "  " << PinText(levels);
  out << WhereOnTheUsb(context, device.path) << "\n";
  if (levels < 0) {
    err << device.path << ": the pin levels could not be read (code " << levels << ").\n";
    return false;
  }
  return true;
}

}  // namespace

int ListDevices(const ListingContext& context, std::ostream& out, std::ostream& err) {
  HidSimpleIo io{context.bus};
  io.InitMCP2200(kKelvoVendorId, kKelvoProductId);
  // With no device found, the diagnosis from the system roots and probe replaces the listing.
  if (io.GetNoOfDevices() == 0) {
    err << ExplainDiagnosis(DiagnoseListing(context.roots, context.probe), context.udevRulesFile,
                            context.groupOf);
    return kFailed;
  }
  bool complete = true;
  for (DeviceIndex index = 0; index < io.GetNoOfDevices(); ++index) {
    // ListDevice is called first so that one failure never skips the devices after it; complete
    // only records that some device failed.
    complete = ListDevice(io, index, context, out, err) && complete;
  }
  return complete ? kListed : kFailed;
}

int RunHidTool(int argc, const char* const* argv, const ListingContext& context,
               std::ostream& out, std::ostream& err) {
  // Only a call with exactly one argument has a command word; no argument or several leave it
  // empty and end at the usage.
  const std::string_view word = argc == 2 ? argv[1] : "";
  if (word == "list") return ListDevices(context, out, err);
  if (word == "--help" || word == "-h") {
    out << kUsageText;
    return kListed;
  }
  if (word == "--version") {
    out << "simpleio-hid " << KELVO_TOOL_VERSION << "\nCopyright (c) 2026 The KelvoUSB-C developers. MIT licence.\n";
    return kListed;
  }
  // With no argument at all, neither message is printed, only the usage.
  if (argc > 2) {
    err << "simpleio-hid: too many arguments\n";
  } else if (argc == 2) {
    // A lone "-" counts as a command rather than an option.
    const bool option = word.size() > 1 && word[0] == '-';
    err << "simpleio-hid: " << (option ? "unknown option: " : "unknown command: ") << word << '\n';
  }
  err << kUsageText;
  return kUsage;
}

}  // namespace kelvo::hid

// simpleio-hid: the diagnostic tool beside our SimpleIO-UM for real boxes.
#include <filesystem>
#include <iostream>
#include <system_error>

#include "simpleio/hid/device_listing.h"
#include "simpleio/hid/hidapi_bus.h"

namespace {

// The installed tool lives in <prefix>/lib/kelvousb-c and its rule file in
// <prefix>/lib/udev/rules.d; run from the build folder, the source's copy.
std::string UdevRulesFile() {
  std::error_code error;
  const std::filesystem::path tool = std::filesystem::read_symlink("/proc/self/exe", error);
  const std::filesystem::path installed =
      tool.parent_path().parent_path() / "udev" / "rules.d" / "69-kelvousb.rules";
  if (!error && std::filesystem::exists(installed, error)) return installed.string();
  return KELVO_SOURCE_UDEV_RULES_FILE;
}

}  // namespace

int main(int argc, char** argv) {
  kelvo::hid::HidapiBus bus;
  const kelvo::hid::ListingContext context{bus, kelvo::hid::SystemRoots{}, kelvo::hid::ProbeNode,
                                           UdevRulesFile(), kelvo::hid::GroupOfNode};
  return kelvo::hid::RunHidTool(argc, argv, context, std::cout, std::cerr);
}

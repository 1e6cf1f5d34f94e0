// simpleio-hid: the diagnostic tool beside our SimpleIO-UM for real boxes.
#include <iostream>

#include "platform/simpleio-hid/device_listing.h"
#include "platform/simpleio-hid/hidapi_bus.h"

int main(int argc, char** argv) {
  kelvo::hid::HidapiBus bus;
  const kelvo::hid::ListingContext context{bus, kelvo::hid::SystemRoots{}, kelvo::hid::ProbeNode,
                                           KELVO_UDEV_RULES_FILE};
  return kelvo::hid::RunHidTool(argc, argv, context, std::cout, std::cerr);
}

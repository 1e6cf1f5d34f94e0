#pragma once
// The HID transport of the running system, one per process: hidapi on
// Linux (hidapi_bus.cpp), the Windows HID class driver on Windows
// (windows_hid_bus.cpp). The build picks the file.
#include "simpleio/hid/hid_transport.h"

namespace kelvo::hid {

// Created on first use; lives until the process ends.
HidBus& SystemHidBus();

}  // namespace kelvo::hid

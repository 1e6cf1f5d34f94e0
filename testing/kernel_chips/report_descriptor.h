#pragma once
// The report descriptor of the MCP2200's HID function: a vendor page with
// one 16-byte input and one 16-byte output report and no report IDs.
#include <cstdint>

namespace kelvo::kernel_chips {

inline constexpr std::uint8_t kMcp2200ReportDescriptor[] = {
    0x06, 0x00, 0xFF,  // usage page: vendor 0xFF00
    0x09, 0x01,        // usage 1
    0xA1, 0x01,        // collection: application
    0x15, 0x00,        //   logical minimum 0
    0x26, 0xFF, 0x00,  //   logical maximum 255
    0x75, 0x08,        //   report size: 8 bits
    0x95, 0x10,        //   report count: 16
    0x09, 0x01,        //   usage 1
    0x81, 0x02,        //   input: data, variable, absolute
    0x95, 0x10,        //   report count: 16
    0x09, 0x01,        //   usage 1
    0x91, 0x02,        //   output: data, variable, absolute
    0xC0,              // end collection
};

}  // namespace kelvo::kernel_chips

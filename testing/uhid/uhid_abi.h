#pragma once
// The kernel's user-space HID interface (/dev/uhid) as far as the emulated
// chips use it: the event types and the layouts of the events they write
// and read. Every event is one fixed-size, packed record that starts with
// its type.
#include <cstddef>
#include <cstdint>

namespace kelvo::uhid {

enum class EventType : std::uint32_t {
  kDestroy = 1,
  kStart = 2,
  kStop = 3,
  kOpen = 4,
  kClose = 5,
  kOutput = 6,
  kGetReport = 9,
  kGetReportReply = 10,
  kCreate2 = 11,
  kInput2 = 12,
  kSetReport = 13,
  kSetReportReply = 14,
};

inline constexpr std::size_t kDataMax = 4096;
inline constexpr std::size_t kDescriptorMax = 4096;
inline constexpr std::uint16_t kBusUsb = 3;

#pragma pack(push, 1)
struct Create2 {
  std::uint8_t name[128];
  std::uint8_t phys[64];
  std::uint8_t uniq[64];
  std::uint16_t descriptorSize;
  std::uint16_t bus;
  std::uint32_t vendor;
  std::uint32_t product;
  std::uint32_t version;
  std::uint32_t country;
  std::uint8_t descriptor[kDescriptorMax];
};

struct Input2 {
  std::uint16_t size;
  std::uint8_t data[kDataMax];
};

struct Output {
  std::uint8_t data[kDataMax];
  std::uint16_t size;
  std::uint8_t reportType;
};

struct GetReport {
  std::uint32_t id;
  std::uint8_t reportNumber;
  std::uint8_t reportType;
};

struct GetReportReply {
  std::uint32_t id;
  std::uint16_t error;
  std::uint16_t size;
  std::uint8_t data[kDataMax];
};

struct SetReport {
  std::uint32_t id;
  std::uint8_t reportNumber;
  std::uint8_t reportType;
  std::uint16_t size;
  std::uint8_t data[kDataMax];
};

struct SetReportReply {
  std::uint32_t id;
  std::uint16_t error;
};

struct Event {
  EventType type;
  union {
    Create2 create2;
    Input2 input2;
    Output output;
    GetReport getReport;
    GetReportReply getReportReply;
    SetReport setReport;
    SetReportReply setReportReply;
  };
};
#pragma pack(pop)

}  // namespace kelvo::uhid

// WM_DEVICECHANGE's event codes as the toolkit's kinds of device change.
#include "toolkit/win32/device_change_kind.h"

#include <gtest/gtest.h>

namespace kelvo::toolkit::win32 {
namespace {

struct CodeCase {
  std::uint32_t eventCode;
  DeviceChangeKind kind;
};

class DeviceChangeCodes : public ::testing::TestWithParam<CodeCase> {};

// The codes are raw numbers, with the Windows names beside them. Query-remove and remove-pending
// codes map to kOther, so only a completed removal reports kRemoved.
TEST_P(DeviceChangeCodes, OnlyArrivalAndCompleteRemovalAreNamed) {
  EXPECT_EQ(DeviceChangeKindOf(GetParam().eventCode), GetParam().kind);
}

// Zero is not a named event code and must also fall to kOther.
INSTANTIATE_TEST_SUITE_P(
    Codes, DeviceChangeCodes,
    ::testing::Values(CodeCase{0x8000, DeviceChangeKind::kArrived},   // DBT_DEVICEARRIVAL
                      CodeCase{0x8004, DeviceChangeKind::kRemoved},   // DBT_DEVICEREMOVECOMPLETE
                      CodeCase{0x0007, DeviceChangeKind::kOther},     // DBT_DEVNODES_CHANGED
                      CodeCase{0x8001, DeviceChangeKind::kOther},     // DBT_DEVICEQUERYREMOVE
                      CodeCase{0x8003, DeviceChangeKind::kOther},     // DBT_DEVICEREMOVEPENDING
                      CodeCase{0x0018, DeviceChangeKind::kOther},     // DBT_CONFIGCHANGED
                      CodeCase{0x0000, DeviceChangeKind::kOther}));

}  // namespace
}  // namespace kelvo::toolkit::win32

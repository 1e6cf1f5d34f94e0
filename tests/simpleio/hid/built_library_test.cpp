// The built libSimpleIO-UM.so over hidapi, loaded by function name from its
// folder as the program loads it. Whether boxes are plugged in here is not
// known, so only what holds either way is checked.
#include <gtest/gtest.h>

#include <memory>
#include <variant>

#include "app/linux/access_library.h"

namespace kelvo {
namespace {

TEST(BuiltHidLibrary, LoadsByFunctionNameAndRefusesAnIndexBeyondItsDevices) {
  LibraryLoadResult loaded = LoadAccessLibraryFrom(KELVO_HID_LIBRARY_DIR);
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<SimpleIo>>(loaded))
      << std::get<LibraryLoadFailure>(loaded).function << ": " << std::get<LibraryLoadFailure>(loaded).reason;
  SimpleIo& io = *std::get<std::unique_ptr<SimpleIo>>(loaded);

  io.InitMCP2200(kKelvoVendorId, kKelvoProductId);
  const std::int32_t count = io.GetNoOfDevices();
  EXPECT_GE(count, 0);
  EXPECT_EQ(io.SelectDevice(count), -1);
  EXPECT_EQ(io.SelectDevice(-1), -1);
  EXPECT_EQ(io.GetSelectedDevice(), -1);
  EXPECT_EQ(io.IsConnected(), 0);
  EXPECT_EQ(io.ReadEEPROM(230), -4);
  EXPECT_EQ(io.ConfigureMCP2200(0xE7, 19200, 0, 0, false, true, false, true), 0);
}

// The hot-plug extension is bound; with no box coming or going meanwhile
// there is nothing to take. (Whether udev delivers events here is unknown.)
TEST(BuiltHidLibrary, OffersTheHotPlugExtension) {
  LibraryLoadResult loaded = LoadAccessLibraryFrom(KELVO_HID_LIBRARY_DIR);
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<SimpleIo>>(loaded));
  DeviceChangeSource* changes = DeviceChangesOf(*std::get<std::unique_ptr<SimpleIo>>(loaded));
  ASSERT_NE(changes, nullptr);
  EXPECT_GE(changes->Descriptor(), -1);
  EXPECT_EQ(changes->Descriptor(), changes->Descriptor()) << "one descriptor for the process";
  EXPECT_EQ(changes->TakeChange(), DeviceChange::kNone);
}

// The identity extension is bound; before any selection there is no identity.
TEST(BuiltHidLibrary, OffersTheIdentityExtension) {
  LibraryLoadResult loaded = LoadAccessLibraryFrom(KELVO_HID_LIBRARY_DIR);
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<SimpleIo>>(loaded));
  SimpleIo& io = *std::get<std::unique_ptr<SimpleIo>>(loaded);
  DeviceIdentitySource* identity = DeviceIdentityOf(io);
  ASSERT_NE(identity, nullptr);
  io.InitMCP2200(kKelvoVendorId, kKelvoProductId);
  EXPECT_EQ(identity->SelectedDeviceId(), "");
}

// The reply-time extension is bound; it takes a wait up to its own and no
// longer one.
TEST(BuiltHidLibrary, OffersTheReplyTimeExtension) {
  LibraryLoadResult loaded = LoadAccessLibraryFrom(KELVO_HID_LIBRARY_DIR);
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<SimpleIo>>(loaded));
  ReplyTimeoutControl* timeouts = ReplyTimeoutOf(*std::get<std::unique_ptr<SimpleIo>>(loaded));
  ASSERT_NE(timeouts, nullptr);
  EXPECT_TRUE(timeouts->SetReplyTimeoutMs(50));
  EXPECT_TRUE(timeouts->SetReplyTimeoutMs(timeouts->DefaultMs()));
  EXPECT_FALSE(timeouts->SetReplyTimeoutMs(timeouts->DefaultMs() + 1));
  EXPECT_FALSE(timeouts->SetReplyTimeoutMs(0));
}

}  // namespace
}  // namespace kelvo

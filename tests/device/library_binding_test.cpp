/*
 * Checks how the device interface is bound to a loaded library by function name, using a map of
 * test functions in place of a real library. BindSimpleIo looks up the required functions and
 * yields either a working interface or a failure naming the missing function and the file. The
 * hot-plug, identity and reply-timeout extensions are each bound only when their exports are
 * found, and are reached through DeviceChangesOf, DeviceIdentityOf and ReplyTimeoutOf, which
 * return null otherwise. The test functions record their arguments and answers in file-level
 * globals that each test sets or resets before use.
 */
#include "device/library_binding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "abi/simpleio_abi.h"

namespace kelvo {
namespace {

// A library of our own whose functions report what they were called with.
std::string lastCall;

extern "C" {
// Returns 5, a value no other test function returns, so the result shows this function was
// reached.
std::int32_t SIMPLEIO_CALL TestInit(std::int32_t v, std::int32_t p) {
  lastCall = "Init " + std::to_string(v) + " " + std::to_string(p);
  return 5;
}
std::int32_t SIMPLEIO_CALL TestNoArgs() { return 1; }
// Doubling and subtracting make each result depend on the arguments and their order:
// SelectDevice(21) gives 42 and WriteEEPROM(250, 170) gives 80, where swapped arguments would give
// -80.
std::int32_t SIMPLEIO_CALL TestOneArg(std::int32_t a) { return a * 2; }
std::int32_t SIMPLEIO_CALL TestTwoArgs(std::int32_t a, std::int32_t b) { return a - b; }
std::uint8_t SIMPLEIO_CALL TestConfigure(std::uint8_t ioMap, std::int32_t baud, std::int32_t rx,
                                         std::int32_t tx, bool flow, bool uload, bool sspnd,
                                         bool invert) {
  // The four flags are appended without spaces, so false, true, false, true reads as 0101, while
  // the byte 0xE7 prints as 231.
  lastCall = "Configure " + std::to_string(ioMap) + " " + std::to_string(baud) + " " +
             std::to_string(rx) + " " + std::to_string(tx) + " " + std::to_string(flow) +
             std::to_string(uload) + std::to_string(sspnd) + std::to_string(invert);
  return 1;
}
}

// One pending change code; TestTakeDeviceChange hands it out and resets it to no change, so a
// second take finds nothing.
std::int32_t nextDeviceChange = SIMPLEIO_NO_DEVICE_CHANGE;
extern "C" {
// The descriptor value the hot-plug test expects Descriptor to pass on unchanged.
std::int32_t SIMPLEIO_CALL TestDeviceChangeHandle() { return 17; }
std::int32_t SIMPLEIO_CALL TestTakeDeviceChange() {
  const std::int32_t change = nextDeviceChange;
  nextDeviceChange = SIMPLEIO_NO_DEVICE_CHANGE;
  return change;
}
}

class MapLibrary final : public SharedLibrary {
 public:
  explicit MapLibrary(std::map<std::string, void*> functions) : functions_(std::move(functions)) {}
  // A name missing from the map yields nullptr, which is how a function the library does not
  // export is modelled.
  void* FindFunction(const char* name) override {
    auto it = functions_.find(name);
    return it == functions_.end() ? nullptr : it->second;
  }

 private:
  std::map<std::string, void*> functions_;
};

// The eleven basic exports, enough for binding to succeed; several names share one test function
// because only its argument-to-result rule matters.
std::map<std::string, void*> CompleteLibrary() {
  return {{"InitMCP2200", reinterpret_cast<void*>(&TestInit)},
          {"IsConnected", reinterpret_cast<void*>(&TestNoArgs)},
          {"GetNoOfDevices", reinterpret_cast<void*>(&TestNoArgs)},
          {"SelectDevice", reinterpret_cast<void*>(&TestOneArg)},
          {"GetSelectedDevice", reinterpret_cast<void*>(&TestNoArgs)},
          {"ReadEEPROM", reinterpret_cast<void*>(&TestOneArg)},
          {"WriteEEPROM", reinterpret_cast<void*>(&TestTwoArgs)},
          {"SetPin", reinterpret_cast<void*>(&TestOneArg)},
          {"ClearPin", reinterpret_cast<void*>(&TestOneArg)},
          {"ReadPinValue", reinterpret_cast<void*>(&TestOneArg)},
          {"ConfigureMCP2200", reinterpret_cast<void*>(&TestConfigure)}};
}

TEST(LibraryBinding, CallsEachFunctionByItsName) {
  auto result = BindSimpleIo(std::make_unique<MapLibrary>(CompleteLibrary()), u"lib");
  auto* io = std::get_if<std::unique_ptr<SimpleIo>>(&result);
  ASSERT_NE(io, nullptr);
  EXPECT_EQ((*io)->InitMCP2200(1240, 223), 5);
  EXPECT_EQ(lastCall, "Init 1240 223");
  EXPECT_EQ((*io)->SelectDevice(21), 42);
  EXPECT_EQ((*io)->WriteEEPROM(250, 170), 80);
  EXPECT_EQ((*io)->ConfigureMCP2200(0xE7, 19200, 0, 0, false, true, false, true), 1);
  EXPECT_EQ(lastCall, "Configure 231 19200 0 0 0101");
}

TEST(LibraryBinding, NamesTheFirstMissingFunction) {
  // Removes the first, a middle and the last name in turn; each time only that one is missing, so
  // the failure must name it.
  for (const char* missing : {"InitMCP2200", "ReadPinValue", "ConfigureMCP2200"}) {
    auto functions = CompleteLibrary();
    functions.erase(missing);
    auto result = BindSimpleIo(std::make_unique<MapLibrary>(functions), u"SimpleIO-UM.dll");
    auto* failure = std::get_if<LibraryLoadFailure>(&result);
    ASSERT_NE(failure, nullptr) << missing;
    EXPECT_EQ(failure->function, missing);
    // The file name given to BindSimpleIo is reported back as given.
    EXPECT_EQ(failure->file, u"SimpleIO-UM.dll");
  }
}

}  // namespace
}  // namespace kelvo

namespace kelvo {
namespace {

struct HotPlugCase {
  const char* label;
  bool handle;
  bool take;
  bool announces;
};

class HotPlugBinding : public ::testing::TestWithParam<HotPlugCase> {};

// The extension is bound only whole; without it the library still binds.
TEST_P(HotPlugBinding, BindsTheExtensionOnlyWhenBothFunctionsAreExported) {
  auto functions = CompleteLibrary();
  if (GetParam().handle) functions["GetDeviceChangeHandle"] = reinterpret_cast<void*>(&TestDeviceChangeHandle);
  if (GetParam().take) functions["TakeDeviceChange"] = reinterpret_cast<void*>(&TestTakeDeviceChange);
  auto result = BindSimpleIo(std::make_unique<MapLibrary>(functions), u"lib");
  auto* io = std::get_if<std::unique_ptr<SimpleIo>>(&result);
  ASSERT_NE(io, nullptr);
  DeviceChangeSource* changes = DeviceChangesOf(**io);
  // Only the Both case yields a change source; a single export still binds the library, just
  // without the extension.
  EXPECT_EQ(changes != nullptr, GetParam().announces);
}

INSTANTIATE_TEST_SUITE_P(Exports, HotPlugBinding,
                         ::testing::Values(HotPlugCase{"Both", true, true, true},
                                           HotPlugCase{"HandleOnly", true, false, false},
                                           HotPlugCase{"TakeOnly", false, true, false},
                                           HotPlugCase{"Neither", false, false, false}),
                         [](const auto& param) { return std::string(param.param.label); });

TEST(LibraryBinding, PassesTheDescriptorAndEachChangeOnce) {
  auto functions = CompleteLibrary();
  functions["GetDeviceChangeHandle"] = reinterpret_cast<void*>(&TestDeviceChangeHandle);
  functions["TakeDeviceChange"] = reinterpret_cast<void*>(&TestTakeDeviceChange);
  auto result = BindSimpleIo(std::make_unique<MapLibrary>(functions), u"lib");
  DeviceChangeSource* changes = DeviceChangesOf(*std::get<std::unique_ptr<SimpleIo>>(result));
  ASSERT_NE(changes, nullptr);
  EXPECT_EQ(changes->Descriptor(), 17);
  // 99 is no known code and, like the no-change code, maps to kNone.
  const std::pair<std::int32_t, DeviceChange> cases[] = {
      {SIMPLEIO_DEVICE_ARRIVED, DeviceChange::kArrived},
      {SIMPLEIO_DEVICE_REMOVED, DeviceChange::kRemoved},
      {SIMPLEIO_NO_DEVICE_CHANGE, DeviceChange::kNone},
      {99, DeviceChange::kNone}};
  for (const auto& [code, change] : cases) {
    nextDeviceChange = code;
    EXPECT_EQ(changes->TakeChange(), change) << code;
    // The first take cleared the pending code, so the second must report no change.
    EXPECT_EQ(changes->TakeChange(), DeviceChange::kNone) << "taken once";
  }
}

TEST(LibraryBinding, AnyOtherSimpleIoHasNoDeviceChanges) {
  // A SimpleIo not made by BindSimpleIo, every method returning 0.
  class Other final : public SimpleIo {
   public:
    std::int32_t InitMCP2200(std::int32_t, std::int32_t) override { return 0; }
    std::int32_t IsConnected() override { return 0; }
    std::int32_t GetNoOfDevices() override { return 0; }
    std::int32_t SelectDevice(DeviceIndex) override { return 0; }
    std::int32_t GetSelectedDevice() override { return 0; }
    std::int32_t ReadEEPROM(std::int32_t) override { return 0; }
    std::int32_t WriteEEPROM(std::int32_t, std::int32_t) override { return 0; }
    std::int32_t SetPin(std::int32_t) override { return 0; }
    std::int32_t ClearPin(std::int32_t) override { return 0; }
    std::int32_t ReadPinValue(std::int32_t) override { return 0; }
    std::uint8_t ConfigureMCP2200(std::uint8_t, std::int32_t, std::int32_t, std::int32_t, bool,
                                  bool, bool, bool) override {
      return 0;
    }
  } other;
  // DeviceChangesOf gives null for an implementation that carries no bound extension.
  EXPECT_EQ(DeviceChangesOf(other), nullptr);
}

}  // namespace
}  // namespace kelvo

namespace kelvo {
namespace {

// What the library's GetSelectedDeviceId does on its next call: the result
// it returns and the bytes it writes, and the size it was given.
struct IdentityAnswer {
  // The no-identity answer until a case sets another.
  std::int32_t result = SIMPLEIO_NO_DEVICE_ID;
  std::string written;
};
IdentityAnswer identityAnswer;
// Reset to 0 before each case so a size left over from an earlier case cannot pass the check.
std::int32_t identityBufferSize = 0;

extern "C" std::int32_t SIMPLEIO_CALL TestGetSelectedDeviceId(char* buffer, std::int32_t size) {
  identityBufferSize = size;
  // Copies at most size bytes, so a longer answer is cut at the buffer's end; the result is
  // returned as set, whether or not it matches what was written.
  const std::size_t count = std::min(identityAnswer.written.size(), static_cast<std::size_t>(size));
  std::memcpy(buffer, identityAnswer.written.data(), count);
  return identityAnswer.result;
}

std::unique_ptr<SimpleIo> BoundWithIdentity() {
  auto functions = CompleteLibrary();
  functions["GetSelectedDeviceId"] = reinterpret_cast<void*>(&TestGetSelectedDeviceId);
  auto result = BindSimpleIo(std::make_unique<MapLibrary>(functions), u"lib");
  // std::get throws if binding failed, which fails the calling test.
  return std::move(std::get<std::unique_ptr<SimpleIo>>(result));
}

TEST(LibraryBinding, HasAnIdentityOnlyWhenTheLibraryExportsIt) {
  auto without = BindSimpleIo(std::make_unique<MapLibrary>(CompleteLibrary()), u"lib");
  EXPECT_EQ(DeviceIdentityOf(*std::get<std::unique_ptr<SimpleIo>>(without)), nullptr);
  EXPECT_NE(DeviceIdentityOf(*BoundWithIdentity()), nullptr);
}

struct IdentityCase {
  const char* label;
  IdentityAnswer answer;
  std::string expected;
};

class IdentityAnswers : public ::testing::TestWithParam<IdentityCase> {};

// Only an answer that keeps the contract is taken; any other is no identity.
TEST_P(IdentityAnswers, GiveTheIdentityOnlyWhenTheContractIsKept) {
  auto io = BoundWithIdentity();
  identityAnswer = GetParam().answer;
  identityBufferSize = 0;
  // The result is the claimed length; the identity is taken only when that length is in range and
  // the byte at it is NUL, so a zero length gives an empty string.
  EXPECT_EQ(DeviceIdentityOf(*io)->SelectedDeviceId(), GetParam().expected);
  EXPECT_EQ(identityBufferSize, SIMPLEIO_DEVICE_ID_MAX + 1) << "a buffer that holds every identity";
}

// Utf8 claims 7 because the length counts bytes and ü takes two; Longest fills the buffer exactly,
// SIMPLEIO_DEVICE_ID_MAX characters with the NUL in its last byte; LengthBeyondTheBuffer is
// refused although bytes were written; NoNulAfterIt claims 3 but finds 'd' at index 3.
INSTANTIATE_TEST_SUITE_P(
    Answers, IdentityAnswers,
    ::testing::Values(
        IdentityCase{"Serial", {10, std::string("SIM-000001\0", 11)}, "SIM-000001"},
        IdentityCase{"Utf8", {7, std::string("Büro-7\0", 8)}, "Büro-7"},
        IdentityCase{"Longest", {SIMPLEIO_DEVICE_ID_MAX, std::string(SIMPLEIO_DEVICE_ID_MAX, 'x') + '\0'},
                     std::string(SIMPLEIO_DEVICE_ID_MAX, 'x')},
        IdentityCase{"NoIdentity", {SIMPLEIO_NO_DEVICE_ID, std::string("\0", 1)}, ""},
        IdentityCase{"TooLong", {SIMPLEIO_DEVICE_ID_TOO_LONG, std::string("\0", 1)}, ""},
        IdentityCase{"EmptyLength", {0, std::string("\0", 1)}, ""},
        IdentityCase{"LengthBeyondTheBuffer", {SIMPLEIO_DEVICE_ID_MAX + 1, std::string(256, 'y')}, ""},
        IdentityCase{"NoNulAfterIt", {3, "abcd"}, ""}),
    [](const auto& param) { return std::string(param.param.label); });

}  // namespace
}  // namespace kelvo

namespace kelvo {
namespace {

// Each value handed to the library's SetReplyTimeout, in order.
std::vector<std::int32_t> replyTimeoutsAsked;

extern "C" std::int32_t SIMPLEIO_CALL TestSetReplyTimeout(std::int32_t milliseconds) {
  replyTimeoutsAsked.push_back(milliseconds);
  // Accepts 1 up to the default and answers SIMPLEIO_REPLY_TIMEOUT_REFUSED otherwise, so 0 is
  // refused by the library, not by the binding.
  return milliseconds >= 1 && milliseconds <= SIMPLEIO_REPLY_TIMEOUT_DEFAULT_MS ? 0 : SIMPLEIO_REPLY_TIMEOUT_REFUSED;
}

// The reply-time extension is bound only where the library exports it, and
// passes the library's answer on.
TEST(LibraryBinding, SetsTheReplyTimeoutOnlyWhenTheLibraryExportsIt) {
  auto without = BindSimpleIo(std::make_unique<MapLibrary>(CompleteLibrary()), u"lib");
  EXPECT_EQ(ReplyTimeoutOf(*std::get<std::unique_ptr<SimpleIo>>(without)), nullptr);

  auto functions = CompleteLibrary();
  functions["SetReplyTimeout"] = reinterpret_cast<void*>(&TestSetReplyTimeout);
  auto bound = BindSimpleIo(std::make_unique<MapLibrary>(functions), u"lib");
  ReplyTimeoutControl* timeouts = ReplyTimeoutOf(*std::get<std::unique_ptr<SimpleIo>>(bound));
  ASSERT_NE(timeouts, nullptr);
  replyTimeoutsAsked.clear();
  EXPECT_TRUE(timeouts->SetReplyTimeoutMs(100));
  EXPECT_FALSE(timeouts->SetReplyTimeoutMs(0));
  EXPECT_EQ(timeouts->DefaultMs(), 1000);
  // Both values reached the library, 0 included; SetReplyTimeoutMs gave true for the 0 answer and
  // false for the refusal.
  EXPECT_EQ(replyTimeoutsAsked, (std::vector<std::int32_t>{100, 0}));
}

}  // namespace
}  // namespace kelvo

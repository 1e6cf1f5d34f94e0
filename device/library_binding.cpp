/*
 * Looks up the access library's exported functions by name and stores them as typed pointers in
 * one table, stopping at the first required function that is missing. Extension functions are
 * optional and may be absent without failing. The bound object owns the library handle and a copy
 * of the table. Its extension adapters refer to that copy and are created only when their
 * functions were found. The free accessors get those adapters back from a plain SimpleIo by
 * testing whether it is the bound type.
 */
#include "device/library_binding.h"

#include <optional>

#include "abi/simpleio_abi.h"

namespace kelvo {
namespace {

struct Functions {
// One pointer per listed function, typed by its abi::Name##Fn alias and null until bound.
#define SIMPLEIO_MEMBER(Result, Name, Params, Args) abi::Name##Fn Name = nullptr;
  SIMPLEIO_FUNCTIONS(SIMPLEIO_MEMBER)
  SIMPLEIO_DEVICE_CHANGE_FUNCTIONS(SIMPLEIO_MEMBER)
  SIMPLEIO_DEVICE_IDENTITY_FUNCTIONS(SIMPLEIO_MEMBER)
  SIMPLEIO_REPLY_TIMEOUT_FUNCTIONS(SIMPLEIO_MEMBER)
#undef SIMPLEIO_MEMBER
  bool AnnouncesDeviceChanges() const {
    // The hot-plug extension needs both functions; a library exporting only one of them counts as
    // not announcing changes.
    return GetDeviceChangeHandle != nullptr && TakeDeviceChange != nullptr;
  }
  bool TellsDeviceIdentity() const { return GetSelectedDeviceId != nullptr; }
  bool SetsReplyTimeout() const { return SetReplyTimeout != nullptr; }
};

class BoundDeviceChanges final : public DeviceChangeSource {
 public:
  explicit BoundDeviceChanges(const Functions& functions) : f_(functions) {}
  int Descriptor() override { return f_.GetDeviceChangeHandle(); }
  DeviceChange TakeChange() override {
    // Any code other than arrived or removed, including failure codes, is reported as no change.
    switch (f_.TakeDeviceChange()) {
      case SIMPLEIO_DEVICE_ARRIVED:
        return DeviceChange::kArrived;
      case SIMPLEIO_DEVICE_REMOVED:
        return DeviceChange::kRemoved;
      default:
        return DeviceChange::kNone;
    }
  }

 private:
  const Functions& f_;
};

class BoundDeviceIdentity final : public DeviceIdentitySource {
 public:
  explicit BoundDeviceIdentity(const Functions& functions) : f_(functions) {}
  // The library's answer only when it keeps the contract: a length that fits
  // the buffer with the NUL there; anything else counts as no identity.
  std::string SelectedDeviceId() override {
    // One byte larger than the longest identity and zero-filled. For example, a reported length of
    // 5 needs buffer[5] to be the NUL and yields 5 bytes. A length of 0 or less, or above the
    // maximum, gives an empty identity. The range test comes first, so buffer[length] is read only
    // inside the buffer.
    char buffer[SIMPLEIO_DEVICE_ID_MAX + 1] = {};
    const std::int32_t length = f_.GetSelectedDeviceId(buffer, sizeof buffer);
    if (length <= 0 || length > SIMPLEIO_DEVICE_ID_MAX || buffer[length] != '\0') return {};
    return std::string(buffer, static_cast<std::size_t>(length));
  }

 private:
  const Functions& f_;
};

class BoundReplyTimeout final : public ReplyTimeoutControl {
 public:
  explicit BoundReplyTimeout(const Functions& functions) : f_(functions) {}
  // Only a result of 0 counts as accepted; every other code reports a refusal.
  bool SetReplyTimeoutMs(std::int32_t milliseconds) override { return f_.SetReplyTimeout(milliseconds) == 0; }
  // A constant from the ABI header; the library is not asked.
  std::int32_t DefaultMs() const override { return SIMPLEIO_REPLY_TIMEOUT_DEFAULT_MS; }

 private:
  const Functions& f_;
};

class BoundSimpleIo final : public SimpleIo {
 public:
  BoundSimpleIo(std::unique_ptr<SharedLibrary> library, const Functions& functions)
      : library_(std::move(library)), f_(functions) {
    // Each adapter is built only when its functions were found, so the accessors below return
    // nullptr otherwise. The adapters get this object's own table member, not the constructor
    // argument. That is why the object must stay where it was built, which it does behind the
    // unique_ptr made in BindSimpleIo.
    if (f_.AnnouncesDeviceChanges()) changes_.emplace(f_);
    if (f_.TellsDeviceIdentity()) identity_.emplace(f_);
    if (f_.SetsReplyTimeout()) replyTimeout_.emplace(f_);
  }

  // These pointers point into the optionals and stay valid as long as this object lives.
  DeviceChangeSource* DeviceChanges() { return changes_ ? &*changes_ : nullptr; }
  DeviceIdentitySource* DeviceIdentity() { return identity_ ? &*identity_ : nullptr; }
  ReplyTimeoutControl* ReplyTimeout() { return replyTimeout_ ? &*replyTimeout_ : nullptr; }

  // Every SimpleIo call forwards its arguments and returns the library's result unchanged.
  std::int32_t InitMCP2200(std::int32_t vendorId, std::int32_t productId) override {
    return f_.InitMCP2200(vendorId, productId);
  }
  std::int32_t IsConnected() override { return f_.IsConnected(); }
  std::int32_t GetNoOfDevices() override { return f_.GetNoOfDevices(); }
  std::int32_t SelectDevice(DeviceIndex index) override { return f_.SelectDevice(index); }
  std::int32_t GetSelectedDevice() override { return f_.GetSelectedDevice(); }
  std::int32_t ReadEEPROM(std::int32_t address) override { return f_.ReadEEPROM(address); }
  std::int32_t WriteEEPROM(std::int32_t address, std::int32_t value) override {
    return f_.WriteEEPROM(address, value);
  }
  std::int32_t SetPin(std::int32_t pin) override { return f_.SetPin(pin); }
  std::int32_t ClearPin(std::int32_t pin) override { return f_.ClearPin(pin); }
  std::int32_t ReadPinValue(std::int32_t pin) override { return f_.ReadPinValue(pin); }
  std::uint8_t ConfigureMCP2200(std::uint8_t ioMap, std::int32_t baudRate, std::int32_t rxLedMode,
                                std::int32_t txLedMode, bool flow, bool uload, bool sspnd,
                                bool invert) override {
    return f_.ConfigureMCP2200(ioMap, baudRate, rxLedMode, txLedMode, flow, uload, sspnd, invert);
  }

 private:
  std::unique_ptr<SharedLibrary> library_;  // kept open as long as the pointers are used
  // The table the adapters refer to. It is declared after library_, so it is destroyed before the
  // handle that its pointers come from.
  Functions f_;
  std::optional<BoundDeviceChanges> changes_;
  std::optional<BoundDeviceIdentity> identity_;
  std::optional<BoundReplyTimeout> replyTimeout_;
};

// Function pointers of different types convert through the library's
// untyped address; the exported function has exactly the declared type.
template <typename Fn>
Fn AsFunction(void* address) {
  return reinterpret_cast<Fn>(address);
}

}  // namespace

// On a missing required function the handle goes out of scope with this call, and only the failure
// is returned.
LibraryLoadResult BindSimpleIo(std::unique_ptr<SharedLibrary> library, std::u16string file) {
  Functions functions;
#define SIMPLEIO_BIND(Result, Name, Params, Args)                                    \
  if (void* address = library->FindFunction(#Name)) {                                 \
    functions.Name = AsFunction<abi::Name##Fn>(address);                               \
  } else {                                                                            \
    return LibraryLoadFailure{std::move(file), #Name, "function not exported"};        \
  }
  // Required functions are checked in the list's order, so the failure names the earliest missing
  // one. The extension functions after this are bound without a check, and the capability tests
  // later decide which adapters exist.
  SIMPLEIO_FUNCTIONS(SIMPLEIO_BIND)
#undef SIMPLEIO_BIND
#define SIMPLEIO_BIND_OPTIONAL(Result, Name, Params, Args) \
  functions.Name = AsFunction<abi::Name##Fn>(library->FindFunction(#Name));
  SIMPLEIO_DEVICE_CHANGE_FUNCTIONS(SIMPLEIO_BIND_OPTIONAL)
  SIMPLEIO_DEVICE_IDENTITY_FUNCTIONS(SIMPLEIO_BIND_OPTIONAL)
  SIMPLEIO_REPLY_TIMEOUT_FUNCTIONS(SIMPLEIO_BIND_OPTIONAL)
#undef SIMPLEIO_BIND_OPTIONAL
  return std::make_unique<BoundSimpleIo>(std::move(library), functions);
}

// Any SimpleIo that is not a BoundSimpleIo, such as a test double, has no extensions and gets
// nullptr. The two accessors below follow the same rule.
DeviceChangeSource* DeviceChangesOf(SimpleIo& io) {
  auto* bound = dynamic_cast<BoundSimpleIo*>(&io);
  return bound != nullptr ? bound->DeviceChanges() : nullptr;
}

DeviceIdentitySource* DeviceIdentityOf(SimpleIo& io) {
  auto* bound = dynamic_cast<BoundSimpleIo*>(&io);
  return bound != nullptr ? bound->DeviceIdentity() : nullptr;
}

ReplyTimeoutControl* ReplyTimeoutOf(SimpleIo& io) {
  auto* bound = dynamic_cast<BoundSimpleIo*>(&io);
  return bound != nullptr ? bound->ReplyTimeout() : nullptr;
}

}  // namespace kelvo

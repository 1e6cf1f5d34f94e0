/*
 * Drives the HidSimpleIo library over a HostileHidBus with calls picked by the script, then holds
 * each result against the bus's event log and collects every broken rule in a
 * HostileSessionReport. The session and the bus share the one script, so the same byte sequence
 * picks both the calls and the bus's behaviour. Each Call records from_, the log length before the
 * call, so every check reads only the events that call produced. The helpers below search that
 * slice backwards for the newest write or delivered reply. Finish adds the whole-session checks
 * and belongs after the last Call.
 */
#include "testing/hostile_session.h"

#include <functional>
#include <optional>

#include "simpleio/hid/hid_result_codes.h"
#include "simpleio/hid/hid_simple_io.h"
#include "simpleio/hid/mcp2200_protocol.h"

namespace kelvo::hid {
namespace {

using Events = std::vector<HostileEvent>;

// Turns a command into the byte a written report carries at position 0, which is what every check
// here compares.
constexpr std::uint8_t Code(CommandCode command) { return static_cast<std::uint8_t>(command); }

constexpr std::uint8_t kSetClear = Code(CommandCode::kSetClearOutputs);
constexpr std::uint8_t kConfigureCommand = Code(CommandCode::kConfigure);
constexpr std::uint8_t kReadEepromCommand = Code(CommandCode::kReadEeprom);
constexpr std::uint8_t kReadAllCommand = Code(CommandCode::kReadAll);

// The five commands this library may send; 0x01 (rewrite the USB IDs) is
// among those it must never send.
bool IsKnownCommand(std::uint8_t command) {
  return command == kSetClear || command == kConfigureCommand || command == kReadEepromCommand ||
         command == Code(CommandCode::kWriteEeprom) || command == kReadAllCommand;
}

// Every value from kHidDeviceBusy up to kHidIndexOutOfRange, inclusive, counts as a known failure
// code; anything outside that span is reported as unknown.
bool IsFailureCode(std::int32_t result) { return result <= kHidIndexOutOfRange && result >= kHidDeviceBusy; }

bool IsDelivered(const HostileEvent& event) {
  // Only a read that handed a report to the library counts as a reply; reads with any other
  // outcome do not.
  return event.kind == HostileEvent::Kind::kRead && event.read == ReadOutcome::kReport;
}

// The position of the last event in [from, events.size()) that `matches`.
std::optional<std::size_t> LastMatching(const Events& events, std::size_t from,
                                        const std::function<bool(const HostileEvent&)>& matches) {
  // Counts down from size so the newest match wins; i stays one past the index, so the loop cannot
  // underflow when from is 0. Example: size 5, from 2 checks indices 4, 3 and 2.
  for (std::size_t i = events.size(); i > from; --i) {
    if (matches(events[i - 1])) return i - 1;
  }
  return std::nullopt;
}

std::optional<std::size_t> LastDelivered(const Events& events, std::size_t from) {
  return LastMatching(events, from, IsDelivered);
}

std::optional<std::size_t> LastWriteOf(const Events& events, std::size_t from, std::uint8_t command) {
  return LastMatching(events, from, [command](const HostileEvent& event) {
    // Matches on the first byte only, so any report of that command counts, whatever its other
    // bytes.
    return event.kind == HostileEvent::Kind::kWrite && event.report[0] == command;
  });
}

// The last report written before position `before`.
std::optional<Report> WrittenBefore(const Events& events, std::size_t from, std::size_t before) {
  // The event at `before` itself is not looked at, so passing a reply's index yields the request
  // written ahead of it, even when other reads lie between them.
  for (std::size_t i = before; i > from; --i) {
    if (events[i - 1].kind == HostileEvent::Kind::kWrite) return events[i - 1].report;
  }
  return std::nullopt;
}

class Session {
 public:
  // bus_ is declared before io_, so it already exists when io_ is built from it.
  explicit Session(HostileScript& script) : script_(script), bus_(script), io_(bus_) {}

  void Call() {
    ++calls_;
    // Marks where this call's events begin; every check and Sent() below looks only from here on.
    from_ = bus_.Events().size();
    // One script byte picks the call; 8, 9 and 10 all lead to Queries, so queries come up about
    // three times as often as any other call.
    switch (script_.Next() % 11) {
      case 0: io_.InitMCP2200(kKelvoVendorId, kKelvoProductId); break;
      case 1: Select(); break;
      case 2: ReadEeprom(); break;
      case 3: WriteEeprom(); break;
      case 4: DrivePin(true); break;
      case 5: DrivePin(false); break;
      case 6: ReadPin(); break;
      case 7: Configure(); break;
      default: Queries(); break;
    }
    const Events& events = bus_.Events();
    // Every write of the call is checked, whatever the call was.
    for (std::size_t i = from_; i < events.size(); ++i) {
      if (events[i].kind == HostileEvent::Kind::kWrite && !IsKnownCommand(events[i].report[0])) {
        Broken("a command other than the five known ones was sent");
      }
    }
  }

  HostileSessionReport Finish() {
    if (!bus_.WritesAfterGone().empty()) Broken("a report was written to a box already found gone");
    for (const HostileEvent& event : bus_.Events()) {
      // Counted over the whole log rather than per call, and tallied only, not treated as a
      // violation.
      if (IsDelivered(event) && event.length > kReportSize) ++report_.longReports;
    }
    return report_;
  }

 private:
  void Select() {
    // Byte % 5 gives 0..4, minus one gives an index from -1 to 3.
    const DeviceIndex index = static_cast<DeviceIndex>(script_.Next() % 5) - 1;
    const std::int32_t result = io_.SelectDevice(index);
    // A failed select must give one of these three codes; any other value, even another known
    // failure code, breaks the rule.
    if (result != kHidOk && result != kHidIndexOutOfRange && result != kHidCannotOpen &&
        result != kHidPermissionDenied) {
      Broken("SelectDevice gave " + std::to_string(result));
    }
    if (result == kHidOk && io_.GetSelectedDevice() != index) Broken("SelectDevice did not select");
    // A failure must leave no device selected (-1), not the selection from before.
    if (result != kHidOk && io_.GetSelectedDevice() != -1) Broken("a failed SelectDevice left a selection");
  }

  std::int32_t SomeAddress() {
    const std::uint8_t choice = script_.Next();
    // Mostly addresses 230..251; bytes 0xFF and 0xFE give 256 and -1 to probe both ends of 0..255.
    // Example: choice 30 gives 230 + 30 % 22 = 238.
    if (choice == 0xFF) return 256;
    if (choice == 0xFE) return -1;
    return 230 + choice % 22;
  }

  void ReadEeprom() {
    const std::int32_t address = SomeAddress();
    const std::int32_t result = io_.ReadEEPROM(address);
    if (address < 0 || address > 0xFF) {
      // A refusal must come before anything reaches the bus; Sent() catches any event at all, a
      // read as well as a write.
      if (result != kHidArgumentOutOfRange || Sent()) Broken("an address outside 0..255 was not refused");
      return;
    }
    // Negative results need only be known failure codes; a success must be one byte, 0..255.
    if (result < 0) return ExpectFailureCode("ReadEEPROM", result);
    if (result > 0xFF) return Broken("ReadEEPROM gave " + std::to_string(result));
    ++report_.successes;
    // Takes the newest delivered reply of this call and the last write before it: the write must
    // be EncodeReadEeprom(address), and the reply must echo the address at byte 1 and carry the
    // returned byte at byte 3.
    const auto reply = LastDelivered(bus_.Events(), from_);
    const auto request = reply ? WrittenBefore(bus_.Events(), from_, *reply) : std::nullopt;
    if (!reply || !request || *request != EncodeReadEeprom(static_cast<std::uint8_t>(address)) ||
        !IsReadEepromReply(bus_.Events()[*reply].report, address, result)) {
      Broken("ReadEEPROM(" + std::to_string(address) + ") gave a byte no reply confirmed");
    }
  }

  void WriteEeprom() {
    const std::int32_t address = SomeAddress();
    const std::int32_t value = script_.Next();
    const std::int32_t result = io_.WriteEEPROM(address, value);
    // Any result other than kHidOk, including a refused address, is checked only for being a known
    // failure code.
    if (result != kHidOk) return ExpectFailureCode("WriteEEPROM", result);
    ++report_.successes;
    const Events& events = bus_.Events();
    // Success needs the exact WriteEEPROM report for this address and value, then a delivered
    // reply after it reading the same value back at that address; a reply that came before the
    // write does not count.
    const auto write = LastMatching(events, from_, [&](const HostileEvent& event) {
      return event.kind == HostileEvent::Kind::kWrite &&
             event.report == EncodeWriteEeprom(static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(value));
    });
    const auto reply = LastDelivered(events, from_);
    if (!write || !reply || *reply < *write || !IsReadEepromReply(events[*reply].report, address, value)) {
      Broken("WriteEEPROM reported success that no read-back confirmed");
    }
  }

  void DrivePin(bool high) {
    // Pin 8 lies outside 0..7, so one draw in nine tests the refusal.
    const std::int32_t pin = script_.Next() % 9;
    const std::int32_t result = high ? io_.SetPin(pin) : io_.ClearPin(pin);
    if (pin >= kPinCount) {
      if (result != kHidArgumentOutOfRange || Sent()) Broken("a pin outside 0..7 was not refused");
      return;
    }
    if (result != kHidOk) return ExpectFailureCode(high ? "SetPin" : "ClearPin", result);
    ++report_.successes;
    const Events& events = bus_.Events();
    const auto write = LastWriteOf(events, from_, kSetClear);
    // Example: pin 3 gives bit 0x08, looked for in byte 11 of the set/clear report when driving
    // high and in byte 12 when driving low.
    const auto bit = static_cast<std::uint8_t>(1u << pin);
    if (!write || (events[*write].report[high ? 11 : 12] & bit) == 0) {
      return Broken("SetPin/ClearPin reported success without sending the pin");
    }
    // The chip does not answer this command: a whole send is all the
    // confirmation there is; a partial one needs a read of the pins.
    if (events[*write].written == WriteOutcome::kSent) return;
    // Searches only after the write, for a delivered ReadAll reply whose byte 10 shows the pin at
    // the driven level.
    const auto reply = LastDelivered(events, *write);
    if (!reply || events[*reply].report[0] != kReadAllCommand ||
        ((events[*reply].report[10] & bit) != 0) != high) {
      Broken("a pin sent in part was reported driven without a read confirming it");
    }
  }

  void ReadPin() {
    const std::int32_t pin = script_.Next() % 9;
    const std::int32_t result = io_.ReadPinValue(pin);
    if (pin >= kPinCount) {
      if (result != kHidArgumentOutOfRange || Sent()) Broken("a pin outside 0..7 was not refused");
      return;
    }
    if (result < 0) return ExpectFailureCode("ReadPinValue", result);
    ++report_.successes;
    const auto reply = LastDelivered(bus_.Events(), from_);
    // The level must be 0 or 1 and equal bit `pin` of byte 10 in the newest ReadAll reply of this
    // call. Example: byte 10 = 0x24 and pin 2 give (0x24 >> 2) & 1 = 1.
    if (result > 1 || !reply || bus_.Events()[*reply].report[0] != kReadAllCommand ||
        ((bus_.Events()[*reply].report[10] >> pin) & 1) != result) {
      Broken("ReadPinValue gave a level no reply confirmed");
    }
  }

  void Configure() {
    // A quarter of the draws ask for baud 0, the rest for 19200.
    const std::int32_t baud = script_.Next() % 4 == 0 ? 0 : 19200;
    const std::uint8_t result = io_.ConfigureMCP2200(script_.Next(), baud, script_.Next() % 4,
                                                     script_.Next() % 3, false, true, false, true);
    // ConfigureMCP2200 answers with its own two codes rather than the shared failure range, so a
    // refusal is counted here without ExpectFailureCode.
    if (result == kHidNotConfigured) {
      ++report_.failures;
      return;
    }
    if (result != kHidConfigured) return Broken("ConfigureMCP2200 gave " + std::to_string(result));
    ++report_.successes;
    const Events& events = bus_.Events();
    const auto configure = LastWriteOf(events, from_, kConfigureCommand);
    // A read-back confirms only if it is a delivered ReadAll reply after the configure write whose
    // bytes 4 to 9 equal the same bytes of that write.
    const auto readBack = configure ? LastMatching(events, *configure, [&](const HostileEvent& event) {
      if (!IsDelivered(event) || event.report[0] != kReadAllCommand) return false;
      for (std::size_t i = 4; i <= 9; ++i) {
        if (event.report[i] != events[*configure].report[i]) return false;
      }
      return true;
    })
                                    : std::nullopt;
    if (!configure || !readBack) Broken("ConfigureMCP2200 reported success that no read-back confirmed");
  }

  void Queries() {
    const std::int32_t connected = io_.IsConnected();
    const std::int32_t count = io_.GetNoOfDevices();
    const std::int32_t selected = io_.GetSelectedDevice();
    if (connected != kHidConnected && connected != kHidNotConnected) Broken("IsConnected gave neither 0 nor 1");
    if (count < 0 || count > 3) Broken("GetNoOfDevices gave " + std::to_string(count));
    // -1 means nothing is selected; any other value must index one of the counted devices.
    if (selected < -1 || selected >= count) Broken("GetSelectedDevice gave " + std::to_string(selected));
    // Queries must answer from state the library already holds: any event during them breaks the
    // rule.
    if (Sent()) Broken("a query without a report sent a report");
  }

  static bool IsReadEepromReply(const Report& report, std::int32_t address, std::int32_t value) {
    return report[0] == kReadEepromCommand && report[1] == address && report[3] == value;
  }

  // True when the current call produced any event, write or read.
  bool Sent() const { return bus_.Events().size() != from_; }

  void ExpectFailureCode(const std::string& call, std::int32_t result) {
    ++report_.failures;
    if (!IsFailureCode(result)) Broken(call + " gave the unknown code " + std::to_string(result));
  }

  void Broken(const std::string& rule) {
    // Prefixes the one-based number of the call in progress; during Finish it carries the number
    // of the last call.
    report_.violations.push_back("call " + std::to_string(calls_) + ": " + rule);
  }

  HostileScript& script_;
  HostileHidBus bus_;
  HidSimpleIo io_;
  std::size_t from_ = 0;
  int calls_ = 0;
  HostileSessionReport report_;
};

}  // namespace

HostileSessionReport RunHostileSession(HostileScript& script, int calls) {
  Session session(script);
  // The calls run one after another on one session, so each meets the library and bus state the
  // calls before it left.
  for (int i = 0; i < calls; ++i) session.Call();
  return session.Finish();
}

}  // namespace kelvo::hid

// Arbitrary 16-byte reports read as the MCP2200's replies by the real-box
// library: the decoding itself, and the library's calls when the chip
// answers with such a report.
//
// Input: the EEPROM address and pin asked for, then the report.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "fuzz/fuzz_support.h"
#include "simpleio/hid/hid_simple_io.h"
#include "simpleio/hid/mcp2200_protocol.h"

namespace {

using kelvo::fuzz::Require;
namespace hid = kelvo::hid;

// One device that answers every request with the same report.
class OneReplyBus final : public hid::HidBus {
 public:
  // The bus keeps one copy of the reply, and every connection it opens reads that same copy, so
  // the chip gives the same answer to every call.
  explicit OneReplyBus(const hid::Report& reply) : reply_(reply) {}

  // The vendor and product ids asked for are ignored and one device is listed, so device 0 exists
  // for SelectDevice.
  std::vector<hid::HidDeviceInfo> Enumerate(std::uint16_t, std::uint16_t) override {
    return {{"/dev/hidraw0", u""}};
  }
  // Every open succeeds with kNone; the connection holds a reference to this bus, so the bus must
  // outlive the HidSimpleIo that opened it, as it does in CheckLibrary.
  hid::OpenResult Open(const std::string&) override {
    return {std::make_unique<Connection>(*this), hid::OpenFailure::kNone};
  }
  // Every report the library wrote, in order, kept so that CheckLibrary can check each command
  // byte afterwards.
  const std::vector<hid::Report>& Sent() const { return sent_; }

 private:
  class Connection final : public hid::HidConnection {
   public:
    explicit Connection(OneReplyBus& bus) : bus_(bus) {}
    // Each write is recorded and reported as sent, so a failing library call can only come from
    // how it judges the reply.
    hid::WriteOutcome Write(const hid::Report& report) override {
      bus_.sent_.push_back(report);
      return hid::WriteOutcome::kSent;
    }
    // The timeout is ignored; each read returns the fixed reply at once, whatever command was sent
    // before it.
    hid::ReadOutcome Read(hid::Report& into, int) override {
      into = bus_.reply_;
      return hid::ReadOutcome::kReport;
    }
    // Nothing is ever pending here, so there is nothing to drop.
    void DiscardPendingInput() override {}

   private:
    OneReplyBus& bus_;
  };

  hid::Report reply_;
  std::vector<hid::Report> sent_;
};

// Decoding is checked against the byte layout itself: READ_EE (0x20) answers only when byte 1
// echoes the address and carries the value in byte 3. READ_ALL (0x80) has the io map in byte 4,
// the baud divisor big-endian in bytes 8 and 9, and the pin levels in byte 10; e.g. bytes 8 and 9
// of 0x01 0x02 give a divisor of 258.
void CheckDecoding(const hid::Report& reply, std::uint8_t address) {
  const std::optional<std::uint8_t> eeprom = hid::DecodeReadEeprom(reply, address);
  Require(eeprom.has_value() == (reply[0] == 0x20 && reply[1] == address),
          "READ_EE answers only for its command and address");
  if (eeprom) Require(*eeprom == reply[3], "the EEPROM byte is byte 3");

  const std::optional<hid::ChipStatus> status = hid::DecodeReadAll(reply);
  Require(status.has_value() == (reply[0] == 0x80), "READ_ALL answers only for its command");
  if (status) {
    Require(status->pinLevels == reply[10] && status->settings.ioMap == reply[4] &&
                status->settings.baudDivisor == ((reply[8] << 8) | reply[9]),
            "READ_ALL fields at their bytes");
  }
  const hid::Report requests[] = {hid::EncodeSetClearOutputs(1, 2), hid::EncodeConfigure({}),
                                  hid::EncodeReadEeprom(address), hid::EncodeWriteEeprom(address, 7),
                                  hid::EncodeReadAll()};
  for (const hid::Report& request : requests) {
    // A reply answers when its first byte echoes the request's command; for command 0x20, byte 1
    // must echo the address too, so a reply for another address is no answer.
    const bool answers = reply[0] == request[0] && (request[0] != 0x20 || reply[1] == request[1]);
    Require(hid::IsReplyTo(request, reply) == answers, "a reply answers by its echo");
  }
}

// One EEPROM read, one pin read, one EEPROM write and one configure run against the fixed reply.
// Each success must be backed by bytes the reply really holds, while a failing result passes
// unchecked.
void CheckLibrary(const hid::Report& reply, std::uint8_t address, std::int32_t pin) {
  OneReplyBus bus(reply);
  hid::HidSimpleIo io(bus);
  io.InitMCP2200(kelvo::kKelvoVendorId, kelvo::kKelvoProductId);
  // Enumerate and Open never fail here, so selecting device 0 must return 0 whatever the reply
  // holds.
  Require(io.SelectDevice(0) == 0, "the device opens");

  const std::int32_t byte = io.ReadEEPROM(address);
  if (byte >= 0) Require(reply[0] == 0x20 && reply[1] == address && byte == reply[3], "a read byte was replied");
  const std::int32_t level = io.ReadPinValue(pin);
  // pin is 0 to 7, so the shift picks one bit of byte 10; e.g. byte 10 of 0x05 gives level 1 for
  // pins 0 and 2 and level 0 for the rest.
  if (level >= 0) Require(reply[0] == 0x80 && level == ((reply[10] >> pin) & 1), "a pin level was replied");
  const std::int32_t written = io.WriteEEPROM(address, 0x5A);
  // A write counts as confirmed only if the reply echoes the address and holds the written 0x5A in
  // byte 3.
  if (written == 0) Require(reply[0] == 0x20 && reply[1] == address && reply[3] == 0x5A, "a write was confirmed");
  const std::uint8_t configured = io.ConfigureMCP2200(0xE7, 19200, 0, 0, false, true, false, true);
  if (configured == 1) Require(reply[0] == 0x80, "a configuration was read back");
  // Every sent report counts, including those sent on paths that failed.
  for (const hid::Report& sent : bus.Sent()) {
    const std::uint8_t command = sent[0];
    Require(command == 0x08 || command == 0x10 || command == 0x20 || command == 0x40 || command == 0x80,
            "only the five known commands are sent");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Two bytes for address and pin plus one whole report are needed; shorter inputs are skipped.
  if (size < 2 + hid::kReportSize) return 0;
  const std::uint8_t address = data[0];
  // Masking to three bits keeps pin within 0 to 7, the bits of the pin-level byte.
  const std::int32_t pin = data[1] & 7;
  hid::Report reply{};
  for (std::size_t i = 0; i < hid::kReportSize; ++i) reply[i] = data[2 + i];
  CheckDecoding(reply, address);
  CheckLibrary(reply, address, pin);
  return 0;
}

// kelvo-kernel-library-probe: the shipped libSimpleIO-UM.so, bound by name
// as the program binds it, for what the command line does not do itself:
// watching its device-change descriptor, telling identities, writing an alias, configuring a
// chip. Prints one line per result.
//   kelvo-kernel-library-probe LIBRARY identities
//   kelvo-kernel-library-probe LIBRARY watch MILLISECONDS COUNT
//   kelvo-kernel-library-probe LIBRARY write-alias INDEX TEXT
//   kelvo-kernel-library-probe LIBRARY configure INDEX IOMAP BAUD RXLED TXLED FLOW ULOAD SSPND INVERT
//   kelvo-kernel-library-probe LIBRARY read-pin INDEX
//   kelvo-kernel-library-probe LIBRARY read-pins-until-eof INDEX
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <variant>

#include "device/alias_record.h"
#include "device/device_identity_source.h"
#include "device/library_binding.h"
#include "os/linux/shared_library.h"
#include "text/utf.h"

namespace {

constexpr int kUsage = 2;
constexpr int kFailed = 1;

const char* ChangeName(kelvo::DeviceChange change) {
  switch (change) {
    case kelvo::DeviceChange::kArrived: return "arrived";
    case kelvo::DeviceChange::kRemoved: return "removed";
    case kelvo::DeviceChange::kNone: break;
  }
  return "none";
}

// Prints "ready" once the descriptor is watched, then each arrival or
// removal as it is taken, until `count` of them or the time is up, and at
// the end how often the descriptor woke without a change.
int Watch(kelvo::SimpleIo& io, int milliseconds, int count) {
  kelvo::DeviceChangeSource* changes = kelvo::DeviceChangesOf(io);
  if (changes == nullptr || changes->Descriptor() < 0) {
    std::cout << "no device-change descriptor" << std::endl;
    return kFailed;
  }
  std::cout << "ready" << std::endl;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  int seen = 0;
  int idle = 0;
  short idleEvents = 0;
  while (seen < count) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd watched{changes->Descriptor(), POLLIN, 0};
    if (poll(&watched, 1, static_cast<int>(left.count())) <= 0) continue;
    const kelvo::DeviceChange change = changes->TakeChange();
    if (change == kelvo::DeviceChange::kNone) {
      ++idle;
      idleEvents = static_cast<short>(idleEvents | watched.revents);
      continue;
    }
    std::cout << ChangeName(change) << std::endl;
    ++seen;
  }
  std::cout << "end " << seen << " poll-events " << idleEvents << " idle " << idle << std::endl;
  return seen == count ? 0 : kFailed;
}

int SelectBox(kelvo::SimpleIo& io, int index) {
  io.InitMCP2200(kelvo::kKelvoVendorId, kelvo::kKelvoProductId);
  return io.SelectDevice(index);
}

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// One ReadPinValue(3) on the selected box: its result and how long it took.
int ReadPinOnce(kelvo::SimpleIo& io) {
  const auto start = std::chrono::steady_clock::now();
  const int level = io.ReadPinValue(3);
  std::cout << "read " << level << " ms " << MillisecondsSince(start) << std::endl;
  return level >= 0 ? 0 : kFailed;
}

// ReadPinValue(3) back to back, from "ready" until standard input ends;
// then how many calls, how many failed and the longest call.
int ReadPinsUntilEof(kelvo::SimpleIo& io) {
  std::cout << "ready" << std::endl;
  int calls = 0;
  int failed = 0;
  double longest = 0;
  for (;;) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (poll(&input, 1, 0) > 0) break;  // readable only once it has ended
    const auto start = std::chrono::steady_clock::now();
    if (io.ReadPinValue(3) < 0) ++failed;
    longest = std::max(longest, MillisecondsSince(start));
    ++calls;
  }
  std::cout << "calls " << calls << " failed " << failed << " longest-ms " << longest << std::endl;
  return failed == 0 ? 0 : kFailed;
}

// Each box's identity as the library tells it (GetSelectedDeviceId), one
// line per index: "identity INDEX TEXT".
int PrintIdentities(kelvo::SimpleIo& io) {
  kelvo::DeviceIdentitySource* identities = kelvo::DeviceIdentityOf(io);
  if (identities == nullptr) {
    std::cout << "no identity function" << std::endl;
    return kFailed;
  }
  io.InitMCP2200(kelvo::kKelvoVendorId, kelvo::kKelvoProductId);
  const int count = io.GetNoOfDevices();
  for (int index = 0; index < count; ++index) {
    const int selected = io.SelectDevice(index);
    std::cout << "identity " << index << " " << (selected == 0 ? identities->SelectedDeviceId() : "-")
              << std::endl;
  }
  return 0;
}

int Run(kelvo::SimpleIo& io, int argc, char** argv) {
  const std::string_view command = argv[2];
  if (command == "identities" && argc == 3) return PrintIdentities(io);
  if (command == "watch" && argc == 5) return Watch(io, std::atoi(argv[3]), std::atoi(argv[4]));
  if (command == "write-alias" && argc == 5) {
    const int selected = SelectBox(io, std::atoi(argv[3]));
    const int written = selected == 0 ? kelvo::WriteAliasRecord(io, kelvo::Utf8ToUtf16(argv[4])) : selected;
    std::cout << "write-alias " << written << std::endl;
    return written == 0 ? 0 : kFailed;
  }
  if (command == "configure" && argc == 12) {
    const int selected = SelectBox(io, std::atoi(argv[3]));
    if (selected != 0) {
      std::cout << "select " << selected << std::endl;
      return kFailed;
    }
    const auto flag = [&](int i) { return std::string_view(argv[i]) == "1"; };
    const int configured = io.ConfigureMCP2200(
        static_cast<std::uint8_t>(std::strtoul(argv[4], nullptr, 16)), std::atoi(argv[5]),
        std::atoi(argv[6]), std::atoi(argv[7]), flag(8), flag(9), flag(10), flag(11));
    std::cout << "configure " << configured << std::endl;
    return 0;
  }
  if ((command == "read-pin" || command == "read-pins-until-eof") && argc == 4) {
    const int selected = SelectBox(io, std::atoi(argv[3]));
    if (selected != 0) {
      std::cout << "select " << selected << std::endl;
      return kFailed;
    }
    return command == "read-pin" ? ReadPinOnce(io) : ReadPinsUntilEof(io);
  }
  std::cerr << "usage: kelvo-kernel-library-probe LIBRARY watch|write-alias|configure|read-pin|read-pins-until-eof ...\n";
  return kUsage;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: kelvo-kernel-library-probe LIBRARY watch|write-alias|configure ...\n";
    return kUsage;
  }
  auto opened = kelvo::OpenSharedLibrary(argv[1]);
  if (auto* reason = std::get_if<std::string>(&opened)) {
    std::cerr << argv[1] << ": " << *reason << "\n";
    return kFailed;
  }
  auto bound = kelvo::BindSimpleIo(std::move(std::get<0>(opened)), kelvo::Utf8ToUtf16(argv[1]));
  if (auto* failure = std::get_if<kelvo::LibraryLoadFailure>(&bound)) {
    std::cerr << argv[1] << ": " << failure->function << " " << failure->reason << "\n";
    return kFailed;
  }
  return Run(*std::get<0>(bound), argc, argv);
}

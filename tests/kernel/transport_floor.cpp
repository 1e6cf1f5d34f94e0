// kelvo-kernel-transport-floor: the floor under an alias lookup through the
// kernel's HID stack. It sends the reports that a lookup sent, in the same
// order, to the same hidraw nodes, each under the library's hold of its
// node (NodeLock), and waits for each reply, with nothing of the library
// between them: what is left is the kernel's and the bus's own time.
//   kelvo-kernel-transport-floor < PLAN
// PLAN: one line per report, "NODE HEX" (the 16 bytes in hex). Prints
// "sent N replies M" and ends with 1 when a reply did not come.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "simpleio/hid/node_lock.h"

namespace {

constexpr std::size_t kReportSize = 16;
constexpr std::uint8_t kReadEeprom = 0x20;
constexpr std::uint8_t kReadAll = 0x80;
constexpr int kHoldWaitMs = 5000;
constexpr int kReplyWaitMs = 1000;

std::vector<std::uint8_t> FromHex(const std::string& hex) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

// Waits for the reply to `command`; replies to other requests are dropped.
bool AwaitReply(int fd, std::uint8_t command) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReplyWaitMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd readable{fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) <= 0) return false;
    std::uint8_t reply[64];
    const ssize_t got = read(fd, reply, sizeof reply);
    if (got < 0) return false;
    if (static_cast<std::size_t>(got) == kReportSize && reply[0] == command) return true;
  }
}

}  // namespace

int main() {
  std::string node;
  int fd = -1;
  std::unique_ptr<kelvo::hid::NodeLock> lock;
  int sent = 0;
  int replies = 0;
  bool complete = true;
  for (std::string line; std::getline(std::cin, line);) {
    std::istringstream fields(line);
    std::string path;
    std::string hex;
    if (!(fields >> path >> hex)) continue;
    const std::vector<std::uint8_t> report = FromHex(hex);
    if (report.size() != kReportSize) continue;
    if (path != node) {
      if (fd >= 0) close(fd);
      node = path;
      fd = open(node.c_str(), O_RDWR | O_CLOEXEC);
      if (fd < 0) {
        std::cerr << node << " cannot be opened\n";
        return 1;
      }
      lock = std::make_unique<kelvo::hid::NodeLock>(node);
    }
    if (!lock->Take(kHoldWaitMs)) {
      std::cerr << node << ": the hold was not had\n";
      return 1;
    }
    std::vector<std::uint8_t> output{0};  // no report IDs: hidraw wants a 0 in front
    output.insert(output.end(), report.begin(), report.end());
    const bool written = write(fd, output.data(), output.size()) == static_cast<ssize_t>(output.size());
    ++sent;
    const bool answered = report[0] == kReadEeprom || report[0] == kReadAll;
    if (written && answered) {
      if (AwaitReply(fd, report[0])) {
        ++replies;
      } else {
        complete = false;
      }
    }
    lock->Give();
  }
  if (fd >= 0) close(fd);
  std::cout << "sent " << sent << " replies " << replies << std::endl;
  return complete ? 0 : 1;
}

/*
 * Runs the event loop of a chip program: it waits on stdin and on every plugged chip's descriptor,
 * lets chips take their reports, sends the replies that are due, and executes each complete stdin
 * line through the ChipRack, answering one line on stdout. Input is buffered until a newline
 * arrives, so a command split over several reads still runs whole.
 */
#include "testing/kernel_chips/chip_program.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace kelvo::kernel_chips {
namespace {

// Waits for input on stdin or a chip, at most until the next reply is due,
// or until a chip's kernel takes the reply it held back. Returns false when
// stdin has ended.
bool WaitForWork(ChipRack& rack, std::string& pendingInput) {
  std::vector<pollfd> fds{{STDIN_FILENO, POLLIN, 0}};
  std::vector<KernelChip*> served;
  std::optional<std::uint64_t> due;
  for (KernelChip* chip : rack.Chips()) {
    if (!chip->Plugged()) continue;
    // POLLOUT is asked for only while the kernel has refused a reply, so the loop wakes once it
    // can take it.
    const short events = static_cast<short>(POLLIN | (chip->WaitsToSend() ? POLLOUT : 0));
    fds.push_back({chip->Descriptor(), events, 0});
    served.push_back(chip);
    const auto next = chip->NextDueUs();
    if (next && (!due || *next < *due)) due = next;
  }
  timespec timeout{};
  timespec* wait = nullptr;
  if (due) {
    const std::uint64_t now = ChipClockUs();
    // A due time already past gives a zero timeout and ppoll returns at once; with nothing due,
    // wait stays null and ppoll blocks until input.
    const std::uint64_t us = *due > now ? *due - now : 0;
    timeout.tv_sec = static_cast<time_t>(us / 1000000);
    timeout.tv_nsec = static_cast<long>((us % 1000000) * 1000);
    wait = &timeout;
  }
  if (ppoll(fds.data(), fds.size(), wait, nullptr) < 0 && errno != EINTR) return false;
  for (std::size_t i = 1; i < fds.size(); ++i) {
    if (fds[i].revents & POLLIN) served[i - 1]->Serve(ChipClockUs());
  }
  // Every chip is offered its due replies whether or not its descriptor fired, since a due time
  // alone can end the wait.
  for (KernelChip* chip : rack.Chips()) chip->SendDue(ChipClockUs());
  if (fds[0].revents == 0) return true;
  char buffer[4096];
  const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
  if (got <= 0) return false;
  pendingInput.append(buffer, static_cast<std::size_t>(got));
  return true;
}

}  // namespace

int RunChipProgram(ChipFactory factory) {
  ChipRack rack(std::move(factory));
  // Fixes the chips' clock start here, so times count from the program's start rather than from
  // the first command.
  ChipClockUs();
  std::string input;
  while (WaitForWork(rack, input)) {
    for (std::size_t end; (end = input.find('\n')) != std::string::npos;) {
      const std::string line = input.substr(0, end);
      input.erase(0, end + 1);
      // std::endl flushes each answer, so a runner reading line by line sees it at once.
      std::cout << rack.Execute(line, ChipClockUs()) << std::endl;
    }
  }
  return 0;
}

}  // namespace kelvo::kernel_chips

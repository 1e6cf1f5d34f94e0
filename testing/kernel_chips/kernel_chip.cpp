/*
 * Implements the part every kind of emulated chip shares: plugging and unplugging around the
 * kind's Connect and Disconnect, logging each incoming report, handing well-formed ones to the
 * chip model, and queueing its replies with their delay and misbehaviour. Replies wait in
 * pending_, sorted by due time, until SendDue hands them to the kernel. A refused send sets
 * waitsToSend_ and holds the queue until the next try.
 */
#include "testing/kernel_chips/kernel_chip.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

namespace kelvo::kernel_chips {
namespace {

constexpr std::size_t kShortReplySize = 8;
constexpr auto kNodeWait = std::chrono::seconds(5);
constexpr auto kNodePoll = std::chrono::milliseconds(5);

}  // namespace

std::uint64_t ChipClockUs() {
  // The start is fixed on the first call, which is why the chip program calls this once before
  // anything else.
  static const auto start = std::chrono::steady_clock::now();
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start)
          .count());
}

std::string WaitForNode(const std::function<std::string()>& find) {
  const auto deadline = std::chrono::steady_clock::now() + kNodeWait;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string node = find();
    // find may name a path that does not exist yet; polling goes on every 5 ms until it does or 5
    // s have passed.
    if (!node.empty() && std::filesystem::exists(node)) return node;
    std::this_thread::sleep_for(kNodePoll);
  }
  return {};
}

KernelChip::KernelChip(ChipIdentity identity, std::uint64_t replyDelay)
    : replyDelayUs(replyDelay), identity_(std::move(identity)) {}

std::string KernelChip::Plug(std::uint64_t nowUs) {
  if (Plugged()) return "error " + identity_.name + " is plugged in already";
  // lastDueUs_ restarts at now, so the first reply's delay counts from the plug, not from a due
  // time before an earlier unplug.
  pending_.clear();
  waitsToSend_ = false;
  lastDueUs_ = nowUs;
  const std::string node = Connect();
  if (node.rfind("error", 0) == 0) return node;
  node_ = node;
  return node_;
}

void KernelChip::Unplug() {
  if (!Plugged()) return;
  Disconnect();
  node_.clear();
  pending_.clear();
  waitsToSend_ = false;
}

void KernelChip::TakeReport(std::vector<std::uint8_t> bytes, std::uint64_t nowUs) {
  log_.push_back({nowUs, bytes});
  // The report that pulls the chip out is still logged but gets no answer. Example: unplugAfter 2
  // answers the first report and unplugs on the second.
  if (unplugAfter && --*unplugAfter <= 0) {
    unplugAfter.reset();
    Unplug();
    return;
  }
  // Reports of any other length are logged but never reach the model.
  if (bytes.size() != hid::kReportSize) return;
  hid::Report request{};
  std::copy(bytes.begin(), bytes.end(), request.begin());
  if (const std::optional<hid::Report> reply = model.Handle(request)) Answer(*reply, nowUs);
}

void KernelChip::Answer(const hid::Report& reply, std::uint64_t nowUs) {
  PendingInput input;
  input.bytes.assign(reply.begin(), reply.end());
  std::uint64_t delayUs = replyDelayUs;
  switch (misbehaviour) {
    case Misbehaviour::kNone: break;
    // A silent chip drops the reply without touching lastDueUs_, so the next reply is timed as if
    // this one never existed.
    case Misbehaviour::kSilent: return;
    case Misbehaviour::kLate: delayUs = lateMs * 1000; break;
    case Misbehaviour::kShort: input.bytes.resize(kShortReplySize); break;
    case Misbehaviour::kWrongCommand: input.bytes[0] = static_cast<std::uint8_t>(input.bytes[0] ^ 0x01); break;
    case Misbehaviour::kWrongAddress: input.bytes[1] = static_cast<std::uint8_t>(input.bytes[1] + 1); break;
  }
  // Replies leave in order, each its delay after the one before.
  input.dueUs = std::max(nowUs, lastDueUs_) + delayUs;
  // Example: a reply at now 100 with delay 50 is due at 150; a second reply at 120 is due at
  // max(120, 150) + 50 = 200.
  lastDueUs_ = input.dueUs;
  // upper_bound places an equal due time after the existing ones, which keeps replies in the order
  // they arose.
  const auto later = std::upper_bound(pending_.begin(), pending_.end(), input.dueUs,
                                      [](std::uint64_t due, const PendingInput& p) { return due < p.dueUs; });
  pending_.insert(later, std::move(input));
}

void KernelChip::SendDue(std::uint64_t nowUs) {
  while (Plugged() && !pending_.empty() && pending_.front().dueUs <= nowUs) {
    // A refused send leaves the reply at the front and stops, so later replies never overtake it.
    waitsToSend_ = !SendInput(pending_.front().bytes);
    if (waitsToSend_) return;
    pending_.pop_front();
  }
}

std::optional<std::uint64_t> KernelChip::NextDueUs() const {
  // While a send is refused, no due time is given, so the loop waits on POLLOUT instead of waking
  // again and again on a due time already past.
  if (!Plugged() || pending_.empty() || waitsToSend_) return std::nullopt;
  return pending_.front().dueUs;
}

}  // namespace kelvo::kernel_chips

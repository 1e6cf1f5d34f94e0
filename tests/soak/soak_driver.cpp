/*
 * Drives a soak of one bus file. Run sets the bus up through the bus tool, starts one thread per
 * worker and a killer thread, and once the deadline has passed joins them all and checks what the
 * bus, its journal and its folder hold. Every program goes through one ProcessTable, and the
 * private Run sorts each ending into a kill, a crash, a hang, a loader failure or an exit code.
 * Counts and violations go into figures_ under mutex_. EEPROM writers log every write per box and
 * address in writes_, which CheckTheBus compares with the bus file at the end.
 */
#include "tests/soak/soak_driver.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <variant>

#include "simpleio/sim/bus_format.h"
#include "tests/soak/process_table.h"

namespace kelvo::soak {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The alias record takes EEPROM bytes 230 to 249. EEPROM writers keep their addresses below
// kAliasFirst, so they never touch an alias.
constexpr int kAliasFirst = 230;
constexpr int kAliasLength = 20;
// A program that runs longer than this is taken as hung (a reset pauses 5 s).
constexpr auto kHungAfter = std::chrono::seconds(30);

// A number below `count`, picked at random.
unsigned Below(std::mt19937& random, std::size_t count) {
  // `count` must be above zero. PlugInAndOut only removes a box when it has at least two, so it
  // never passes zero here.
  return static_cast<unsigned>(random() % count);
}

int BelowInt(std::mt19937& random, int count) { return static_cast<int>(Below(random, static_cast<std::size_t>(count))); }

// The file is read in binary, so its bytes come back untranslated. The result is nullopt only when
// the file cannot be opened.
std::optional<std::string> FileText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The bus as the file holds it now, or why it cannot be read.
std::variant<sim::SimBus, std::string> ReadBus(const fs::path& busFile) {
  const auto text = FileText(busFile);
  if (!text) return std::string("the bus file cannot be read");
  auto parsed = sim::ParseBus(*text);
  // A parse error is turned into its description, so callers only have to tell a bus from a
  // reason.
  if (const auto* error = std::get_if<sim::BusParseError>(&parsed)) return sim::Describe(*error);
  return std::get<sim::SimBus>(parsed);
}

// A box's alias as its record's text holds it (the soak's aliases are ASCII).
std::string AliasOf(const sim::SimChip& chip) {
  std::string alias;
  for (int i = 0; i < kAliasLength; ++i) {
    const char c = static_cast<char>(chip.eeprom[static_cast<std::size_t>(kAliasFirst + i)]);
    // NUL bytes are skipped wherever they stand rather than ending the alias, so "Base-1" padded
    // with zeros reads as "Base-1".
    if (c != '\0') alias += c;
  }
  return alias;
}

// Base aliases count from 0. OwnBoxes requires chip i to hold BaseAlias(i), so with three base
// boxes the bus must start with Base-0, Base-1 and Base-2.
std::string BaseAlias(int index) { return "Base-" + std::to_string(index); }

// One EEPROM write of the bus tool and how it ended.
struct EepromWrite {
  int value;
  // kUnknown means the process was killed, crashed, hung or was not started, so the byte may or
  // may not have been stored. kRefused means the tool ended with a nonzero code.
  enum class Outcome { kAcknowledged, kUnknown, kRefused } outcome;
};

class Soak {
 public:
  Soak(const Launcher& launcher, fs::path busFile, const SoakPlan& plan)
      : launcher_(launcher),
        busFile_(std::move(busFile)),
        plan_(plan),
        processes_(launcher.prefix, launcher.environment) {}

  SoakFigures Run() {
    // A failed setup returns only its violation, and no worker is started.
    if (!SetUp()) return figures_;
    // The deadline is set after setup, so a slow reset does not shorten the soak.
    deadline_ = Clock::now() + plan_.duration;
    std::vector<std::thread> workers;
    for (int i = 0; i < plan_.commandLines; ++i) workers.emplace_back([this, i] { CommandLines(i); });
    for (int i = 0; i < plan_.eepromWriters; ++i) workers.emplace_back([this, i] { EepromWrites(i); });
    // A single thread is started however large boxChangers is, because PlugInAndOut's expected
    // list holds only while no one else plugs or removes boxes.
    if (plan_.boxChangers > 0) workers.emplace_back([this] { PlugInAndOut(); });
    for (int i = 0; i < plan_.faultSetters; ++i) workers.emplace_back([this, i] { Faults(i); });
    if (!launcher_.scanner.empty()) {
      for (int i = 0; i < plan_.scanners; ++i) workers.emplace_back([this] { Scans(); });
    }
    // The killer stops on stopped_ rather than on the deadline. That way it keeps killing hung
    // programs that workers launched just before the deadline.
    std::thread killer([this] { Kill(); });
    for (std::thread& worker : workers) worker.join();
    // This is set only after every worker has joined, so the killer outlives the last program a
    // worker waits for.
    stopped_ = true;
    killer.join();
    CheckTheBus();
    CheckTheJournal();
    CheckTheNextRun();
    return figures_;
  }

 private:
  bool Running() const { return Clock::now() < deadline_; }

  // Each thread gets its own stream: seed * 7919 plus a number per kind (100+, 200+, 300, 400+,
  // 500). With seed 1, the first command-line worker gets 7919 + 100 = 8019. The arithmetic wraps
  // modulo 2^32 for large seeds.
  std::mt19937 RandomFor(int worker) const { return std::mt19937(plan_.seed * 7919u + static_cast<std::uint32_t>(worker)); }

  // Runs a program of `kind`; counts it; nullopt when it was killed.
  std::optional<int> Run(const std::string& kind, const std::string& program,
                         const std::vector<std::string>& args) {
    // This blocks until the program ends, outside mutex_, so workers run their programs at the
    // same time.
    const Ending ending = processes_.Run(kind, program, args);
    std::lock_guard<std::mutex> lock(mutex_);
    KindFigures& figures = figures_.kinds[kind];
    ++figures.started;
    // A kill by the table is checked first, so it is counted and never reported as a crash.
    if (ending.killedByUs) {
      ++figures.killed;
      return std::nullopt;
    }
    if (ending.signal != 0) {
      figures_.violations.push_back(kind + " " + Joined(args) + " died of signal " + std::to_string(ending.signal));
      return std::nullopt;
    }
    if (ending.exitCode == kHung) {
      figures_.violations.push_back(kind + " " + Joined(args) + " hung and was killed");
      return std::nullopt;
    }
    // A loader failure is recognised only when a code is configured and the program wrote nothing
    // on its error output.
    if (launcher_.loaderFailureCode != 0 && ending.exitCode == launcher_.loaderFailureCode &&
        !ending.wroteErrors) {
      ++figures.notStarted;
      return std::nullopt;
    }
    // Any other exit code goes back to the caller, which decides whether it is acknowledged,
    // refused or a violation.
    return ending.exitCode;
  }

  std::optional<int> Tool(const std::string& kind, const std::vector<std::string>& args) {
    return Run(kind, launcher_.busTool, args);
  }

  void Count(const std::string& kind, bool acknowledged) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++(acknowledged ? figures_.kinds[kind].acknowledged : figures_.kinds[kind].refused);
  }

  void Violation(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    figures_.violations.push_back(text);
  }

  static std::string Joined(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& arg : args) text += (text.empty() ? "" : " ") + arg;
    return text;
  }

  // A set-up step, tried again when the loader could not start it.
  std::optional<int> SetUpTool(const std::vector<std::string>& args) {
    // A setup step is retried up to three times whenever no exit code came back. After three such
    // failures the step returns nullopt, which compares unequal to 0 in SetUp.
    for (int attempt = 0; attempt < 3; ++attempt) {
      if (const std::optional<int> code = Tool("setup", args)) return code;
    }
    return std::nullopt;
  }

  bool SetUp() {
    if (SetUpTool({"reset"}) != 0) {
      Violation("the bus could not be reset");
      return false;
    }
    for (int i = 0; i < plan_.baseBoxes; ++i) {
      if (SetUpTool({"add", BaseAlias(i)}) != 0) {
        Violation("base box " + std::to_string(i) + " could not be added");
        return false;
      }
    }
    // The setup runs are dropped from the per-kind figures, so those show only the soak itself.
    figures_.kinds.erase("setup");
    return true;
  }

  // kelvousb-c by alias and by ALL; 20 is right where a fault hides a box.
  void CommandLines(int worker) {
    std::mt19937 random = RandomFor(100 + worker);
    const std::vector<std::string> words{"on", "off", "status", "ein", "aus", "?"};
    while (Running()) {
      std::vector<std::string> args;
      // Of the 20 picks, 0 resets all (1 in 20), 1 to 5 switch ALL on or off (5 in 20), and the
      // other 14 send a random word to a random base box.
      const unsigned pick = Below(random, 20);
      if (pick == 0) {
        args = {"all", "reset"};
      } else if (pick < 6) {
        args = {"ALL", Below(random, 2) ? "on" : "off"};
      } else {
        args = {BaseAlias(BelowInt(random, plan_.baseBoxes)), words[Below(random, words.size())]};
      }
      const auto code = Run("kelvousb-c", launcher_.commandLine, args);
      if (!code) continue;
      // Codes 10 to 12 count as acknowledged, 20 as refused, and anything else is a violation.
      // Runs that returned nothing were already counted in Run.
      if (*code == 10 || *code == 11 || *code == 12) {
        Count("kelvousb-c", true);
      } else if (*code == 20) {
        Count("kelvousb-c", false);
      } else {
        Violation("kelvousb-c " + Joined(args) + " ended with " + std::to_string(*code));
      }
    }
  }

  // Each writer owns the addresses below the alias record whose remainder
  // by the number of writers is its own number, on every base box.
  void EepromWrites(int worker) {
    std::mt19937 random = RandomFor(200 + worker);
    const int writers = plan_.eepromWriters;
    int counter = 0;
    while (Running()) {
      const int box = BelowInt(random, plan_.baseBoxes);
      // Worker w only writes addresses congruent to w modulo the number of writers, so each place
      // has one writer and its history stays in issue order. With 2 writers, worker 1 gets 1 + 2 *
      // (0..114), which is 1 to 229.
      const int address = worker + writers * BelowInt(random, kAliasFirst / writers);
      // The value cycles through 1 to 255 and is never 0, the value CheckTheBus allows before any
      // write.
      const int value = 1 + (counter++ % 255);
      const auto code = Tool("eeprom", {"eeprom", std::to_string(box), std::to_string(address), std::to_string(value)});
      EepromWrite write{value, EepromWrite::Outcome::kUnknown};
      // `code == 0` is false for nullopt, so a killed write stays kUnknown.
      if (code == 0) {
        write.outcome = EepromWrite::Outcome::kAcknowledged;
        Count("eeprom", true);
      } else if (code) {
        write.outcome = EepromWrite::Outcome::kRefused;
        Violation("eeprom write ended with " + std::to_string(*code));
      }
      std::lock_guard<std::mutex> lock(mutex_);
      // Every write is logged, refused ones too. CheckTheBus ignores refused writes.
      writes_[{box, address}].push_back(write);
    }
  }

  // The only worker that changes which boxes are plugged in: it adds boxes
  // of its own behind the base boxes and removes them again, and before
  // each change checks that the bus holds exactly what it expects.
  void PlugInAndOut() {
    std::mt19937 random = RandomFor(300);
    std::vector<std::string> expected;  // its boxes, in plug-in order
    int next = 0;
    while (Running()) {
      std::vector<std::string> actual;
      // The bus could not be read or its base boxes were out of place, a violation already
      // recorded, so this round is skipped.
      if (!OwnBoxes(actual)) continue;
      if (actual != expected) {
        Violation("plugged boxes differ from the acknowledged changes: expected " + Joined(expected) +
                  ", found " + Joined(actual));
        // Adopting what the bus holds means one divergence is reported once and not again every
        // round.
        expected = actual;
      }
      // Adds always happen below 2 own boxes and never at 8 or more, with a coin flip in between.
      // So removal needs at least 2 boxes.
      const bool add = expected.size() < 2 || (expected.size() < 8 && Below(random, 2) == 0);
      if (add) {
        // `next` grows even when the add fails, so an alias is never offered twice.
        const std::string alias = "Plug-" + std::to_string(next++);
        const auto code = Tool("plug", {"add", alias});
        if (code == 0) {
          expected.push_back(alias);
          Count("plug", true);
          ++figures_.boxesAdded;
        } else if (!code) {
          ResolveAfterKill(expected);
        } else {
          Violation("add ended with " + std::to_string(*code));
        }
        continue;
      }
      const std::size_t which = Below(random, expected.size());
      // Own boxes sit behind the base boxes, so the box at `which` is removed by its bus position
      // baseBoxes + which.
      const auto code = Tool("plug", {"remove", std::to_string(plan_.baseBoxes + static_cast<int>(which))});
      if (code == 0) {
        expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(which));
        Count("plug", true);
        ++figures_.boxesRemoved;
      } else if (!code) {
        ResolveAfterKill(expected);
      } else {
        Violation("remove ended with " + std::to_string(*code));
      }
    }
    std::vector<std::string> actual;
    if (OwnBoxes(actual) && actual != expected) {
      Violation("after the soak the plugged boxes are " + Joined(actual) + ", expected " + Joined(expected));
      figures_.boxesLost = static_cast<int>(expected.size()) - static_cast<int>(actual.size());
    }
  }

  // A killed add or remove may or may not have been stored: the bus says
  // which, since the process is gone.
  void ResolveAfterKill(std::vector<std::string>& expected) {
    std::vector<std::string> actual;
    // If the bus cannot be read, `expected` stays as it was, and the next round's comparison
    // settles it.
    if (OwnBoxes(actual)) expected = actual;
  }

  // The boxes behind the base boxes, by alias; false (and a violation) when
  // the bus cannot be read or the base boxes are not in front.
  bool OwnBoxes(std::vector<std::string>& own) {
    auto bus = ReadBus(busFile_);
    if (const auto* error = std::get_if<std::string>(&bus)) {
      Violation("reading the bus during the soak: " + *error);
      return false;
    }
    const auto& chips = std::get<sim::SimBus>(bus).chips;
    // `own` is cleared first. Base boxes come first in the chip order, so a false return leaves it
    // empty.
    own.clear();
    for (std::size_t i = 0; i < chips.size(); ++i) {
      const std::string alias = AliasOf(chips[i]);
      if (i < static_cast<std::size_t>(plan_.baseBoxes)) {
        if (alias != BaseAlias(static_cast<int>(i))) {
          Violation("box " + std::to_string(i) + " should be " + BaseAlias(static_cast<int>(i)) + ", is " + alias);
          return false;
        }
      } else {
        own.push_back(alias);
      }
    }
    return true;
  }

  void Faults(int worker) {
    std::mt19937 random = RandomFor(400 + worker);
    const std::vector<std::string> faults{"select", "read:230", "read:251", "write:240", "configure"};
    while (Running()) {
      const std::string box = std::to_string(BelowInt(random, plan_.baseBoxes));
      const std::vector<std::string> args =
          Below(random, 2) ? std::vector<std::string>{"fail", box, faults[Below(random, faults.size())]}
                           : std::vector<std::string>{"heal", box};
      const auto code = Tool("fault", args);
      if (code == 0) {
        Count("fault", true);
      } else if (code) {
        Violation(Joined(args) + " ended with " + std::to_string(*code));
      }
    }
  }

  // The window model scanning; a killed scanner is started again.
  void Scans() {
    while (Running()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
      // The scanner is given the time left, at least 1 ms, so it ends near the deadline. If it is
      // killed, the loop starts it again with what remains.
      const auto code = Run("scan", launcher_.scanner, {std::to_string(std::max<long long>(left.count(), 1))});
      if (code == 0) {
        Count("scan", true);
      } else if (code) {
        Violation("the scanning window model ended with " + std::to_string(*code));
      }
    }
  }

  void Kill() {
    std::mt19937 random = RandomFor(500);
    // Pauses are drawn uniformly from killMinMs to killMaxMs, both inclusive.
    std::uniform_int_distribution<int> pause(plan_.killMinMs, plan_.killMaxMs);
    while (!stopped_) {
      std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
      // A round that killed a hung program skips the random kill. After the deadline, only hung
      // programs are killed, until stopped_.
      if (processes_.KillHung(kHungAfter) > 0) continue;
      if (!Running()) continue;
      if (!processes_.KillOne(random).empty()) {
        std::lock_guard<std::mutex> lock(mutex_);
        ++figures_.kills;
      }
    }
  }

  // Every acknowledged write is there, unless a later write whose process
  // was killed may have replaced it.
  void CheckTheBus() {
    auto read = ReadBus(busFile_);
    if (const auto* error = std::get_if<std::string>(&read)) {
      Violation("after the soak the bus file does not parse: " + *error);
      return;
    }
    const sim::SimBus& bus = std::get<sim::SimBus>(read);
    // This check keeps the `at(box)` below in range, since every logged box is below baseBoxes.
    if (bus.chips.size() < static_cast<std::size_t>(plan_.baseBoxes)) {
      Violation("after the soak base boxes are missing");
      return;
    }
    for (const auto& [place, history] : writes_) {
      const auto& [box, address] = place;
      // The allowed set starts with 0, the byte before any write. Each acknowledged write replaces
      // the whole set, since earlier values may no longer show. Each unknown write adds its value.
      // For the history ack 5, unknown 6, ack 7, unknown 8, the set is {7, 8}.
      std::set<int> allowed{0};
      for (const EepromWrite& write : history) {
        if (write.outcome == EepromWrite::Outcome::kAcknowledged) {
          // Acknowledged writes are totalled here, once all workers are done.
          ++figures_.eepromWritesAcknowledged;
          allowed = {write.value};
        } else if (write.outcome == EepromWrite::Outcome::kUnknown) {
          allowed.insert(write.value);
        }
      }
      const int found = bus.chips.at(static_cast<std::size_t>(box)).eeprom[static_cast<std::size_t>(address)];
      if (!allowed.count(found)) {
        ++figures_.eepromWritesLost;
        Violation("box " + std::to_string(box) + " address " + std::to_string(address) + " holds " +
                  std::to_string(found) + ", not the acknowledged write");
      }
    }
  }

  void CheckTheJournal() {
    fs::path journalFile = busFile_;
    journalFile += ".journal";
    const auto text = FileText(journalFile);
    if (!text) return Violation("the journal cannot be read");
    // A journal that does not end in a newline was cut off in the middle of a write. An empty
    // journal passes.
    if (!text->empty() && text->back() != '\n') Violation("the journal's last line is not whole");
    // A whole line is: digits, a space, a name of letters and digits, parentheses without nested
    // ones, " = ", and a signed integer. For example, "3 Abc(x, 1) = -1".
    static const std::regex kWholeLine(R"(\d+ [A-Za-z0-9]+\([^()]*\) = -?\d+)");
    std::istringstream lines(*text);
    std::string line;
    while (std::getline(lines, line)) {
      ++figures_.journalLines;
      if (!std::regex_match(line, kWholeLine)) {
        Violation("journal line " + std::to_string(figures_.journalLines) + " is not whole: " + line);
        // The check stops at the first broken line, so journalLines then counts only up to it.
        return;
      }
    }
  }

  // Nothing left behind blocks the next run: a box can be plugged in and
  // switched at once.
  void CheckTheNextRun() {
    std::thread watchdog([this] {
      // The watchdog checks up to 200 times at 250 ms (50 s) and ends early once nextRunDone_ is
      // set. It kills only programs past kHungAfter, so neither step below can block the test.
      for (int i = 0; i < 200 && !nextRunDone_; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        processes_.KillHung(kHungAfter);
      }
    });
    const auto added = Tool("after", {"add", "After-soak"});
    const auto switched = Run("after", launcher_.commandLine, {"After-soak", "on"});
    nextRunDone_ = true;
    watchdog.join();
    if (added != 0) Violation("after the soak a box cannot be plugged in");
    // 11 is one of the codes CommandLines counts as acknowledged for a switch.
    if (switched != 11) Violation("after the soak a box cannot be switched on");
    figures_.kinds.erase("after");
    for (const auto& entry : fs::directory_iterator(busFile_.parent_path())) {
      const std::string name = entry.path().filename().string();
      const std::string bus = busFile_.filename().string();
      // Any name in the bus's folder other than the bus, its .lock and its .journal is recorded as
      // left behind.
      if (name != bus && name != bus + ".lock" && name != bus + ".journal") figures_.leftFiles.push_back(name);
    }
  }

  // This is a reference, so the Launcher must outlive the Soak. RunSoak keeps both within one
  // call.
  const Launcher& launcher_;
  fs::path busFile_;
  SoakPlan plan_;
  ProcessTable processes_;
  Clock::time_point deadline_;
  std::atomic<bool> stopped_{false};
  std::atomic<bool> nextRunDone_{false};
  std::mutex mutex_;
  SoakFigures figures_;
  // The key is (box, address). Each vector holds that place's writes in the order its one writer
  // issued them.
  std::map<std::pair<int, int>, std::vector<EepromWrite>> writes_;
};

}  // namespace

SoakFigures RunSoak(const Launcher& launcher, const std::filesystem::path& busFile, const SoakPlan& plan) {
  return Soak(launcher, busFile, plan).Run();
}

std::string Describe(const SoakFigures& figures) {
  std::ostringstream text;
  for (const auto& [kind, counts] : figures.kinds) {
    text << kind << ": " << counts.started << " started, " << counts.acknowledged << " acknowledged, "
         << counts.refused << " refused, " << counts.killed << " killed, " << counts.notStarted
         << " not started by the loader\n";
  }
  text << "kills: " << figures.kills << "\n"
       << "eeprom places written: " << figures.eepromWritesAcknowledged << " acknowledged writes, "
       << figures.eepromWritesLost << " lost\n"
       << "boxes: " << figures.boxesAdded << " added, " << figures.boxesRemoved << " removed, "
       << figures.boxesLost << " lost\n"
       << "journal: " << figures.journalLines << " lines\n"
       << "left beside the bus:";
  for (const std::string& name : figures.leftFiles) text << ' ' << name;
  text << "\nviolations: " << figures.violations.size() << "\n";
  return text.str();
}

std::chrono::milliseconds SoakDuration(std::chrono::milliseconds fallback) {
  const char* seconds = std::getenv("KELVO_SOAK_SECONDS");
  if (seconds == nullptr || *seconds == '\0') return fallback;
  // atof turns text that is not a number into 0, which gives a zero-length soak. "1.5" gives 1500
  // ms.
  return std::chrono::milliseconds(static_cast<long long>(std::atof(seconds) * 1000));
}

}  // namespace kelvo::soak

#pragma once
// A soak of one bus file: several processes at once (command lines switching
// by alias and ALL, bus tools writing EEPROM bytes, plugging boxes in and
// out, setting and clearing faults, window models scanning), killed with
// SIGKILL at random moments, and afterwards the bus checked for every
// acknowledged change. The same driver runs the Linux programs directly and
// the Windows programs under wine.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace kelvo::soak {

// How the soak's programs are started.
struct Launcher {
  std::vector<std::string> prefix;       // put before each program, e.g. wine's loader
  std::string commandLine;               // kelvousb-c (KelvoUSB-C.exe)
  std::string busTool;                   // simpleio-sim (simpleio-sim.exe)
  std::string scanner;                   // the window-model scanner; empty for none
  std::vector<std::string> environment;  // the programs' whole environment, "NAME=value"
  // The code with which the prefix's loader ends when it could not start
  // the program at all (wine's ends with 1, without a word, now and then on
  // a loaded machine); 0 for none. A run that ends with it and wrote nothing
  // on its error output is counted as not started, not held against the
  // program: kelvousb-c never ends a switch with 1, and the bus tool says
  // why whenever it ends with 1.
  int loaderFailureCode = 0;
};

struct SoakPlan {
  std::chrono::milliseconds duration{30000};
  int commandLines = 2;  // processes switching by alias and ALL, one after another each
  int eepromWriters = 2;
  int boxChangers = 1;   // at most one: it alone changes which boxes are plugged in
  int faultSetters = 1;
  int scanners = 1;      // ignored without Launcher::scanner
  int baseBoxes = 3;     // plugged in before the start and never removed
  // A random process is killed every killMinMs..killMaxMs.
  int killMinMs = 30;
  int killMaxMs = 250;
  std::uint32_t seed = 1;
};

// What one kind of process did.
struct KindFigures {
  int started = 0;
  int acknowledged = 0;  // ended with a success code
  int refused = 0;       // ended with a documented failure code
  int killed = 0;
  int notStarted = 0;  // the loader ended with Launcher::loaderFailureCode
};

struct SoakFigures {
  std::map<std::string, KindFigures> kinds;  // by kind: kelvousb-c, eeprom, plug, fault, scan
  int kills = 0;
  int eepromWritesAcknowledged = 0;
  int eepromWritesLost = 0;
  int boxesAdded = 0;
  int boxesRemoved = 0;
  int boxesLost = 0;
  std::size_t journalLines = 0;
  std::vector<std::string> leftFiles;  // files beside the bus besides bus, .lock, .journal
  std::vector<std::string> violations;  // every broken rule, empty after a clean soak
};

// Runs the plan against `busFile` (which the programs find through their
// environment) and checks the bus afterwards.
SoakFigures RunSoak(const Launcher& launcher, const std::filesystem::path& busFile, const SoakPlan& plan);

// One line per kind and the totals, for the test's log.
std::string Describe(const SoakFigures& figures);

// The soak's length: $KELVO_SOAK_SECONDS when set, else `fallback`.
std::chrono::milliseconds SoakDuration(std::chrono::milliseconds fallback);

}  // namespace kelvo::soak

// The soak of one bus file on Linux: the built kelvousb-c, simpleio-sim and
// the window model scanning, all at once on one bus, killed at random.
// KELVO_SOAK_SECONDS makes it run longer than the CI's default.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "testing/temp_folder.h"
#include "tests/soak/soak_checks.h"
#include "tests/soak/soak_driver.h"

extern char** environ;

namespace kelvo::soak {
namespace {

std::vector<std::string> EnvironmentWithBus(const std::filesystem::path& busFile) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::string_view(*entry).rfind("SIMPLEIO_SIM_BUS=", 0) != 0) environment.emplace_back(*entry);
  }
  environment.push_back("SIMPLEIO_SIM_BUS=" + busFile.string());
  return environment;
}

TEST(BusSoak, ConcurrentProcessesAndKillsLoseNoAcknowledgedChange) {
  kelvo::testing::TempFolder folder;
  const std::filesystem::path busFile = folder.Path() / "bus";
  const std::filesystem::path bin = KELVO_BIN_DIR;
  Launcher launcher;
  launcher.commandLine = (bin / "kelvousb-c").string();
  launcher.busTool = (bin / "simpleio-sim").string();
  launcher.scanner = KELVO_SOAK_SCANNER;
  launcher.environment = EnvironmentWithBus(busFile);

  SoakPlan plan;
  plan.duration = SoakDuration(std::chrono::seconds(40));
  plan.seed = static_cast<std::uint32_t>(::getpid());
  const SoakFigures figures = RunSoak(launcher, busFile, plan);
  ExpectTheBusHeld(plan, figures);
}

}  // namespace
}  // namespace kelvo::soak

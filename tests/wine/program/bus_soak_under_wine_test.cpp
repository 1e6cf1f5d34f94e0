// The soak of one bus file under wine, for the Windows store (LockFileEx
// around every change, MoveFileExW with its retry to replace the file):
// KelvoUSB-C.exe and simpleio-sim.exe at once on one bus, killed at random.
// Fewer processes than on Linux: every wine start costs tens of
// milliseconds and all of them share the one wine server.
#include <gtest/gtest.h>

#include <unistd.h>


#include "testing/temp_folder.h"
#include "testing/wine/wine_process.h"
#include "tests/soak/soak_checks.h"
#include "tests/soak/soak_driver.h"

namespace kelvo::soak {
namespace {

TEST(BusSoakUnderWine, ConcurrentProcessesAndKillsLoseNoAcknowledgedChange) {
  const wine::WineSession session(KELVO_WINE_STATE_DIR, KELVO_WIN64_BIN_DIR);
  kelvo::testing::TempFolder folder;
  const std::filesystem::path busFile = folder.Path() / "bus";
  Launcher launcher;
  launcher.prefix = {"/usr/lib/wine/wine64"};
  launcher.loaderFailureCode = 1;
  launcher.commandLine = (session.Bin() / "KelvoUSB-C.exe").string();
  launcher.busTool = (session.Bin() / "simpleio-sim.exe").string();
  launcher.environment = session.Environment({{"SIMPLEIO_SIM_BUS", wine::WindowsPath(busFile)}});

  SoakPlan plan;
  plan.duration = SoakDuration(std::chrono::seconds(40));
  plan.commandLines = 1;
  plan.eepromWriters = 1;
  plan.faultSetters = 1;
  plan.killMinMs = 150;
  plan.killMaxMs = 800;
  plan.seed = static_cast<std::uint32_t>(::getpid());
  const SoakFigures figures = RunSoak(launcher, busFile, plan);
  ExpectTheBusHeld(plan, figures);
  // Runs wine could not start prove nothing; they must stay the exception.
  for (const auto& [kind, counts] : figures.kinds) {
    EXPECT_LE(counts.notStarted * 10, counts.started) << kind;
  }
}

}  // namespace
}  // namespace kelvo::soak

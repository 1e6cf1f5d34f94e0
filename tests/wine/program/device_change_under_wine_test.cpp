// simpleio-sim.exe add and remove tell the running windows as the system
// does for a real USB device: WM_DEVICECHANGE, sent (a posted 0x8000 is
// refused), with a valid DEV_BROADCAST_HDR.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "testing/wine/simulated_boxes_under_wine.h"

namespace kelvo::wine {
namespace {

using DeviceChangeUnderWine = SimulatedBoxesUnderWine;

TEST_F(DeviceChangeUnderWine, AddAndRemoveReachAWindowOfAnotherProgram) {
  WineProcess listener = StartTool("device-change-listener.exe", {"2"});
  for (int waited = 0; listener.OutputSoFar().empty() && waited < 10000; waited += 20) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(listener.OutputSoFar(), "ready\n");

  Sim({"add", "Büro-KL3"});
  Sim({"remove", "0"});
  const WineRun run = listener.Wait();

  EXPECT_EQ(run.exitCode, 0) << "the listener gave up waiting";
  EXPECT_EQ(run.output,
            "ready\n"
            "event=0x8000 size=12 type=5\n"
            "event=0x8004 size=12 type=5\n");
}

}  // namespace
}  // namespace kelvo::wine

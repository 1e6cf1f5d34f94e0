// The device list follows the boxes: simpleio-sim.exe plugs and pulls them
// and tells the running window, as Windows does for a real USB device.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/windows-ui/window_under_wine.h"

namespace kelvo::wine {
namespace {

using DeviceList = WindowUnderWine;

// The window starts with one box. The second one arrives while it runs, so only a rescan can show
// it.
TEST_F(DeviceList, RescansWhenABoxIsPluggedInAndWhenOneIsPulledOut) {
  Sim({"add", "Lager"});
  StartWindow();

  Sim({"add", "Büro-KL3"});
  // WaitFor blocks until the window's report shows two rows.
  DriverReport window = WaitFor({"rows=2"});
  // Ports follow the order in which the boxes were added.
  EXPECT_EQ(window.Rows(), (std::vector<std::string>{"Port 0: Lager", "Port 1: Büro-KL3"}));
  EXPECT_EQ(window.MemoLines(),
            (std::vector<std::string>{"-----------------------------------",
                                      "2 Kelvo-USB Type-C gefunden",
                                      "* auf Port 0: KL-USB mit Alias-Name = Lager",
                                      "* auf Port 1: KL-USB mit Alias-Name = Büro-KL3",
                                      "selektiertes USB-Device 0: aktueller Status: OFF"}));

  // Removing index 0 moves Büro-KL3 up to port 0.
  Sim({"remove", "0"});
  window = WaitFor({"rows=1"});
  EXPECT_EQ(window.Rows(), (std::vector<std::string>{"Port 0: Büro-KL3"}));
  // The second memo line is the count, right after the separator line.
  EXPECT_EQ(window.MemoLines().at(1), "1 Kelvo-USB Type-C gefunden");
}

TEST_F(DeviceList, EmptiesWhenTheLastBoxIsPulledOutAndKeepsTheLastState) {
  Sim({"add", "Lager"});
  StartWindow();
  // The box is switched on first, so the test can tell that the label keeps its last text.
  Driver({"click", "Button_Ein"});

  Sim({"remove", "0"});
  const DriverReport window = WaitFor({"rows=0"});
  EXPECT_EQ(window.MemoLines(), (std::vector<std::string>{"-----------------------------------",
                                                          "0 Kelvo-USB Type-C gefunden"}));
  // With no box left, no device is current, yet the status label still shows the last state.
  EXPECT_EQ(window.Get("current"), "-1");
  EXPECT_EQ(window.Get("text.Label_Status"), "ON");
}

TEST_F(DeviceList, PickingARowWithThePointerSelectsThatBox) {
  Sim({"add", "Lager"});
  Sim({"add", "Büro-KL3"});
  Sim({"set", "1", "pin3=1"});
  StartWindow();

  // The pointer goes 40 px in from the left. Vertically it lands at top + 2 + 14 + 7 = top + 23,
  // the middle of the second row.
  const ScreenRect list = RectOf("ListBox1");
  // The second row: rows are 14 pixels high, below a 2-pixel border.
  Xdo({"mousemove", std::to_string(list.left + 40), std::to_string(list.top + 2 + 14 + 7),
       "click", "1"});
  const DriverReport window = WaitFor({"current=1"});
  // Box 1 was set with pin3=1 before the start, so picking it must show ON.
  EXPECT_EQ(window.Get("selected"), "1");
  EXPECT_EQ(window.Get("text.Label_Status"), "ON");
  EXPECT_EQ(window.MemoLines().back(), "selektiertes USB-Device 1: aktueller Status: ON");
  EXPECT_EQ(window.Get("focus"), "ListBox1");
}

}  // namespace
}  // namespace kelvo::wine

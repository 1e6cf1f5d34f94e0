// The device list follows the boxes: simpleio-sim.exe plugs and pulls them
// and tells the running window, as Windows does for a real USB device.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/wine/window_under_wine.h"

namespace kelvo::wine {
namespace {

using DeviceList = WindowUnderWine;

// One box is present at start and the second is plugged in while the window runs. WaitFor blocks
// until the window reports two rows, that is, until the rescan has happened.
TEST_F(DeviceList, RescansWhenABoxIsPluggedInAndWhenOneIsPulledOut) {
  Sim({"add", "Lager"});
  StartWindow();

  Sim({"add", "Büro-KL3"});
  DriverReport window = WaitFor({"rows=2"});
  // The new box takes port 1 behind Lager. The log after a scan holds the separator, the count,
  // one line per box, and then the selected box's status.
  EXPECT_EQ(window.Rows(), (std::vector<std::string>{"Port 0: Lager", "Port 1: Büro-KL3"}));
  EXPECT_EQ(window.MemoLines(),
            (std::vector<std::string>{"-----------------------------------",
                                      "2 Kelvo-USB Type-C gefunden",
                                      "* auf Port 0: KL-USB mit Alias-Name = Lager",
                                      "* auf Port 1: KL-USB mit Alias-Name = Büro-KL3",
                                      "selektiertes USB-Device 0: aktueller Status: OFF"}));

  // Pulling port 0 moves Büro-KL3 up to port 0.
  Sim({"remove", "0"});
  window = WaitFor({"rows=1"});
  EXPECT_EQ(window.Rows(), (std::vector<std::string>{"Port 0: Büro-KL3"}));
  EXPECT_EQ(window.MemoLines().at(1), "1 Kelvo-USB Type-C gefunden");
}

// Button_Ein switches Lager on before it is pulled. With no box left, the log ends after the zero
// count with no status line, "current" becomes -1, and the label still shows ON.
TEST_F(DeviceList, EmptiesWhenTheLastBoxIsPulledOutAndKeepsTheLastState) {
  Sim({"add", "Lager"});
  StartWindow();
  Driver({"click", "Button_Ein"});

  Sim({"remove", "0"});
  const DriverReport window = WaitFor({"rows=0"});
  EXPECT_EQ(window.MemoLines(), (std::vector<std::string>{"-----------------------------------",
                                                          "0 Kelvo-USB Type-C gefunden"}));
  EXPECT_EQ(window.Get("current"), "-1");
  EXPECT_EQ(window.Get("text.Label_Status"), "ON");
}

TEST_F(DeviceList, PickingARowWithThePointerSelectsThatBox) {
  Sim({"add", "Lager"});
  Sim({"add", "Büro-KL3"});
  Sim({"set", "1", "pin3=1"});
  StartWindow();

  // The row is clicked with the pointer, not through the driver. Box 1 has pin3=1 in the
  // simulator, which is why its status reads ON.
  ClickListRow(1);
  const DriverReport window = WaitFor({"current=1"});
  EXPECT_EQ(window.Get("selected"), "1");
  EXPECT_EQ(window.Get("text.Label_Status"), "ON");
  EXPECT_EQ(window.MemoLines().back(), "selektiertes USB-Device 1: aktueller Status: ON");
  EXPECT_EQ(window.Get("focus"), "ListBox1");
}

// Text typed into the log survives only until the next scan, which rewrites the log from scratch.
TEST_F(DeviceList, WhatTheUserTypesIntoTheLogGoesWithTheNextScan) {
  AddBoxes({"Lager"});
  StartWindow();
  PointAt("Memo1");
  Xdo({"click", "1"});
  WaitFor({"focus=Memo1"});
  // The click put the caret where it landed; the user goes to the end.
  Xdo({"key", "ctrl+End"});
  Xdo({"type", "--delay", "40", "Notiz"});
  Xdo({"key", "Return"});
  Xdo({"type", "--delay", "40", "zwei"});

  const std::vector<std::string> scanned{"-----------------------------------",
                                         "1 Kelvo-USB Type-C gefunden",
                                         "* auf Port 0: KL-USB mit Alias-Name = Lager",
                                         "selektiertes USB-Device 0: aktueller Status: OFF"};
  std::string typed;
  for (const std::string& line : scanned) typed += line + "\r\n";
  // The log has no line end after its last line. Replacing the final "\r\n" therefore appends
  // "Notiz" directly to the status line and puts "zwei" on a new line, which is exactly where
  // ctrl+End left the caret.
  typed.replace(typed.size() - 2, 2, "Notiz\r\nzwei");
  WaitFor({"text.Memo1=" + DriverEscaped(typed)});

  // Button_HIDInit rescans, and afterwards the log equals the scanned lines with the typed text
  // gone.
  Driver({"click", "Button_HIDInit"});
  EXPECT_EQ(State().MemoLines(), scanned);
}

}  // namespace
}  // namespace kelvo::wine

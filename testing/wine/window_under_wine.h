#pragma once
// A test of the main window under wine: KelvoUSB-C.exe started in window
// mode against this test's simulated boxes, read and driven from another
// process by kelvo-ui-driver.exe, and given real pointer and keyboard input
// with xdotool on the fixture's screen. Every wait polls with a time limit.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "testing/wine/simulated_boxes_under_wine.h"

namespace kelvo::wine {

struct ScreenRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  int CentreX() const { return left + width / 2; }
  int CentreY() const { return top + height / 2; }
};

// The driver's "key=value" lines, values unescaped.
class DriverReport {
 public:
  explicit DriverReport(const std::string& output);

  // The first value of `key`; "" when there is none.
  std::string Get(const std::string& key) const;
  bool Has(const std::string& key) const;
  std::vector<std::string> All(const std::string& key) const;
  // The list's rows, the memo's lines, a rectangle ("rect.NAME").
  std::vector<std::string> Rows() const;
  std::vector<std::string> MemoLines() const;
  ScreenRect Rect(const std::string& name) const;

 private:
  std::vector<std::pair<std::string, std::string>> lines_;
};

class WindowUnderWine : public SimulatedBoxesUnderWine {
 protected:
  void TearDown() override;

  // Starts the program without arguments and waits until its window shows
  // with every control, its first scan done; returns what it shows.
  DriverReport StartWindow();
  // The program's exit code, after it has closed (closing it if needed).
  int WaitForExit();

  // kelvo-ui-driver.exe with `arguments`; fails the test unless it exits 0.
  DriverReport Driver(const std::vector<std::string>& arguments);
  DriverReport State() { return Driver({"state"}); }
  // Waits until the window shows every "key=value" of `lines` (values
  // escaped as the driver prints them); returns the last state seen.
  DriverReport WaitFor(const std::vector<std::string>& lines, int timeoutMs = 5000);
  DriverReport WaitForDialog(int timeoutMs = 5000) {
    return Driver({"wait-dialog", std::to_string(timeoutMs)});
  }
  void WaitForNoDialog(int timeoutMs = 5000) {
    Driver({"wait-no-dialog", std::to_string(timeoutMs)});
  }
  // The screen rectangle of a named control ("window", "client" too).
  ScreenRect RectOf(const std::string& name);

  // Real input on the fixture's screen.
  void Xdo(const std::vector<std::string>& arguments);
  // Moves the pointer to a point of a control, `dx`/`dy` from its top left
  // corner, or to its centre.
  void PointAt(const std::string& control, std::optional<std::pair<int, int>> offset = {});
  // The screen point of an edit field's character `index` where a click
  // puts the caret just before it.
  std::pair<int, int> CharacterPoint(const std::string& control, int index);
  // A click with the real pointer on row `row` of the device list.
  void ClickListRow(int row);
  // Moves the pointer off the window onto the bare desktop.
  void PointAway();
  // Saves the screen area of the main window (or `rect`) as NAME.png in the
  // screenshot folder of the build.
  void Screenshot(const std::string& name, std::optional<ScreenRect> rect = {});

 private:
  std::optional<WineProcess> program_;
  std::optional<WineRun> ended_;
};

// Escapes a value as the driver prints it (\\, \r, \n).
std::string DriverEscaped(const std::string& value);

}  // namespace kelvo::wine

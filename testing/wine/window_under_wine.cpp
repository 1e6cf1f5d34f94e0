/*
 * Parses kelvo-ui-driver.exe output into reports and drives the main window under wine through
 * that driver and through xdotool and ImageMagick's import on the fixture's screen. StartWindow
 * must run first: it sets `program_` and clears `ended_`. WaitForExit fills `ended_` once the
 * program has gone, and TearDown uses both to close only a program still running. Every pointer or
 * screenshot helper asks the driver for fresh rectangles and reads the display from the fixture's
 * state folder on each call.
 */
#include "testing/wine/window_under_wine.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "testing/process.h"

namespace kelvo::wine {
namespace {

namespace fs = std::filesystem;

// Reverses DriverEscaped: "\r" and "\n" become CR and LF, and a backslash before any other
// character keeps only that character, so "\\" gives one backslash. A backslash at the very end
// stays as it is.
std::string Unescaped(const std::string& value) {
  std::string text;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      const char next = value[++i];
      text += next == 'r' ? '\r' : next == 'n' ? '\n' : next;
    } else {
      text += value[i];
    }
  }
  return text;
}

// Splits at CRLF only, so a lone LF stays inside a line. Empty text gives no lines, and
// "a\r\nb\r\n" gives "a", "b" and a last empty line.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  if (text.empty()) return lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find("\r\n", start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return lines;
    start = end + 2;
  }
}

std::string DisplayOfFixture() {
  // Only the first line of the file counts, without its line end.
  std::ifstream in(fs::path(KELVO_WINE_STATE_DIR) / "display");
  std::string display;
  std::getline(in, display);
  return display;
}

std::string Joined(const std::vector<std::string>& parts) {
  std::string text;
  // Each part gets a leading space, so the tool's name can be streamed right before it, as in
  // "xdotool mousemove 5 9".
  for (const std::string& part : parts) text += " " + part;
  return text;
}

}  // namespace

std::string DriverEscaped(const std::string& value) {
  std::string escaped;
  for (char c : value) {
    if (c == '\\') {
      escaped += "\\\\";
    } else if (c == '\r') {
      escaped += "\\r";
    } else if (c == '\n') {
      escaped += "\\n";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

// Lines without '=' are skipped. The split is at the first '=', so values may hold '='. Order and
// repeated keys are kept for Get and All.
DriverReport::DriverReport(const std::string& output) {
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    lines_.emplace_back(line.substr(0, equals), Unescaped(line.substr(equals + 1)));
  }
}

std::string DriverReport::Get(const std::string& key) const {
  for (const auto& [name, value] : lines_) {
    if (name == key) return value;
  }
  return "";
}

bool DriverReport::Has(const std::string& key) const {
  for (const auto& [name, value] : lines_) {
    if (name == key) return true;
  }
  return false;
}

std::vector<std::string> DriverReport::All(const std::string& key) const {
  std::vector<std::string> values;
  for (const auto& [name, value] : lines_) {
    if (name == key) values.push_back(value);
  }
  return values;
}

std::vector<std::string> DriverReport::Rows() const {
  std::vector<std::string> rows;
  // A missing "rows" gives no rows. A value that is not a number makes std::stoi throw. Rows whose
  // key is missing come back as "".
  const int count = Has("rows") ? std::stoi(Get("rows")) : 0;
  for (int i = 0; i < count; ++i) rows.push_back(Get("row." + std::to_string(i)));
  return rows;
}

std::vector<std::string> DriverReport::MemoLines() const { return SplitLines(Get("text.Memo1")); }

ScreenRect DriverReport::Rect(const std::string& name) const {
  ScreenRect rect;
  char comma = 0;
  // The value reads as "left,top,width,height". When it is missing or cut short, the fields that
  // were not read stay 0.
  std::istringstream in(Get("rect." + name));
  in >> rect.left >> comma >> rect.top >> comma >> rect.width >> comma >> rect.height;
  return rect;
}

void WindowUnderWine::TearDown() {
  if (program_ && !ended_) {
    // Whatever the test left open: a message form first, then the window.
    Tool("kelvo-ui-driver.exe", {"close-window", "Informationen"});
    Tool("kelvo-ui-driver.exe", {"close-window", "Best\xC3\xA4tigen"});
    Tool("kelvo-ui-driver.exe", {"close"});
    WaitForExit();
  }
}

// With the loop, the program is started at most twice, and only when the first start ended in a
// loader failure.
DriverReport WindowUnderWine::StartWindow() {
  // A window that never showed because wine's loader failed the program's
  // start is started once more.
  for (int attempt = 0;; ++attempt) {
    program_.emplace(StartProgramAt(Bin() / "KelvoUSB-C.exe", {}, Folder()));
    // Clearing the earlier ending makes WaitForExit and TearDown treat the new program as running.
    ended_.reset();
    const WineRun ready = Tool("kelvo-ui-driver.exe", {"ready", "15000"});
    if (ready.exitCode == 0) return DriverReport(ready.output);
    // An ending recorded here lets WaitForExit return its code without asking the driver to wait
    // for a window that is gone.
    ended_ = program_->Ended();
    if (attempt == 0 && ended_ && LoaderFailed(*ended_)) continue;
    ADD_FAILURE() << "the window did not show\n" << ready.errors << ready.output;
    return DriverReport(ready.output);
  }
}

int WindowUnderWine::WaitForExit() {
  // -1 means no program was ever started.
  if (!program_) return -1;
  if (!ended_) {
    const WineRun closed = Tool("kelvo-ui-driver.exe", {"wait-closed", "10000"});
    EXPECT_EQ(closed.exitCode, 0) << "the window did not close";
    if (closed.exitCode != 0) {
      // A program that will not close is ended with every process of the
      // prefix, so that the next test starts on an empty desktop.
      testing::RunProcess("/usr/bin/wineserver", {"-k"},
                          {"WINEPREFIX=" + (fs::path(KELVO_WINE_STATE_DIR) / "prefix").string()});
    }
    // The ending is kept, so later calls return the same code at once.
    ended_ = program_->Wait();
  }
  return ended_->exitCode;
}

DriverReport WindowUnderWine::Driver(const std::vector<std::string>& arguments) {
  // The driver names every failure on stderr, so a silent exit 1 is wine's
  // loader failing, which Tool already tries again.
  const WineRun run = Tool("kelvo-ui-driver.exe", arguments);
  // EXPECT rather than ASSERT: the test goes on with whatever the driver printed.
  EXPECT_EQ(run.exitCode, 0) << "kelvo-ui-driver" << Joined(arguments) << "\n"
                             << run.errors << run.output;
  return DriverReport(run.output);
}

DriverReport WindowUnderWine::WaitFor(const std::vector<std::string>& lines, int timeoutMs) {
  // The driver's arguments are "wait", the limit in milliseconds, then each expected line.
  std::vector<std::string> arguments{"wait", std::to_string(timeoutMs)};
  arguments.insert(arguments.end(), lines.begin(), lines.end());
  return Driver(arguments);
}

ScreenRect WindowUnderWine::RectOf(const std::string& name) { return Driver({"rects"}).Rect(name); }

void WindowUnderWine::Xdo(const std::vector<std::string>& arguments) {
  const testing::ProcessResult run =
      testing::RunProcess("/usr/bin/xdotool", arguments, {"DISPLAY=" + DisplayOfFixture()});
  EXPECT_EQ(run.exitCode, 0) << "xdotool" << Joined(arguments) << "\n" << run.errors;
}

void WindowUnderWine::PointAt(const std::string& control,
                              std::optional<std::pair<int, int>> offset) {
  const ScreenRect rect = RectOf(control);
  // Without an offset the centre is used; width 51 from left 100 gives x 125, by integer division.
  const int x = offset ? rect.left + offset->first : rect.CentreX();
  const int y = offset ? rect.top + offset->second : rect.CentreY();
  Xdo({"mousemove", std::to_string(x), std::to_string(y)});
}

std::pair<int, int> WindowUnderWine::CharacterPoint(const std::string& control, int index) {
  const std::string point = Driver({"char-point", control, std::to_string(index)}).Get("point");
  const std::size_t comma = point.find(',');
  if (comma == std::string::npos) {
    ADD_FAILURE() << "no point of character " << index << " in " << control;
    return {0, 0};
  }
  return {std::stoi(point.substr(0, comma)), std::stoi(point.substr(comma + 1))};
}

void WindowUnderWine::ClickListRow(int row) {
  // Rows are 14 pixels high, below the list's 2-pixel border.
  const ScreenRect list = RectOf("ListBox1");
  // Aims at the middle of the row, 40 pixels in from the left edge: row 2 of a list at top 300
  // gives y = 300 + 2 + 28 + 7 = 337.
  Xdo({"mousemove", std::to_string(list.left + 40), std::to_string(list.top + 2 + row * 14 + 7),
       "click", "1"});
}

void WindowUnderWine::PointAway() {
  const ScreenRect window = RectOf("window");
  Xdo({"mousemove", std::to_string(window.left + window.width + 200),
       std::to_string(window.top + 200)});
}

void WindowUnderWine::Screenshot(const std::string& name, std::optional<ScreenRect> rect) {
  const ScreenRect area = rect ? *rect : RectOf("window");
  const fs::path folder = KELVO_SCREENSHOT_DIR;
  fs::create_directories(folder);
  // import's geometry is WIDTHxHEIGHT+X+Y, for example "400x300+10+20". "+repage" drops the crop's
  // offset, so the PNG starts at 0,0.
  const std::string crop = std::to_string(area.width) + "x" + std::to_string(area.height) + "+" +
                           std::to_string(area.left) + "+" + std::to_string(area.top);
  const testing::ProcessResult run = testing::RunProcess(
      "/usr/bin/import",
      {"-window", "root", "-crop", crop, "+repage", (folder / (name + ".png")).string()},
      {"DISPLAY=" + DisplayOfFixture()});
  EXPECT_EQ(run.exitCode, 0) << "import: " << run.errors;
}

}  // namespace kelvo::wine

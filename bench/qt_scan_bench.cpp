// A scan of 16 simulated boxes ("HID-Init") in the Linux window, on the Qt
// backend offscreen, in one process over the simulated library and a bus
// file: from the click on the button to the widgets showing the scan, beside
// the span of the scan's library calls alone in the journal (first to last
// call, 1 ms steps). Medians of RUNS runs.   qt_scan_bench [RUNS]
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "os/linux/steady_clock.h"
#include "simpleio/sim/file_bus_store.h"
#include "simpleio/sim/sim_bus.h"
#include "simpleio/sim/sim_library.h"
#include "simpleio/sim/wall_clock.h"
#include "testing/temp_folder.h"
#include "toolkit/application.h"
#include "toolkit/qt/qt_backend.h"
#include "ui/main_window.h"

namespace {

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

QPushButton* FindButton(const char* name) {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (auto* button = top->findChild<QPushButton*>(QString::fromLatin1(name))) return button;
  }
  return nullptr;
}

// From the scan's InitMCP2200 to the journal's last call, in ms.
double ScanCallSpan(kelvo::sim::FileBusStore& store) {
  std::vector<std::string> journal;
  store.ReadJournal(journal);
  std::size_t first = 0;
  for (std::size_t i = 0; i < journal.size(); ++i) {
    if (journal[i].find(" InitMCP2200(") != std::string::npos) first = i;
  }
  return std::stod(journal.back()) - std::stod(journal[first]);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 21;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  int qtArgc = 1;
  QApplication qt(qtArgc, argv);

  const kelvo::testing::TempFolder temp("kelvo-qt-scan-bench");
  const std::filesystem::path& folder = temp.Path();
  kelvo::sim::WallClock wall;
  kelvo::sim::FileBusStore store(folder / "bus", wall);
  store.Reset(wall.NowMs());
  store.Modify([](kelvo::sim::SimBus& bus) {
    for (int i = 0; i < 16; ++i) kelvo::sim::AddBox(bus, u"Box" + std::u16string(1, u'A' + i));
    return true;
  });
  kelvo::sim::SimLibrary library(store, wall);

  kelvo::SteadyClock steady;
  const auto backend = kelvo::toolkit::qt::MakeQtBackend(steady);
  kelvo::toolkit::Application app(*backend, steady);
  const auto form = kelvo::ui::CreateMainWindow(app, library, u"V2.4");
  form->Show();
  QPushButton* button = FindButton("Button_HIDInit");
  if (button == nullptr) return 1;

  std::vector<double> scans, spans;
  for (int run = 0; run < runs; ++run) {
    const auto started = std::chrono::steady_clock::now();
    QTest::mouseClick(button, Qt::LeftButton);
    // The click's command runs from the event loop, once the button's own
    // handler has returned; then the widgets follow the model.
    QCoreApplication::processEvents();
    const auto done = std::chrono::steady_clock::now();
    scans.push_back(std::chrono::duration<double, std::milli>(done - started).count());
    spans.push_back(ScanCallSpan(store));
  }
  const double scan = Median(scans), span = Median(spans);
  std::printf("scan of 16 boxes, click to widgets shown: %6.1f ms\n", scan);
  std::printf("  its library calls alone (journal span): %6.1f ms  ratio %.2f\n", span,
              span > 0 ? scan / span : 0.0);
  return 0;
}

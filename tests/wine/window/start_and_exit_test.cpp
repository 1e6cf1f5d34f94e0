// The window as it first shows, and the two ways it closes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/wine/window_under_wine.h"

namespace kelvo::wine {
namespace {

using StartAndExit = WindowUnderWine;

// Two simulated boxes are added before the window starts, the first with an invalid alias, so the
// start-up scan lists both and leaves row 0 current and selected.
TEST_F(StartAndExit, ShowsTheScanOfTwoBoxesInTheListAndTheLog) {
  Sim({"add", "--invalid"});
  Sim({"add", "Büro-KL3"});
  const DriverReport window = StartWindow();

  EXPECT_EQ(window.Get("caption"), "KelvoUSB-C");
  EXPECT_EQ(window.Rows(),
            (std::vector<std::string>{"Port 0: ungültiger Alias", "Port 1: Büro-KL3"}));
  EXPECT_EQ(window.Get("current"), "0");
  EXPECT_EQ(window.Get("selected"), "0");
  EXPECT_EQ(window.MemoLines(),
            (std::vector<std::string>{"-----------------------------------",
                                      "2 Kelvo-USB Type-C gefunden",
                                      "* auf Port 0: ungültiger Alias / fremdes USB-Gerät",
                                      "* auf Port 1: KL-USB mit Alias-Name = Büro-KL3",
                                      "selektiertes USB-Device 0: aktueller Status: OFF"}));
  EXPECT_EQ(window.Get("text.Label_Status"), "OFF");
  EXPECT_EQ(window.Get("panel.0"), "V2.4");
  EXPECT_EQ(window.Get("panel.1"), "");
  EXPECT_EQ(window.Get("text.ButtonReset"), "RESET");
  EXPECT_EQ(window.Get("focus"), "ListBox1");
  Screenshot("main-window");
}

TEST_F(StartAndExit, LaysTheDesignOutAtNinetySixDpi) {
  const DriverReport window = StartWindow();
  EXPECT_EQ(window.Get("client"), "433x724");
  EXPECT_EQ(window.Get("panels"), "100,300");
  EXPECT_EQ(window.Get("visible.GroupBox_Alias"), "0");
  EXPECT_EQ(window.Get("visible.Edit_Alias"), "0");
  EXPECT_EQ(window.Get("text.Label_Status"), "???");

  const DriverReport rects = Driver({"rects"});
  const ScreenRect client = rects.Rect("client");
  // Gives each control's left and top as offsets from the client area's top-left corner, plus its
  // width and height, so the expectations hold wherever the window lands on the screen.
  auto inClient = [&](const std::string& name) {
    const ScreenRect r = rects.Rect(name);
    return std::vector<int>{r.left - client.left, r.top - client.top, r.width, r.height};
  };
  EXPECT_EQ(inClient("StatusBar1"), (std::vector<int>{0, 705, 433, 19}));
  EXPECT_EQ(inClient("GroupBox5"), (std::vector<int>{8, 8, 417, 497}));
  EXPECT_EQ(inClient("ListBox1"), (std::vector<int>{8 + 16 + 2, 8 + 29 + 16, 198, 442}));
  EXPECT_EQ(inClient("ButtonReset"),
            (std::vector<int>{8 + 230 + 5 + 20, 8 + 29 + 72 + 131, 122, 31}));
  EXPECT_EQ(inClient("Memo1"), (std::vector<int>{8 + 2, 511 + 16, 413, 172}));
  const ScreenRect label = rects.Rect("Label_Status");
  EXPECT_EQ(label.left - client.left, 8 + 230 + 5 + 74);
}

TEST_F(StartAndExit, ResizingMovesOnlyTheStatusBarWhichFollowsTheBottomEdgeAndTheWidth) {
  StartWindow();
  const DriverReport before = Driver({"rects"});
  Driver({"resize", "600", "800"});
  // The rectangles are read only once the driver reports the new client size.
  WaitFor({"client=600x800"});

  const DriverReport after = Driver({"rects"});
  const ScreenRect client = after.Rect("client");
  const ScreenRect bar = after.Rect("StatusBar1");
  EXPECT_EQ(bar.left - client.left, 0);
  // The bar keeps its 19-pixel height and sits against the bottom edge: 800 - 19 = 781 below the
  // client top.
  EXPECT_EQ(bar.top - client.top, 800 - 19);
  EXPECT_EQ(bar.width, 600);
  EXPECT_EQ(bar.height, 19);
  // The other controls are compared in screen coordinates before and after the resize; the
  // streamed name tells which control moved when a comparison fails.
  for (const char* name : {"GroupBox5", "ListBox1", "GroupBox4", "Memo1", "Button_Ein"}) {
    const ScreenRect was = before.Rect(name);
    const ScreenRect is = after.Rect(name);
    EXPECT_EQ((std::vector<int>{is.left, is.top, is.width, is.height}),
              (std::vector<int>{was.left, was.top, was.width, was.height}))
        << name;
  }
}

// One way of closing the window: the name that becomes the instance's suffix and the driver
// arguments that trigger it.
struct ExitCase {
  const char* name;
  std::vector<std::string> driverCall;
};

class ExitUnderWine : public WindowUnderWine, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(ExitUnderWine, EndsTheProgramWithZero) {
  Sim({"add", "Lager"});
  Sim({"add", "Büro"});
  StartWindow();
  // Both boxes are switched on first, so the pin checks below show that closing leaves them as
  // they were.
  Driver({"click", "Button_Ein_alle"});
  Driver(GetParam().driverCall);
  EXPECT_EQ(WaitForExit(), 0);
  EXPECT_EQ(Pins(0), "1 0") << "closing switches nothing";
  EXPECT_EQ(Pins(1), "1 0");
}

// The lambda names each instance after its case, e.g.
// Ways/ExitUnderWine.EndsTheProgramWithZero/ExitMenuItem.
INSTANTIATE_TEST_SUITE_P(Ways, ExitUnderWine,
                         ::testing::Values(ExitCase{"ExitMenuItem", {"menu", "exit1"}},
                                           ExitCase{"FrameCloseCommand", {"close"}}),
                         [](const auto& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace kelvo::wine

// The native core's rules, with a platform of its own that records each hook
// and plays the native input: the same rules that the Win32 and the Qt
// backend get, without a screen.
#include "toolkit/native_core.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "toolkit/application.h"
#include "toolkit/controls.h"
#include "toolkit/form.h"
#include "toolkit/list_box.h"
#include "toolkit/text_controls.h"
#include "tests/toolkit/test_form.h"
#include "testing/virtual_clock.h"

namespace kelvo::toolkit::testing {
namespace {

// Points in the test form's client area.
constexpr Point kOnInnerButton{30, 75};
// Inside OuterButton but not on InnerButton.
constexpr Point kOnOuterButton{140, 40};
// On the form but on no control.
constexpr Point kOnBareForm{250, 150};

// Counts, for one control, what the core asked of its peer: catch-ups, form resizes and the
// aspects applied, in order.
struct PeerRecord {
  int catchUps = 0;
  int formResizes = 0;
  std::vector<Aspect> applied;
};

class RecordedPeer final : public NativePeer {
 public:
  // The record lives in the platform's peers map. std::map keeps references to its elements valid
  // as more peers are added.
  RecordedPeer(std::string name, PeerRecord& record) : name_(std::move(name)), record_(record) {}
  // Only sets a flag, so a test can check that the core called Create on each peer.
  void Create() override { created_ = true; }
  void Apply(Aspect aspect) override { record_.applied.push_back(aspect); }
  // Each call counts as one catch-up, in which the peer shows the model's pending changes.
  void ShowPendingChanges() override { ++record_.catchUps; }
  void FormResized() override { ++record_.formResizes; }
  const std::string& Name() const { return name_; }
  bool Created() const { return created_; }

 private:
  std::string name_;
  PeerRecord& record_;
  bool created_ = false;
};

// A NativeCore whose hooks only record what they were asked and report what the test sets, so each
// rule of the core can be driven without a window system. The using declarations make the core's
// native input entry points public for the tests.
class RecordingPlatform final : public NativeCore {
 public:
  explicit RecordingPlatform(const Clock& clock) : NativeCore(clock) {}

  // ---- the platform's native input ----
  using NativeCore::CatchUpTurn;
  using NativeCore::Deliver;
  using NativeCore::FormActivated;
  using NativeCore::FormResized;
  using NativeCore::KeyPressInField;
  using NativeCore::PointerMoved;
  using NativeCore::TimerDue;
  using NativeCore::Peer;

  // ---- what the hooks saw ----
  std::map<std::string, PeerRecord> peers;
  std::vector<std::string> focusGiven;  // a control's name, or "form"
  // Delay of the armed native timer; empty while the timer is stopped.
  std::optional<std::uint64_t> armedDelay;
  int timerStarts = 0;
  int timerStops = 0;
  int catchUpsAsked = 0;
  int paints = 0;
  int hintsHidden = 0;
  bool windowShown = false;
  bool windowClosed = false;

  // ---- what the platform reports ----
  std::optional<Point> pointer;
  std::optional<Size> clientSize;
  // While false, CatchUpAtNextTurn refuses the request and does not count it.
  bool canPostCatchUp = true;
  // Runs inside the modal loop; its answer closes the message form.
  std::function<ModalResult(const MessageForm&)> modalLoop = [](const MessageForm& form) {
    // By default the message form closes with its close result, as by the frame.
    return form.closeResult;
  };
  // Runs as the event loop.
  std::function<void()> eventLoop;

  // map::at throws std::out_of_range for a name that has no peer.
  int CatchUpsOf(const std::string& name) const { return peers.at(name).catchUps; }
  // True only if every peer has more catch-ups than in the snapshot; at() throws if a peer was
  // added after the snapshot was taken.
  bool AllPeersCaughtUp(const std::map<std::string, PeerRecord>& before) const {
    for (const auto& [name, record] : peers) {
      if (record.catchUps <= before.at(name).catchUps) return false;
    }
    return true;
  }

  // ---- Backend: drawing ----
  void MenuItemChanged(const MenuItem&, Aspect) override {}
  void ShowHint(const Control&, const std::vector<std::u16string>&) override {}
  void HideHint() override { ++hintsHidden; }
  Size MeasureText(const Font&, std::u16string_view text) override {
    // Six pixels per code unit and 14 pixels high, whatever the font.
    return {static_cast<int>(text.size()) * 6, 14};
  }

 private:
  void MakeFormWindow(const Form&) override {}
  std::unique_ptr<NativePeer> MakePeer(const Control& control) override {
    // peers[...] creates the record on first use, and the peer keeps a reference to it.
    return std::make_unique<RecordedPeer>(control.Name(), peers[control.Name()]);
  }
  void ShowFormWindow() override { windowShown = true; }
  void CloseFormWindow() override { windowClosed = true; }
  void GiveFocus(NativePeer* peer) override {
    // A null peer means that the focus goes to the form itself, recorded as "form". The cast holds
    // because every peer comes from MakePeer.
    focusGiven.push_back(peer != nullptr ? static_cast<RecordedPeer*>(peer)->Name() : "form");
  }
  std::optional<Point> PointerInClient() const override { return pointer; }
  std::optional<Size> ClientSize() const override { return clientSize; }
  void StartTimer(std::uint64_t delayMs) override {
    armedDelay = delayMs;
    ++timerStarts;
  }
  void StopTimer() override {
    armedDelay.reset();
    ++timerStops;
  }
  bool CatchUpAtNextTurn() override {
    if (!canPostCatchUp) return false;
    ++catchUpsAsked;
    return true;
  }
  ModalResult RunMessageForm(const MessageForm& form) override { return modalLoop(form); }
  void PaintNow() override { ++paints; }
  void ServeInput() override {
    // Runs the test's loop body if one is set; otherwise it returns at once.
    if (eventLoop) eventLoop();
  }
};

// Builds the test form on the recording platform, with hints on, and shows it. Each member uses
// the ones declared before it, so their order matters.
class NativeCoreTest : public ::testing::Test {
 protected:
  VirtualClock clock;
  RecordingPlatform platform{clock};
  Application app{platform, clock};
  Form form{app, kTestDesign};
  Timer& tick = form.GetTimer("Tick");

  void SetUp() override {
    app.SetShowHint(true);
    form.Show();
  }
  void StartTick(std::uint32_t intervalMs) {
    tick.SetIntervalMs(intervalMs);
    tick.SetEnabled(true);
  }
  // Dereferences without a check, so the name must be a control of the test design.
  ComponentId IdOf(const char* name) const { return form.FindControl(name)->Id(); }
  std::string UnderPointer() const {
    const Control* control = form.ControlUnderPointer();
    return control != nullptr ? control->Name() : "";
  }
};

TEST_F(NativeCoreTest, EveryControlGetsOnePeerCreatedInTheModelsOrder) {
  EXPECT_EQ(platform.peers.size(), form.Controls().size());
  for (const auto& control : form.Controls()) {
    const auto* peer = dynamic_cast<const RecordedPeer*>(platform.Peer(control->Id()));
    ASSERT_NE(peer, nullptr) << control->Name();
    EXPECT_EQ(peer->Name(), control->Name());
    EXPECT_TRUE(peer->Created());
  }
  // No peer belongs to kNoComponent.
  EXPECT_EQ(platform.Peer(kNoComponent), nullptr);
}

// After each kind of native input the controls show the model's state and
// the timer is armed for the model's next due time.
TEST_F(NativeCoreTest, EveryInputIsFollowedByACatchUpAndARearm) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::function<void()> act;
  };
  // Each handler starts the timer, so after its input the core must catch up and arm for a new due
  // time.
  form.Get<Button>("InnerButton").onClick = [this](Component&) { StartTick(700); };
  form.Get<Memo>("Log").onKeyPress = [this](Component&, char16_t&) { StartTick(300); };
  form.GetMenuItem("Shown").onClick = [this](Component&) { StartTick(900); };
  const std::vector<Case> cases{
      {"a click", [] {}, [this] { platform.Deliver(ClickInput{IdOf("InnerButton")}); }},
      {"a menu click", [] {},
       [this] { platform.Deliver(MenuClickInput{form.GetMenuItem("Shown").Id()}); }},
      {"a typed character", [this] { form.SetFocus(form.Get<Memo>("Log")); },
       [this] { platform.KeyPressInField(IdOf("Log"), u'x'); }},
      {"the pointer onto a control with a hint", [this] { platform.pointer = kOnBareForm; },
       [this] {
         platform.pointer = kOnInnerButton;
         platform.PointerMoved();
       }},
      {"the timer firing", [this] { StartTick(400); },
       [this] {
         clock.Advance(400);
         platform.TimerDue();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tick.SetEnabled(false);
    c.arrange();
    // Each case starts from a disabled timer. This pointer input lets the core catch up and arm
    // for what arrange set, so the counts taken after act show only act's own effects.
    platform.Deliver(PointerInput{kNoComponent});
    const auto before = platform.peers;
    const int startsBefore = platform.timerStarts;
    c.act();
    EXPECT_TRUE(platform.AllPeersCaughtUp(before));
    const std::optional<std::uint64_t> due = app.NextDueMs();
    ASSERT_TRUE(due.has_value());
    EXPECT_EQ(platform.timerStarts, startsBefore + 1);
    // The timer is armed for the wait from now until the model's next due time, not for the whole
    // interval.
    EXPECT_EQ(platform.armedDelay, *due - clock.NowMs());
  }
}

TEST_F(NativeCoreTest, TheTimerIsArmedForTheWaitUntilTheNextDueTime) {
  struct Case {
    const char* what;
    std::uint32_t intervalMs;
    std::uint64_t handlerTakesMs;  // the clock runs on inside the handler
    std::uint64_t armedMs;
  };
  // Armed delay = next due time - the time the handler ends: 1000 - 250 = 750. An overdue time
  // gives 0, and an interval of 0xFFFFFFFF is capped at NativeCore::kLongestTimerMs.
  const std::vector<Case> cases{
      {"due later", 1000, 0, 1000},
      {"partly waited for in the handler", 1000, 250, 750},
      {"overdue once the handler is done", 500, 800, 0},
      {"beyond a day", 0xFFFFFFFFu, 0, NativeCore::kLongestTimerMs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Captures the case by value, so the handler keeps its own numbers.
    form.Get<Button>("OuterButton").onClick = [this, c](Component&) {
      StartTick(c.intervalMs);
      clock.Advance(c.handlerTakesMs);
    };
    platform.Deliver(ClickInput{IdOf("OuterButton")});
    EXPECT_EQ(platform.armedDelay, c.armedMs);
    tick.SetEnabled(false);
    platform.Deliver(PointerInput{kNoComponent});
    // After the timer is disabled, any input stops the native timer.
    EXPECT_EQ(platform.armedDelay, std::nullopt);
  }
}

TEST_F(NativeCoreTest, AnUnchangedDueTimeIsNotArmedAgainAndNoDueTimeStopsTheTimer) {
  StartTick(1000);
  platform.Deliver(PointerInput{kNoComponent});
  ASSERT_EQ(platform.armedDelay, 1000u);
  const int starts = platform.timerStarts;
  clock.Advance(300);
  platform.Deliver(ClickInput{IdOf("Spare")});
  platform.KeyPressInField(IdOf("Log"), u'a');
  // The due time is still the one armed at the start, so neither the click nor the key press arms
  // again, although 300 ms have passed.
  EXPECT_EQ(platform.timerStarts, starts);
  EXPECT_EQ(platform.armedDelay, 1000u);  // the native timer still runs for 1000
  tick.SetEnabled(false);
  const int stops = platform.timerStops;
  platform.Deliver(ClickInput{IdOf("Spare")});
  // With no due time left, the core stops the native timer once.
  EXPECT_EQ(platform.timerStops, stops + 1);
  EXPECT_EQ(platform.armedDelay, std::nullopt);
}

TEST_F(NativeCoreTest, ATimerThatFiresEarlyIsArmedAgainForTheRest) {
  StartTick(1000);
  platform.Deliver(PointerInput{kNoComponent});
  int ticks = 0;
  tick.onTimer = [&ticks](Component&) { ++ticks; };
  clock.Advance(990);
  platform.TimerDue();
  EXPECT_EQ(ticks, 0);
  EXPECT_EQ(platform.armedDelay, 10u);
  clock.Advance(10);
  platform.TimerDue();
  EXPECT_EQ(ticks, 1);
  // Firing at 990, before the 1000 due time, runs no tick and arms again for the remaining 10. At
  // 1000 the tick runs, and the next one is armed for a full 1000.
  EXPECT_EQ(platform.armedDelay, 1000u);
}

TEST_F(NativeCoreTest, TheFocusFollowsTheModelButNotWhileAMessageFormIsOpen) {
  Control& outer = form.Get<Button>("OuterButton");
  Control& inner = form.Get<Button>("InnerButton");
  ASSERT_TRUE(form.SetFocus(outer));
  EXPECT_EQ(platform.focusGiven.back(), "OuterButton");
  std::vector<std::string> givenWhileOpen;
  // Inside the modal loop, neither moving the model's focus, nor reactivating the main form, nor a
  // nested message form closing may give the system any focus while a message form is still open.
  platform.modalLoop = [&](const MessageForm& shown) {
    const std::size_t before = platform.focusGiven.size();
    form.SetFocus(inner);
    platform.FormActivated();
    // A message form inside the first one: closing it leaves one open.
    if (shown.text == u"outer") {
      app.MessageDlg(u"inner", DialogType::kInformation, DialogButtons::kOk);
    }
    // The outer form's loop assigns last, so givenWhileOpen also covers the calls made in the
    // inner form's loop.
    givenWhileOpen.assign(platform.focusGiven.begin() + static_cast<long>(before),
                          platform.focusGiven.end());
    return shown.closeResult;
  };
  outer.onClick = [this](Component&) {
    app.MessageDlg(u"outer", DialogType::kInformation, DialogButtons::kOk);
  };
  const std::size_t beforeClick = platform.focusGiven.size();
  platform.Deliver(ClickInput{outer.Id()});
  EXPECT_EQ(givenWhileOpen, std::vector<std::string>{});
  // Once the last form is answered, the system's focus goes where the model has it.
  ASSERT_GT(platform.focusGiven.size(), beforeClick);
  EXPECT_EQ(platform.focusGiven.back(), "InnerButton");
  platform.FormActivated();
  // A later activation of the main form gives the focus to the same control again.
  EXPECT_EQ(platform.focusGiven.back(), "InnerButton");
}

TEST_F(NativeCoreTest, AMessageFormOpensOnAPaintedWindowWithTheTimerArmedAndNoHint) {
  Control& outer = form.Get<Button>("OuterButton");
  int ticksWhileOpen = 0;
  tick.onTimer = [&ticksWhileOpen](Component&) { ++ticksWhileOpen; };
  outer.onClick = [this](Component&) {
    StartTick(1000);
    form.Get<ListBox>("List").AddRow(u"row");
    app.MessageDlg(u"open", DialogType::kInformation, DialogButtons::kOk);
  };
  struct Seen {
    int paints = 0;
    int hintsHidden = 0;
    int listCatchUps = 0;
    std::optional<std::uint64_t> armed;
  } seen;
  const int paintsBefore = platform.paints;
  const int hintsBefore = platform.hintsHidden;
  const int listBefore = platform.CatchUpsOf("List");
  platform.modalLoop = [&](const MessageForm& shown) {
    // A snapshot taken as the modal loop starts shows one paint, one hidden hint, the list's new
    // row shown and the timer armed for 1000.
    seen = {platform.paints - paintsBefore, platform.hintsHidden - hintsBefore,
            platform.CatchUpsOf("List") - listBefore, platform.armedDelay};
    // The modal loop serves the main window's timer.
    clock.Advance(1000);
    // A timer due inside the modal loop still runs the main form's tick handler.
    platform.TimerDue();
    return shown.closeResult;
  };
  platform.Deliver(ClickInput{outer.Id()});
  EXPECT_EQ(seen.paints, 1);
  EXPECT_EQ(seen.hintsHidden, 1);
  EXPECT_GE(seen.listCatchUps, 1);
  EXPECT_EQ(seen.armed, 1000u);
  EXPECT_EQ(ticksWhileOpen, 1);
}

TEST_F(NativeCoreTest, ThePointerIsTrackedByTheModelsHitTest) {
  struct Step {
    std::optional<Point> pointer;
    const char* underPointer;
  };
  // Point 12,12 lies on Outer and on nothing inside it, so Outer is reported. No pointer means no
  // control.
  const std::vector<Step> steps{
      {kOnInnerButton, "InnerButton"}, {kOnOuterButton, "OuterButton"},
      {kOnBareForm, ""},                {Point{12, 12}, "Outer"},
      {std::nullopt, ""},               {kOnInnerButton, "InnerButton"},
  };
  for (const Step& step : steps) {
    platform.pointer = step.pointer;
    platform.PointerMoved();
    EXPECT_EQ(UnderPointer(), step.underPointer);
  }
}

TEST_F(NativeCoreTest, OnlyAChangeOfTheControlUnderThePointerReachesTheModel) {
  std::vector<std::string> events;
  Control& inner = form.Get<Button>("InnerButton");
  inner.onMouseEnter = [&events](Component&) { events.push_back("enter"); };
  inner.onMouseLeave = [&events](Component&) { events.push_back("leave"); };
  const int deliveriesBefore = platform.CatchUpsOf("Log");
  platform.pointer = kOnInnerButton;
  platform.PointerMoved();
  platform.pointer = Point{kOnInnerButton.x + 3, kOnInnerButton.y + 2};
  platform.PointerMoved();
  platform.PointerMoved();
  platform.pointer = std::nullopt;
  platform.PointerMoved();
  platform.PointerMoved();
  // Moves within InnerButton and repeated moves with no pointer are not passed on; only entering
  // and leaving reach the model.
  EXPECT_EQ(events, (std::vector<std::string>{"enter", "leave"}));
  // Each delivery ends with a catch-up: two moves reached the model.
  EXPECT_EQ(platform.CatchUpsOf("Log") - deliveriesBefore, 2);
}

TEST_F(NativeCoreTest, ABurstBetweenEventsIsShownAtTheLoopsNextTurn) {
  auto& list = form.Get<ListBox>("List");
  const int asked = platform.catchUpsAsked;
  list.AddRow(u"one");
  list.AddRow(u"two");
  form.Get<Memo>("Log").AppendLine(u"line");
  // The first change between events asks for one catch-up at the next turn, and the changes after
  // it join that request.
  EXPECT_EQ(platform.catchUpsAsked, asked + 1);
  form.Get<Button>("Spare").SetText(u"not a burst");
  // SetText on a button is not part of a burst and asks for no catch-up.
  EXPECT_EQ(platform.catchUpsAsked, asked + 1);
  const int listBefore = platform.CatchUpsOf("List");
  platform.CatchUpTurn();
  EXPECT_EQ(platform.CatchUpsOf("List"), listBefore + 1);
  list.AddRow(u"three");
  // Once the turn has caught up, the next change asks again.
  EXPECT_EQ(platform.catchUpsAsked, asked + 2);
}

TEST_F(NativeCoreTest, ACatchUpThatCouldNotBeAskedForIsAskedForAtTheNextBurst) {
  auto& list = form.Get<ListBox>("List");
  platform.canPostCatchUp = false;
  list.AddRow(u"one");
  const int asked = platform.catchUpsAsked;
  platform.canPostCatchUp = true;
  list.AddRow(u"two");
  // The refused request leaves none pending, so the next change asks again.
  EXPECT_EQ(platform.catchUpsAsked, asked + 1);
}

TEST_F(NativeCoreTest, TheModelHearsOfResizesOnlyOnceTheLoopRuns) {
  platform.FormResized({500, 600});
  EXPECT_EQ(form.ClientSize(), kTestDesign.clientSize);
  // The platform's resize reaches Bar's peer at once, while the model keeps the design's client
  // size.
  EXPECT_EQ(platform.peers.at("Bar").formResizes, 1);
  // The window system gave the window another size than asked for.
  platform.clientSize = Size{320, 310};
  std::optional<Size> whenServing;
  platform.eventLoop = [&] {
    whenServing = form.ClientSize();
    platform.FormResized({400, 420});
    platform.Deliver(CloseInput{});
  };
  app.Run();
  EXPECT_EQ(whenServing, (Size{320, 310}));
  EXPECT_EQ(form.ClientSize(), (Size{400, 420}));
  // whenServing shows that Run takes the platform's client size into the model before it serves.
  // The resize made while serving reaches the model at once, and Bar's peer counts three resizes
  // in all.
  EXPECT_EQ(platform.peers.at("Bar").formResizes, 3);
}

TEST_F(NativeCoreTest, ClosingStopsTheTimerAndForgetsThePointer) {
  StartTick(1000);
  platform.pointer = kOnInnerButton;
  platform.PointerMoved();
  ASSERT_TRUE(platform.armedDelay.has_value());
  form.Close();
  EXPECT_TRUE(platform.windowClosed);
  EXPECT_EQ(platform.armedDelay, std::nullopt);
  EXPECT_GE(platform.hintsHidden, 1);
  const int starts = platform.timerStarts;
  platform.PointerMoved();
  platform.Deliver(PointerInput{kNoComponent});
  // Closing the form stops the native timer and hides the hint. After that, neither a pointer move
  // nor delivered input arms the timer again.
  EXPECT_EQ(platform.timerStarts, starts);
}

}  // namespace
}  // namespace kelvo::toolkit::testing

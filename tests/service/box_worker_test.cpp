/*
 * Drives a BoxWorker directly, without its thread, through WorkerFixture's fake boxes, recorded
 * library calls, virtual clock and collected events. Each test sets up boxes and calls Start for
 * the first scan. It then makes requests or moves the clock and calls RunDue, and checks the calls
 * made, the list Boxes returns, the outcome and the events. Time passes only when a test advances
 * the clock, usually to NextDueMs, so polls, reset ends and sleeps are checked exactly without
 * real waiting.
 */
#include "service/box_worker.h"

#include <gtest/gtest.h>

#include "device/alias_record.h"
#include "tests/service/service_fixture.h"

namespace kelvo::service {
namespace {

using testing::FakeBox;

// The 22 single reads of EEPROM addresses 230 to 251, in rising order, that the worker makes while
// checking a box before switching it.
std::vector<std::string> AliasReads() {
  std::vector<std::string> calls;
  for (int address = 230; address <= 251; ++address) {
    calls.push_back("ReadEEPROM(" + std::to_string(address) + ")");
  }
  return calls;
}

// The calls without their results, for comparing sequences.
std::vector<std::string> Names(const std::vector<std::string>& calls) {
  // Cuts each recorded call at its first " =", dropping the result; a call without one stays
  // whole, because substr with npos keeps everything.
  std::vector<std::string> names;
  for (const std::string& call : calls) names.push_back(call.substr(0, call.find(" =")));
  return names;
}

TEST(BoxWorker, StartListsEveryBoxAndSwitchesNothing) {
  WorkerFixture f;
  // The middle box has an invalid record, yet it is still listed, with an empty alias.
  f.boxes.boxes = {f.Box(u"Büro-KL3", kOnLatches), FakeBox::WithInvalidRecord(), f.Box(u"Lager")};
  f.worker.Start();
  const auto& boxes = f.worker.Boxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].alias, u"Büro-KL3");
  EXPECT_EQ(boxes[0].state, PowerState::kOn);
  EXPECT_FALSE(boxes[1].valid);
  EXPECT_EQ(boxes[1].alias, u"");
  EXPECT_EQ(boxes[2].state, PowerState::kOff);
  // Start only reads: no pin or EEPROM write.
  EXPECT_EQ(f.CallsNamed("SetPin") + f.CallsNamed("ClearPin") + f.CallsNamed("WriteEEPROM"), 0);
  EXPECT_EQ(f.EventKinds(), std::vector<BoxEventKind>(3, BoxEventKind::kArrived));
  EXPECT_EQ(boxes[0].lastChangedMs, 0) << "a first reading is no change";
}

TEST(BoxWorker, SwitchVerifiesTheBoxSwitchesAndReadsThePinsBack) {
  WorkerFixture f;
  f.boxes.boxes = {f.Box(u"a"), f.Box(u"b")};
  f.worker.Start();
  f.io.ClearCalls();
  const Outcome outcome = f.worker.Switch(Named(u"b"), SwitchDirection::kOn);
  ASSERT_EQ(outcome.failure, Failure::kNone);
  EXPECT_EQ(outcome.boxes.at(0).state, PowerState::kOn);
  EXPECT_TRUE(f.On(1));
  EXPECT_FALSE(f.On(0));
  // Expected order: select and check box 1, make the 22 EEPROM reads, drive pins 3 and 4, check it
  // is still connected, select it again and read both pins back.
  std::vector<std::string> expected = {"SelectDevice(1)", "IsConnected()"};
  for (const auto& read : AliasReads()) expected.push_back(read);
  for (const char* call : {"SetPin(3)", "ClearPin(4)", "IsConnected()", "SelectDevice(1)",
                           "IsConnected()", "ReadPinValue(3)", "ReadPinValue(4)"}) {
    expected.push_back(call);
  }
  EXPECT_EQ(Names(f.io.Calls()), expected);
  EXPECT_EQ(f.events.back().kind, BoxEventKind::kStateChanged);
  // The changed box carries the fixture's wall time as its last change.
  EXPECT_EQ(f.events.back().box.lastChangedMs, f.wallMs);
}

TEST(BoxWorker, TheAnswerIsWhatThePinsReadNotWhatWasAsked) {
  WorkerFixture f;
  FakeBox stuck = f.Box(u"a");
  // Pin 3 always reads 0, so the box reads off after an on command; the outcome reports that, with
  // no failure.
  stuck.forcedReads[3] = 0;
  f.boxes.boxes = {stuck};
  f.worker.Start();
  const Outcome outcome = f.worker.Switch(Named(u"a"), SwitchDirection::kOn);
  EXPECT_EQ(outcome.failure, Failure::kNone);
  EXPECT_EQ(outcome.boxes.at(0).state, PowerState::kOff);
}

struct LookupCase {
  const char* name;
  BoxRef ref;
  Failure failure;
  std::vector<std::string> ids;  // of the boxes the outcome names
};

class BoxWorkerLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(BoxWorkerLookup, NamesTheBoxesItFinds) {
  WorkerFixture f(/*withIdentity=*/true);
  // Five boxes: two share an alias, one has an invalid record and one an empty alias; each has an
  // identity by index, S1 to S5.
  f.boxes.boxes = {f.Box(u"twin"), f.Box(u"twin"), FakeBox::WithInvalidRecord(), f.Box(u""),
                   f.Box(u"solo")};
  f.identities.byIndex = {"S1", "S2", "S3", "S4", "S5"};
  f.worker.Start();
  const Outcome outcome = f.worker.Switch(GetParam().ref, SwitchDirection::kOn);
  EXPECT_EQ(outcome.failure, GetParam().failure);
  std::vector<std::string> ids;
  for (const BoxStatus& box : outcome.boxes) ids.push_back(box.id);
  EXPECT_EQ(ids, GetParam().ids);
  // A failed lookup must leave every pin alone.
  if (GetParam().failure != Failure::kNone) {
    EXPECT_EQ(f.CallsNamed("SetPin"), 0) << "nothing switched";
  }
}

// Named also matches an id, as S3 shows for a box without a valid alias; ById never matches an
// alias; alias matching is case-sensitive; and an empty name matches no box with an empty alias.
INSTANTIATE_TEST_SUITE_P(
    Cases, BoxWorkerLookup,
    ::testing::Values(LookupCase{"DuplicateAlias", Named(u"twin"), Failure::kAmbiguous, {"S1", "S2"}},
                      LookupCase{"InvalidRecordById", Named(u"S3"), Failure::kNone, {"S3"}},
                      LookupCase{"EmptyAliasById", ById(u"S4"), Failure::kNone, {"S4"}},
                      LookupCase{"ByAlias", Named(u"solo"), Failure::kNone, {"S5"}},
                      LookupCase{"CaseMatters", Named(u"SOLO"), Failure::kNotFound, {}},
                      LookupCase{"IdKindIgnoresAliases", ById(u"solo"), Failure::kNotFound, {}},
                      LookupCase{"EmptyNameFindsNoEmptyAlias", Named(u""), Failure::kNotFound, {}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Without identities a box renamed by another program cannot be told from
// a box replugged in its place: the old one is gone, a new one arrived.
// With them, it is the same box under a new alias.
class BoxWorkerRename : public ::testing::TestWithParam<bool> {};

TEST_P(BoxWorkerRename, AnAliasRenamedByAnotherProgramIsNotSwitchedByItsOldName) {
  const bool withIdentity = GetParam();
  WorkerFixture f(withIdentity);
  f.boxes.boxes = {f.Box(u"old"), f.Box(u"other")};
  f.identities.byIndex = {"A", "B"};
  f.worker.Start();
  // The first scan's events are cleared, so the first event left is the reaction to the rename.
  f.events.clear();
  // Another program writes a new alias between our scan and the request.
  f.boxes.boxes[0] = f.Box(u"new");
  // The switch's check finds the new alias: with identities the box is still known and only the
  // name no longer matches; without them the old box counts as gone.
  EXPECT_EQ(f.worker.Switch(Named(u"old"), SwitchDirection::kOn).failure,
            withIdentity ? Failure::kNotFound : Failure::kGone);
  EXPECT_EQ(f.EventKinds().front(),
            withIdentity ? BoxEventKind::kAliasChanged : BoxEventKind::kRemoved);
  EXPECT_FALSE(f.On(0));
  // In both variants the renamed box is switched by its new alias.
  const Outcome renamed = f.worker.Switch(Named(u"new"), SwitchDirection::kOn);
  EXPECT_EQ(renamed.failure, Failure::kNone);
  EXPECT_TRUE(f.On(0));
}

INSTANTIATE_TEST_SUITE_P(Identity, BoxWorkerRename, ::testing::Bool());

TEST(BoxWorker, AReplugWithAnotherBoxAtTheIndexIsSeenByItsIdentity) {
  WorkerFixture f(/*withIdentity=*/true);
  f.boxes.boxes = {f.Box(u"a"), f.Box(u"b")};
  f.identities.byIndex = {"A", "B"};
  f.worker.Start();
  // Box A unplugged and a new box with the same alias record at index 0.
  f.identities.byIndex = {"C", "B"};
  EXPECT_EQ(f.worker.Switch(ById(u"A"), SwitchDirection::kOn).failure, Failure::kGone);
  EXPECT_FALSE(f.On(0));
}

TEST(BoxWorker, ThreeFailedReadingsInARowMakeTheStateUnknown) {
  WorkerFixture f;
  f.boxes.boxes = {f.Box(u"a", kOnLatches)};
  f.worker.Start();
  // From here every read of pin 3 fails with -1.
  f.boxes.boxes[0].forcedReads[3] = -1;
  // A box whose reads fail is read less often than every poll: each step
  // runs what is due until the box's pins were asked again.
  const auto nextReading = [&f] {
    const int before = f.CallsNamed("ReadPinValue");
    while (f.CallsNamed("ReadPinValue") == before) {
      // Jumps straight to the next due time; a failing box may need several runs before its pins
      // are asked again.
      f.clock.Advance(f.worker.NextDueMs() - f.clock.NowMs());
      f.worker.RunDue();
    }
    return f.worker.Boxes()[0].state;
  };
  std::vector<PowerState> states;
  // Four readings: the first two failures keep the last state, on; the third in a row makes it
  // unknown; the fourth leaves it unknown.
  for (int reading = 0; reading < 4; ++reading) states.push_back(nextReading());
  EXPECT_EQ(states, (std::vector<PowerState>{PowerState::kOn, PowerState::kOn, PowerState::kUnknown,
                                             PowerState::kUnknown}));
  f.boxes.boxes[0].forcedReads.clear();
  // One good reading restores on.
  EXPECT_EQ(nextReading(), PowerState::kOn);
}

TEST(BoxWorker, PollsEveryIntervalAndSeesOtherProgramsSwitches) {
  WorkerFixture f;
  f.boxes.boxes = {f.Box(u"a")};
  f.worker.Start();
  // Started at time 0, the first poll falls due one interval later.
  EXPECT_EQ(f.worker.NextDueMs(), kDefaultPollMs);
  f.io.ClearCalls();
  f.clock.Advance(kDefaultPollMs - 1);
  f.worker.RunDue();
  // One millisecond early, RunDue makes no call at all.
  EXPECT_TRUE(f.io.Calls().empty()) << "nothing before the interval";
  f.boxes.boxes[0].latches = kOnLatches;  // switched by someone else
  f.clock.Advance(1);
  f.worker.RunDue();
  EXPECT_EQ(f.worker.Boxes()[0].state, PowerState::kOn);
  EXPECT_EQ(f.events.back().kind, BoxEventKind::kStateChanged);
  // The next poll is counted from this one: two intervals from the start.
  EXPECT_EQ(f.worker.NextDueMs(), 2 * kDefaultPollMs);
}

// A wake-up from the library that changed no box's presence (another
// process wrote the simulated bus) has the pins read at once, and the poll
// interval starts again from there.
TEST(BoxWorker, AWakeUpWithoutAChangeOfBoxesReadsThePinsAtOnce) {
  WorkerFixture f;
  f.boxes.boxes = {f.Box(u"a"), f.Box(u"b")};
  f.worker.Start();
  f.io.ClearCalls();
  f.clock.Advance(300);
  f.boxes.boxes[1].latches = kOnLatches;  // switched by someone else
  // A wake-up without a change of boxes makes a pin reading due now, at 300 ms, instead of at the
  // poll interval.
  f.worker.StateMayHaveChanged();
  EXPECT_EQ(f.worker.NextDueMs(), 300u);
  f.worker.RunDue();
  EXPECT_EQ(f.worker.Boxes()[1].state, PowerState::kOn);
  EXPECT_EQ(f.events.back().kind, BoxEventKind::kStateChanged);
  EXPECT_EQ(f.CallsNamed("ReadEEPROM"), 0) << "the pins only, not a whole scan";
  EXPECT_EQ(f.CallsNamed("SetPin") + f.CallsNamed("ClearPin"), 0);
  // The interval starts again from the wake-up's reading.
  EXPECT_EQ(f.worker.NextDueMs(), 300u + kDefaultPollMs);
}

TEST(BoxWorker, AGoneBoxIsDisconnectedUntilTheNextScanDropsIt) {
  WorkerFixture f;
  f.boxes.boxes = {f.Box(u"a"), f.Box(u"b")};
  f.worker.Start();
  f.events.clear();
  f.boxes.boxes.pop_back();
  // Box b is no longer enumerated, but it stays listed, marked disconnected.
  f.worker.DeviceChanged();
  ASSERT_EQ(f.worker.Boxes().size(), 2u);
  EXPECT_FALSE(f.worker.Boxes()[1].connected);
  // A request for the disconnected box fails as gone rather than not found.
  EXPECT_EQ(f.worker.Switch(Named(u"b"), SwitchDirection::kOn).failure, Failure::kGone);
  f.clock.Advance(kDefaultPollMs);
  f.worker.RunDue();
  EXPECT_EQ(f.worker.Boxes().size(), 1u);
  // Removed when it went, dropped when the scan took it off the list.
  EXPECT_EQ(f.EventKinds(), (std::vector<BoxEventKind>{BoxEventKind::kRemoved, BoxEventKind::kDropped}));
}

TEST(BoxWorker, AnEnumerationThatFailsKeepsTheListAndIsToldAsAFailure) {
  WorkerFixture f;
  std::vector<bool> told;
  // Collects each report of enumeration failing or recovering.
  f.worker.OnEnumerationFailing([&told](bool failing) { told.push_back(failing); });
  f.boxes.boxes = {f.Box(u"a"), f.Box(u"b")};
  f.worker.Start();
  f.events.clear();
  f.boxes.enumerationFailure = -6;  // the simulated library's "bus unavailable"
  f.worker.DeviceChanged();
  // The failure lasts through the poll's scan as well, yet is reported only once.
  f.clock.Advance(kDefaultPollMs);
  f.worker.RunDue();
  f.boxes.enumerationFailure = 0;
  f.clock.Advance(kDefaultPollMs);
  f.worker.RunDue();
  // After recovery at the poll, another scan finds both boxes as before.
  f.worker.DeviceChanged();
  ASSERT_EQ(f.worker.Boxes().size(), 2u);
  EXPECT_TRUE(f.worker.Boxes()[0].connected && f.worker.Boxes()[1].connected);
  EXPECT_EQ(f.EventKinds(), std::vector<BoxEventKind>{}) << "neither removed nor arrived again";
  EXPECT_EQ(told, (std::vector<bool>{true, false})) << "the failure told once, and its end";
}

TEST(BoxWorker, ResetIsOffThenOnAfter5000msHeldByTheService) {
  WorkerFixture f;
  f.boxes.boxes = {f.Box(u"a", kOnLatches)};
  f.worker.Start();
  std::vector<Outcome> ended;
  // BeginReset answers at once with the box off and resetting; the callback is kept for the
  // reset's end.
  const Outcome begun = f.worker.BeginReset(Named(u"a"), [&](const Outcome& o) { ended.push_back(o); });
  ASSERT_EQ(begun.failure, Failure::kNone);
  EXPECT_TRUE(begun.boxes.at(0).resetting);
  EXPECT_EQ(begun.boxes.at(0).state, PowerState::kOff);
  EXPECT_FALSE(f.On(0));
  // While resetting, a switch, a second reset and all on are each refused.
  EXPECT_EQ(f.worker.Switch(Named(u"a"), SwitchDirection::kOn).failure, Failure::kResetting);
  EXPECT_EQ(f.worker.BeginReset(Named(u"a"), nullptr).failure, Failure::kResetting);
  EXPECT_EQ(f.worker.SwitchAll(SwitchDirection::kOn).failure, Failure::kResetting);
  // Polls go on meanwhile; the switch-on comes at 5000 ms, not before.
  for (std::uint64_t now = 0; now < kResetOffMs; now = f.worker.NextDueMs()) {
    // Each step runs what falls due before kResetOffMs, and the box must stay off through every
    // poll.
    f.clock.Advance(now - f.clock.NowMs());
    f.worker.RunDue();
    EXPECT_FALSE(f.On(0)) << "at " << now << " ms";
  }
  EXPECT_TRUE(ended.empty());
  // The reset's end is the next due time, exactly kResetOffMs after it began at 0.
  EXPECT_EQ(f.worker.NextDueMs(), kResetOffMs);
  f.clock.Advance(kResetOffMs - f.clock.NowMs());
  f.worker.RunDue();
  EXPECT_TRUE(f.On(0));
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0].boxes.at(0).state, PowerState::kOn);
  EXPECT_FALSE(f.worker.Boxes()[0].resetting);
  // The switch-on came from RunDue at its due time, with no sleep on the clock.
  EXPECT_TRUE(f.clock.Sleeps().empty()) << "the device thread never blocked for the reset";
}

// An off during a reset: for the box itself, or for all of them.
struct OffDuringResetCase {
  const char* name;
  bool all;
};

class BoxWorkerOffDuringReset : public ::testing::TestWithParam<OffDuringResetCase> {};

TEST_P(BoxWorkerOffDuringReset, SwitchesOffNowAndTheResetsSwitchOnNeverComes) {
  WorkerFixture f;
  f.boxes.boxes = {f.Box(u"a", kOnLatches), f.Box(u"b", kOnLatches)};
  f.worker.Start();
  std::vector<Outcome> ended;
  ASSERT_EQ(f.worker.BeginReset(Named(u"a"), [&](const Outcome& o) { ended.push_back(o); }).failure,
            Failure::kNone);
  // 1200 ms into the reset, with whatever was due by then run.
  f.clock.Advance(1200);
  f.worker.RunDue();
  const Outcome off = GetParam().all ? f.worker.SwitchAll(SwitchDirection::kOff)
                                     : f.worker.Switch(Named(u"a"), SwitchDirection::kOff);
  ASSERT_EQ(off.failure, Failure::kNone);
  for (const BoxStatus& box : off.boxes) {
    EXPECT_EQ(box.state, PowerState::kOff) << box.index;
    EXPECT_FALSE(box.resetting) << box.index;
  }
  EXPECT_FALSE(f.On(0));
  EXPECT_EQ(f.On(1), !GetParam().all) << "all off switches the other box too; a single off leaves it";
  EXPECT_FALSE(f.worker.Boxes()[0].resetting);
  // The one waiting for the reset is told at once: the box is off.
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0].failure, Failure::kNone);
  EXPECT_EQ(ended[0].boxes.at(0).state, PowerState::kOff);
  EXPECT_FALSE(ended[0].boxes.at(0).resetting);
  // Long past the reset's 5000 ms, the box is still off, and it can be reset again.
  for (std::uint64_t now = f.clock.NowMs(); now < 3 * kResetOffMs; now = f.worker.NextDueMs()) {
    f.clock.Advance(now - f.clock.NowMs());
    f.worker.RunDue();
    // Running everything due up to three reset lengths shows that the cancelled switch-on never
    // fires.
    ASSERT_FALSE(f.On(0)) << "at " << now << " ms";
  }
  EXPECT_EQ(ended.size(), 1u);
  // The box is no longer resetting, so a fresh reset is accepted.
  EXPECT_EQ(f.worker.BeginReset(Named(u"a"), nullptr).failure, Failure::kNone);
}

INSTANTIATE_TEST_SUITE_P(Cases, BoxWorkerOffDuringReset,
                         ::testing::Values(OffDuringResetCase{"ItsOwnOff", false}, OffDuringResetCase{"AllOff", true}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(BoxWorker, AStopWaitsOutAResetSoThatTheBoxComesBackOn) {
  WorkerFixture f;
  f.boxes.boxes = {f.Box(u"a", kOnLatches)};
  f.worker.Start();
  f.worker.BeginReset(Named(u"a"), nullptr);
  f.clock.Advance(1200);
  // FinishResets sleeps out the remainder on the clock, kResetOffMs - 1200, which is 3800 ms for a
  // 5000 ms reset, then switches the box on.
  f.worker.FinishResets();
  EXPECT_TRUE(f.On(0));
  EXPECT_EQ(f.clock.Sleeps(), std::vector<std::uint32_t>{kResetOffMs - 1200});
}

TEST(BoxWorker, AllOnIsTheCommandLinesAllWith200msAfterEachBox) {
  WorkerFixture f;
  f.boxes.boxes = {f.Box(u"a"), f.Box(u"b"), f.Box(u"c")};
  // Box b cannot be selected: it stays off, but the request as a whole does not fail.
  f.boxes.boxes[1].selectFails = true;
  f.worker.Start();
  const Outcome outcome = f.worker.SwitchAll(SwitchDirection::kOn);
  EXPECT_EQ(outcome.failure, Failure::kNone);
  EXPECT_TRUE(f.On(0));
  EXPECT_FALSE(f.On(1));
  EXPECT_TRUE(f.On(2));
  // Two 200 ms sleeps for three boxes, one of which could not be selected.
  EXPECT_EQ(f.clock.Sleeps(), (std::vector<std::uint32_t>{200, 200}));
  // Every box the outcome lists reads on.
  for (const BoxStatus& box : outcome.boxes) EXPECT_EQ(box.state, PowerState::kOn);
  f.worker.SwitchAll(SwitchDirection::kOff);
  EXPECT_FALSE(f.On(0) || f.On(2));
  EXPECT_EQ(f.clock.Sleeps().size(), 2u) << "all off never waits";
}

struct AliasCase {
  const char* name;
  std::u16string typed;
  Failure failure;
  std::u16string stored;  // what the scan reads afterwards
};

class BoxWorkerAlias : public ::testing::TestWithParam<AliasCase> {};

TEST_P(BoxWorkerAlias, WritesByTheRecordRulesOrNothing) {
  WorkerFixture f;
  f.boxes.boxes = {f.Box(u"alt")};
  f.worker.Start();
  // The typed alias goes through the record rules; stored is what Boxes shows afterwards.
  const Outcome outcome = f.worker.SetAlias(Named(u"alt"), GetParam().typed);
  EXPECT_EQ(outcome.failure, GetParam().failure);
  EXPECT_EQ(f.worker.Boxes()[0].alias, GetParam().stored);
  if (GetParam().failure == Failure::kAliasRejected) {
    // A refused alias writes no EEPROM byte and gives its reason in the detail.
    EXPECT_EQ(f.CallsNamed("WriteEEPROM"), 0);
    EXPECT_FALSE(outcome.detail.empty());
    // The set is built with length 7 so that it includes NUL; a typed alias containing any of
    // these must be named as a control character in the detail.
    if (GetParam().typed.find_first_of(std::u16string(u"\0\x1b\n\t\x7f\x9b\x9f", 7)) != std::u16string::npos) {
      EXPECT_NE(outcome.detail.find("control character U+00"), std::string::npos) << outcome.detail;
    }
  } else {
    EXPECT_EQ(outcome.boxes.at(0).alias, GetParam().stored);
    EXPECT_EQ(f.events.back().kind, BoxEventKind::kAliasChanged);
  }
}

// Spaces are removed everywhere, a blank becomes no_alias, all is stored guarded, and twenty
// characters fit but twenty-one do not. Characters above U+00FF and control characters are
// refused, while the no-break space U+00A0 is stored.
INSTANTIATE_TEST_SUITE_P(
    Cases, BoxWorkerAlias,
    ::testing::Values(AliasCase{"Plain", u"Büro-KL3", Failure::kNone, u"Büro-KL3"},
                      AliasCase{"SpacesRemoved", u"  Rack 2 ", Failure::kNone, u"Rack2"},
                      AliasCase{"EmptyIsNoAlias", u"   ", Failure::kNone, u"no_alias"},
                      AliasCase{"AllIsGuarded", u"all", Failure::kNone, u"xALLx"},
                      AliasCase{"TwentyFit", u"abcdefghijklmnopqrst", Failure::kNone,
                                u"abcdefghijklmnopqrst"},
                      AliasCase{"TwentyOneRefused", u"abcdefghijklmnopqrstu", Failure::kAliasRejected,
                                u"alt"},
                      AliasCase{"EuroRefused", u"Preis€", Failure::kAliasRejected, u"alt"},
                      AliasCase{"AstralRefused", u"a\U0001F600", Failure::kAliasRejected, u"alt"},
                      // Control characters from the network: C0, DEL, C1, at
                      // either end or inside, where the record could store them.
                      AliasCase{"NulRefused", std::u16string(u"Lab\0x", 5), Failure::kAliasRejected, u"alt"},
                      AliasCase{"EscRefused", u"\x1b[2JLab", Failure::kAliasRejected, u"alt"},
                      AliasCase{"LineEndRefused", u"Lab\n", Failure::kAliasRejected, u"alt"},
                      AliasCase{"TabRefused", u"La\tb", Failure::kAliasRejected, u"alt"},
                      AliasCase{"DelRefused", u"Lab\x7f", Failure::kAliasRejected, u"alt"},
                      AliasCase{"CsiRefused", u"\x9b" u"31mLab", Failure::kAliasRejected, u"alt"},
                      AliasCase{"LastC1Refused", u"Lab\x9f", Failure::kAliasRejected, u"alt"},
                      AliasCase{"NbspStored", u"Lab\xa0" u"1", Failure::kNone, u"Lab\xa0" u"1"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(BoxWorker, AFailedAliasWriteSaysSoAndShowsWhatTheBoxNowHolds) {
  WorkerFixture f;
  f.boxes.boxes = {f.Box(u"alt")};
  f.worker.Start();
  // The write to address 250 fails with result -7.
  f.boxes.boxes[0].failingWrites[250] = -7;
  const Outcome outcome = f.worker.SetAlias(Named(u"alt"), u"neu");
  EXPECT_EQ(outcome.failure, Failure::kWriteFailed);
  EXPECT_NE(outcome.detail.find("-7"), std::string::npos);
  // The outcome shows the box as read after the failed write, its record no longer valid.
  EXPECT_FALSE(outcome.boxes.at(0).valid);
}

}  // namespace
}  // namespace kelvo::service

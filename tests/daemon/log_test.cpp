// The service's log lines: a peer's text cannot forge a line, lines from
// several threads never mix, and each box event says what and which box.
#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>
#include <thread>
#include <variant>

#include "daemon/box_event_log.h"
#include "daemon/descriptor_log.h"
#include "testing/fake_box_control.h"

namespace kelvo::daemon {
namespace {

TEST(LogLine, EscapesControlCharactersC0AndC1AndTheBackslashOnly) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"plain text", "plain text"},
      {"Büro-KL3 ä €", "Büro-KL3 ä €"},
      {"two\nlines", "two\\x0alines"},
      {"cr\rtab\t", "cr\\x0dtab\\x09"},
      {std::string("nul\0end", 7), "nul\\x00end"},
      {"del\x7f", "del\\x7f"},
      {"esc\x1b[31m", "esc\\x1b[31m"},
      {"back\\x0a", "back\\\\x0a"},
      // C1 controls in UTF-8 (U+0085, U+009B: a terminal's CSI), and the
      // characters around them, which stay.
      {"nel\xc2\x85", "nel\\u0085"},
      {"csi\xc2\x9b" "2J", "csi\\u009b2J"},
      {"\xc2\x9f\xc2\xa0\xc2\x7f", "\\u009f\xc2\xa0\xc2\\x7f"},
  };
  // In the last case, 0xc2 followed by DEL is not read as a C1 pair: the 0xc2 stays raw and only
  // the DEL is escaped, while U+00A0 after the first pair is kept.
  for (const auto& [line, escaped] : cases) EXPECT_EQ(EscapeLogLine(line), escaped);
}

// Four writers each send 50 messages holding a raw newline through one shared DescriptorLog. A
// Write that split its output, or let another thread's bytes in between, would leave getline below
// a fragment without the escaped newline or of the wrong length.
TEST(LogLine, EveryWriteIsOneWholeLineEvenFromManyThreads) {
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  DescriptorLog log(pipeEnds[1]);
  constexpr int kThreads = 4;
  constexpr int kLines = 50;
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([&log, t] {
      for (int i = 0; i < kLines; ++i) log.Write("writer " + std::to_string(t) + " forged\nline " + std::string(40, 'x'));
    });
  }
  std::string text;
  // Reads until read returns 0, which cannot happen before the write end is closed after every
  // writer has joined; so text ends up holding everything written.
  std::thread reader([&] {
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  });
  for (std::thread& writer : writers) writer.join();
  ::close(pipeEnds[1]);
  reader.join();
  ::close(pipeEnds[0]);
  std::istringstream lines(text);
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    EXPECT_NE(line.find(" forged\\x0aline " + std::string(40, 'x')), std::string::npos) << line;
    // Every line must be exactly "writer N forged\x0aline " plus 40 x's. The lengths only agree
    // because t is a single digit (0..3).
    EXPECT_EQ(line.size(), std::string("writer 0 forged\\x0aline ").size() + 40) << line;
  }
  // Exactly 4 × 50 = 200 lines. A Write that passed the raw newline through would have produced
  // 400.
  EXPECT_EQ(count, kThreads * kLines);
}

// Each event kind has a fixed phrase. The box is named by index, id and quoted alias, or by "(no
// valid alias)" when valid is false. kArrived adds the power state and kStateChanged gives it
// after "now". kResetChanged picks "started" or "ended" by the resetting flag, and the started
// form shows 5000 ms off.
TEST(BoxEventLine, SaysWhatHappenedAndWhichBox) {
  service::BoxStatus box;
  box.index = 2;
  box.id = "SIM-000003";
  box.alias = u"Büro-KL3";
  box.valid = true;
  box.state = service::PowerState::kOn;
  // Derived from box: clearing the id and alias and marking it invalid switches the line to the
  // nameless prefix, and kUnknown prints as "unknown".
  service::BoxStatus nameless = box;
  nameless.id.clear();
  nameless.alias.clear();
  nameless.valid = false;
  nameless.state = service::PowerState::kUnknown;
  service::BoxStatus resetting = box;
  resetting.resetting = true;
  resetting.state = service::PowerState::kOff;
  using Kind = service::BoxEventKind;
  const std::vector<std::pair<service::BoxEvent, std::string>> cases{
      {{Kind::kArrived, box}, "box 2 id SIM-000003 alias \"Büro-KL3\": arrived, on"},
      {{Kind::kArrived, nameless}, "box 2 (no valid alias): arrived, unknown"},
      {{Kind::kRemoved, box}, "box 2 id SIM-000003 alias \"Büro-KL3\": removed"},
      {{Kind::kDropped, box}, "box 2 id SIM-000003 alias \"Büro-KL3\": no longer listed"},
      {{Kind::kStateChanged, resetting}, "box 2 id SIM-000003 alias \"Büro-KL3\": now off"},
      {{Kind::kAliasChanged, nameless}, "box 2 (no valid alias): alias record changed"},
      {{Kind::kResetChanged, resetting}, "box 2 id SIM-000003 alias \"Büro-KL3\": reset started (off for 5000 ms)"},
      {{Kind::kResetChanged, box}, "box 2 id SIM-000003 alias \"Büro-KL3\": reset ended"},
  };
  for (const auto& [event, line] : cases) EXPECT_EQ(DescribeBoxEvent(event), line);
}

// The listener writes through the log it is given.
class LinesLog final : public service::ActionLog {
 public:
  // Keeps each line in order so a test can compare the exact sequence the listener wrote.
  void Write(std::string_view line) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};

// OnBoxEvent writes even without Start. A default BoxStatus gives the nameless form, and each call
// yields exactly one line.
TEST(BoxEventLine, TheListenerWritesOneLinePerEvent) {
  LinesLog lines;
  kelvo::testing::FakeBoxControl boxes;
  BoxEventLog listener(boxes, lines);
  service::BoxStatus box;
  box.index = 0;
  listener.OnBoxEvent({service::BoxEventKind::kRemoved, box});
  listener.OnBoxEvent({service::BoxEventKind::kDropped, box});
  EXPECT_EQ(lines.lines, (std::vector<std::string>{"box 0 (no valid alias): removed",
                                                   "box 0 (no valid alias): no longer listed"}));
}

TEST(BoxEventLine, TheJournalListensFromItsStartToItsStop) {
  LinesLog lines;
  kelvo::testing::FakeBoxControl boxes;
  boxes.Add(u"Lager", "SIM-1");
  {
    BoxEventLog journal(boxes, lines);
    // Announced before Start, so it reaches no listener and nothing is written.
    boxes.Announce(service::BoxEventKind::kStateChanged, 0);
    EXPECT_TRUE(lines.lines.empty()) << "not started";
    EXPECT_TRUE(std::holds_alternative<service::Started>(journal.Start()));
    EXPECT_TRUE(std::holds_alternative<service::Started>(journal.Start()));
    // The second Start also reports Started but must not register the journal again, or each event
    // would be written twice.
    EXPECT_EQ(boxes.Listeners(), 1u) << "a second start listens once";
    boxes.Announce(service::BoxEventKind::kStateChanged, 0);
    // The line names the fake's box 0 by the id and alias given to Add, with its state reported as
    // off.
    EXPECT_EQ(lines.lines, std::vector<std::string>{"box 0 id SIM-1 alias \"Lager\": now off"});
    journal.Stop();
    journal.Stop();
    EXPECT_EQ(boxes.Listeners(), 0u);
    boxes.Announce(service::BoxEventKind::kStateChanged, 0);
    EXPECT_EQ(lines.lines.size(), 1u);
    // The journal is left started on purpose, so its destructor at the end of the scope must
    // remove the listener on its own.
    EXPECT_TRUE(std::holds_alternative<service::Started>(journal.Start()));
  }
  EXPECT_EQ(boxes.Listeners(), 0u) << "a journal that goes stops listening";
}

}  // namespace
}  // namespace kelvo::daemon

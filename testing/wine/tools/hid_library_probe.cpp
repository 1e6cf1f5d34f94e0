// hid-library-probe.exe: the SimpleIO-UM.dll beside it, bound by name as
// the program binds it, driven line by line on stdin, so that one process
// makes many calls (a start under wine costs seconds in a slow guest). Each
// line is one command; each answer is one line that repeats the command's
// word, then its result and the milliseconds it took:
//   list                   -> "box INDEX select=CODE id=ID alias=TEXT|invalid" per box, then
//                             "list COUNT ms=..."
//   init | count | connected | selected | id
//   select INDEX | read-ee ADDRESS | write-ee ADDRESS VALUE
//   set-pin PIN | clear-pin PIN | read-pin PIN | read-alias | write-alias TEXT
//   configure IOMAP BAUD RXLED TXLED FLOW ULOAD SSPND INVERT
//   repeat COUNT COMMAND... -> runs COMMAND COUNT times back to back; answers
//                             "repeat FIRST-FAILURE-OR-LAST-RESULT ms=... max=..."
//   quit
// Texts are UTF-8. Ends with 0 at "quit" or the end of its input, with 1
// when the library cannot be bound.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "device/alias_record.h"
#include "device/library_binding.h"
#include "os/windows/shared_library.h"
#include "testing/wine/tools/console_output.h"
#include "text/utf.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Answer {
  std::string result;
  std::string details;  // printed before the result's time, e.g. a box's lines
  bool failed = false;  // a negative code, for `repeat`
};

long long ElapsedMs(Clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

Answer Code(std::int32_t code) { return {std::to_string(code), "", code < 0}; }

Answer Text(std::string text) { return {std::move(text), "", false}; }

std::vector<std::string> Words(const std::string& line) {
  std::istringstream stream(line);
  std::vector<std::string> words;
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

int Number(const std::vector<std::string>& words, std::size_t i) {
  return i < words.size() ? static_cast<int>(std::strtol(words[i].c_str(), nullptr, 0)) : -1;
}

// The text after the command word, as typed (an alias may hold spaces).
std::string Rest(const std::string& line) {
  const auto space = line.find(' ');
  return space == std::string::npos ? "" : line.substr(space + 1);
}

class Probe {
 public:
  explicit Probe(kelvo::SimpleIo& io) : io_(io), identity_(kelvo::DeviceIdentityOf(io)) {}

  Answer Run(const std::vector<std::string>& words, const std::string& line) {
    const std::string& word = words[0];
    if (word == "list") return List();
    if (word == "init") return Code(io_.InitMCP2200(kelvo::kKelvoVendorId, kelvo::kKelvoProductId));
    if (word == "count") return Code(io_.GetNoOfDevices());
    if (word == "connected") return Code(io_.IsConnected());
    if (word == "selected") return Code(io_.GetSelectedDevice());
    if (word == "id") return Text("\"" + SelectedId() + "\"");
    if (word == "select") return Code(io_.SelectDevice(Number(words, 1)));
    if (word == "read-ee") return Code(io_.ReadEEPROM(Number(words, 1)));
    if (word == "write-ee") return Code(io_.WriteEEPROM(Number(words, 1), Number(words, 2)));
    if (word == "set-pin") return Code(io_.SetPin(Number(words, 1)));
    if (word == "clear-pin") return Code(io_.ClearPin(Number(words, 1)));
    if (word == "read-pin") return Code(io_.ReadPinValue(Number(words, 1)));
    if (word == "read-alias") return Text(AliasText(kelvo::ReadAliasRecord(io_)));
    if (word == "write-alias") return Code(kelvo::WriteAliasRecord(io_, kelvo::Utf8ToUtf16(Rest(line))));
    if (word == "configure" && words.size() == 9) return Configure(words);
    if (word == "repeat" && words.size() > 2) return Repeat(words, line);
    return {"unknown", "", true};
  }

 private:
  Answer List() {
    io_.InitMCP2200(kelvo::kKelvoVendorId, kelvo::kKelvoProductId);
    const std::int32_t count = io_.GetNoOfDevices();
    Answer answer = Text(std::to_string(count));
    for (std::int32_t i = 0; i < count; ++i) {
      const std::int32_t selected = io_.SelectDevice(i);
      std::string alias = "-";
      if (selected == 0) alias = AliasText(kelvo::ReadAliasRecord(io_));
      answer.details += "box " + std::to_string(i) + " select=" + std::to_string(selected) + " id=\"" +
                        SelectedId() + "\" alias=" + alias + "\n";
    }
    return answer;
  }

  Answer Configure(const std::vector<std::string>& words) {
    const auto flag = [&](std::size_t i) { return words[i] == "1"; };
    const std::uint8_t configured = io_.ConfigureMCP2200(
        static_cast<std::uint8_t>(std::strtoul(words[1].c_str(), nullptr, 16)), Number(words, 2),
        Number(words, 3), Number(words, 4), flag(5), flag(6), flag(7), flag(8));
    return {std::to_string(configured), "", configured != 1};
  }

  // The commands back to back, for the lock's fairness beside another
  // process: the longest single call tells how long one waited.
  Answer Repeat(const std::vector<std::string>& words, const std::string& line) {
    const int times = Number(words, 1);
    const std::string inner = Rest(Rest(line));
    const std::vector<std::string> innerWords(words.begin() + 2, words.end());
    Answer last = Text("none");
    long long longestMs = 0;
    for (int i = 0; i < times; ++i) {
      const auto started = Clock::now();
      last = Run(innerWords, inner);
      longestMs = std::max<long long>(longestMs, ElapsedMs(started));
      if (last.failed) break;
    }
    last.details.clear();
    last.result += " max=" + std::to_string(longestMs);
    return last;
  }

  std::string SelectedId() { return identity_ != nullptr ? identity_->SelectedDeviceId() : "-"; }

  static std::string AliasText(const kelvo::AliasReadResult& read) {
    return read.valid ? "\"" + kelvo::Utf16ToUtf8(read.alias) + "\"" : "invalid";
  }

  kelvo::SimpleIo& io_;
  kelvo::DeviceIdentitySource* identity_;
};

// Reads one line from stdin (a pipe under wine); false at the end.
bool ReadLine(std::string& pending, std::string& line) {
  for (;;) {
    const auto end = pending.find('\n');
    if (end != std::string::npos) {
      line = pending.substr(0, end);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      pending.erase(0, end + 1);
      return true;
    }
    char buffer[512];
    DWORD got = 0;
    if (!ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr) || got == 0) {
      return false;
    }
    pending.append(buffer, got);
  }
}

}  // namespace

int wmain() {
  auto opened = kelvo::OpenLibraryBesideExecutable(L"SimpleIO-UM.dll");
  if (auto* error = std::get_if<std::uint32_t>(&opened)) {
    WriteToStdout("SimpleIO-UM.dll cannot be loaded: error " + std::to_string(*error) + "\n");
    return 1;
  }
  auto bound = kelvo::BindSimpleIo(std::move(std::get<0>(opened)), u"SimpleIO-UM.dll");
  if (auto* failure = std::get_if<kelvo::LibraryLoadFailure>(&bound)) {
    WriteToStdout("SimpleIO-UM.dll lacks " + failure->function + "\n");
    return 1;
  }
  Probe probe(*std::get<0>(bound));
  WriteToStdout("ready\n");
  std::string pending;
  for (std::string line; ReadLine(pending, line);) {
    const std::vector<std::string> words = Words(line);
    if (words.empty()) continue;
    if (words[0] == "quit") break;
    const auto started = Clock::now();
    const Answer answer = probe.Run(words, line);
    WriteToStdout(answer.details + words[0] + " " + answer.result + " ms=" +
                  std::to_string(ElapsedMs(started)) + "\n");
  }
  return 0;
}

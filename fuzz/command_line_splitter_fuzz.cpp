// The raw command line as Windows hands it over, cut into arguments.
#include <cstddef>
#include <cstdint>

#include "app/command_line_splitter.h"
#include "fuzz/fuzz_support.h"

namespace {

using kelvo::fuzz::Require;

// The line that names `arguments` again, each in one quoted stretch.
std::u16string QuotedLine(const std::vector<std::u16string>& arguments) {
  std::u16string line = u"KelvoUSB-C.exe";
  for (const std::u16string& argument : arguments) line += u" \"" + argument + u"\"";
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // In a buffer of its own size, so that reading past the line's end is caught.
  const std::u16string units = kelvo::fuzz::Utf16Units(data, size);
  const std::vector<char16_t> exact(units.begin(), units.end());
  const std::u16string_view raw(exact.data(), exact.size());
  const std::vector<std::u16string> arguments = kelvo::SplitCommandLine(raw);

  std::size_t total = 0;
  for (const std::u16string& argument : arguments) {
    Require(!argument.empty(), "no argument is empty");
    Require(argument.find(u'\0') == std::u16string::npos, "no argument holds U+0000");
    Require(argument.find(u'"') == std::u16string::npos, "quotes are dropped");
    total += argument.size();
  }
  Require(total <= raw.size(), "arguments hold no more than the line");
  Require(kelvo::SplitCommandLine(QuotedLine(arguments)) == arguments,
          "quoting each argument gives the same arguments back");
  return 0;
}

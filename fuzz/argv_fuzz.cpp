// The argv bytes of a Linux process (elements split at the zero bytes)
// turned into the program's arguments.
#include <cstddef>
#include <cstdint>

#include "app/command_line_splitter.h"
#include "fuzz/fuzz_support.h"
#include "text/utf.h"

using kelvo::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Splitting starts with one piece, so "a\0b" gives "a" and "b", "\0" gives two empty pieces, and
  // no bytes give one empty piece.
  const std::vector<std::string> elements = kelvo::fuzz::PiecesBetweenZeros(data, size);
  // Stands in argv[0]. The size check below requires that it never appears among the arguments.
  std::vector<const char*> argv{"kelvousb-c"};
  std::vector<std::string> nonEmpty;
  for (const std::string& element : elements) {
    argv.push_back(element.c_str());
    if (!element.empty()) nonEmpty.push_back(element);
  }
  // A terminating null, as a real argv has; argc below does not count it.
  argv.push_back(nullptr);
  const int argc = static_cast<int>(argv.size() - 1);

  // The argv pointers stay valid because elements is not changed after they were taken.
  const std::vector<std::u16string> arguments = kelvo::ArgumentsFromArgv(argc, argv.data());
  Require(arguments.size() == nonEmpty.size(), "every non-empty element is one argument");
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    Require(!arguments[i].empty(), "no argument is empty");
    Require(arguments[i] == kelvo::Utf8ToUtf16(nonEmpty[i]), "arguments keep the elements' order");
    if (kelvo::fuzz::IsValidUtf8(nonEmpty[i])) {
      Require(kelvo::Utf16ToUtf8(arguments[i]) == nonEmpty[i], "a UTF-8 element is kept exactly");
    } else {
      // An invalid element still becomes an argument, and at least one U+FFFD marks its bad bytes.
      Require(arguments[i].find(u'\uFFFD') != std::u16string::npos, "invalid bytes show as U+FFFD");
    }
  }
  return 0;
}

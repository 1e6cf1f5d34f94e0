/*
 * Turns a command line into UTF-16 arguments in one of two ways: by cutting a raw line, or by
 * decoding an argv that a shell has already cut. NextPiece does the cutting; SplitCommandLine
 * throws away its first piece as the program's name and keeps calling it until a piece comes out
 * empty.
 */
#include "app/command_line_splitter.h"

#include "text/utf.h"

namespace kelvo {
namespace {

bool IsSeparator(char16_t c) { return c >= 0x0001 && c <= 0x0020; }

// Cuts the piece that begins at or after `pos`; advances `pos` behind it.
std::u16string NextPiece(std::u16string_view line, std::size_t& pos) {
  for (;;) {
    while (pos < line.size() && IsSeparator(line[pos])) ++pos;
    // Example: for `a "" b`, the pair before b is skipped like a separator, so the result is a and
    // b, not a, an empty piece and b.
    if (pos + 1 < line.size() && line[pos] == u'"' && line[pos + 1] == u'"') {
      pos += 2;
    } else {
      break;
    }
  }
  std::u16string piece;
  // A character at or below a space ends the piece, but only outside quotes; U+0000 cannot occur
  // here, because SplitCommandLine cuts the line there first.
  while (pos < line.size() && line[pos] > u' ') {
    if (line[pos] == u'"') {
      ++pos;
      while (pos < line.size() && line[pos] != u'"') piece += line[pos++];
      if (pos < line.size()) ++pos;
    } else {
      piece += line[pos++];
    }
  }
  return piece;
}

}  // namespace

std::vector<std::u16string> SplitCommandLine(std::u16string_view raw) {
  const std::u16string_view line = raw.substr(0, raw.find(u'\0'));
  std::size_t pos = 0;
  NextPiece(line, pos);  // the program's own name
  std::vector<std::u16string> arguments;
  // Trailing separators, or a lone quote at the end, give an empty piece, and that ends the list.
  for (std::u16string piece = NextPiece(line, pos); !piece.empty(); piece = NextPiece(line, pos)) {
    arguments.push_back(std::move(piece));
  }
  return arguments;
}

std::vector<std::u16string> ArgumentsFromArgv(int argc, const char* const* argv) {
  std::vector<std::u16string> arguments;
  for (int i = 1; i < argc; ++i) {
    std::string_view element = argv[i];
    if (!element.empty()) arguments.push_back(Utf8ToUtf16(element));
  }
  return arguments;
}

}  // namespace kelvo

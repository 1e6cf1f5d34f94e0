#pragma once
// Cutting the command line into arguments by the program's own rules.
#include <string>
#include <string_view>
#include <vector>

namespace kelvo {

// The arguments of a raw command line (as the system hands it over), without
// the program's own name. U+0001..U+0020 separate; a pair of double quotes
// where an argument would begin is skipped like a separator; inside an
// argument a double quote opens a stretch up to the next one (or the end)
// that may hold separators, the quotes themselves dropped. Cutting stops at
// the first piece that comes out empty, and at U+0000.
std::vector<std::u16string> SplitCommandLine(std::u16string_view raw);

// The arguments of an argv that a shell has already cut: each element
// decoded from UTF-8 as it is; empty elements neither count nor are passed.
std::vector<std::u16string> ArgumentsFromArgv(int argc, const char* const* argv);

}  // namespace kelvo

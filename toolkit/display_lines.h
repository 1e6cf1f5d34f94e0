#pragma once
// Where a text breaks into lines on screen: at CR LF, at a lone CR and at a
// lone LF. Shared by every backend, so that a hint joined by a bare CR shows
// as two lines everywhere.
#include <string>
#include <string_view>
#include <vector>

namespace kelvo::toolkit {

// The lines of `text`; an empty text is one empty line.
std::vector<std::u16string> SplitDisplayLines(std::u16string_view text);

}  // namespace kelvo::toolkit

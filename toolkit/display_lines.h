#pragma once
// Where a text breaks into lines on screen: at CR LF, at a lone CR and at a
// lone LF. Shared by every backend, so that a hint joined by a bare CR shows
// as two lines everywhere.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo::toolkit {

// The lines of `text`; an empty text is one empty line.
std::vector<std::u16string> SplitDisplayLines(std::u16string_view text);

// How a backend brings the rows or lines it shows up to the model's: when
// `now` begins with every one of `shown`, only those from the returned
// index on (shown.size()) are new and can be appended; nullopt when a shown
// one changed or went, and everything must be shown anew.
std::optional<std::size_t> FirstAppended(const std::vector<std::u16string>& shown,
                                         const std::vector<std::u16string>& now);

}  // namespace kelvo::toolkit

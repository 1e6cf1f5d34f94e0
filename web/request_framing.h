#pragma once
// Whether a request's head tells its end one way only. A proxy in front of
// the service and the service must read the same requests from the same
// bytes, so every head that two readers could frame differently is refused
// (400, and the connection ends): Content-Length beside Transfer-Encoding,
// more than one of either (even with equal values), a Content-Length that is
// not a plain decimal number, a Transfer-Encoding other than chunked alone, a
// body on a method whose body is never read (GET, HEAD, OPTIONS: its bytes
// would be read as the next request), and a header name that is not a token
// (a blank before its colon hides the header from one reader).
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvo::web {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// Why the head's framing is refused, for the problem's detail; nullopt when
// it is sound.
std::optional<std::string> FramingProblem(std::string_view method, const HeaderList& headers);

}  // namespace kelvo::web

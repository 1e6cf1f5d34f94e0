#pragma once
// What a request asks for (Accept) and what it sends (Content-Type), read as
// far as the face needs them: media types without their parameters, and an
// Accept entry's q=0 as a refusal.
#include <string>
#include <string_view>

namespace kelvo::web {

// The media type of a Content-Type value, lower-cased, without parameters
// ("Text/Plain; charset=utf-8" -> "text/plain"); "" when none is given.
std::string MediaTypeOf(std::string_view contentType);

// Whether an Accept header allows `type` ("application/json"), by the type
// itself or a wildcard; an absent or empty header allows everything.
bool Accepts(std::string_view accept, std::string_view type);

// Whether an Accept header names `type` itself with a q above 0.
bool AsksFor(std::string_view accept, std::string_view type);

}  // namespace kelvo::web

#pragma once
// The files the face serves as they are (the page, its script and style,
// the API's description), built into the program from web/page/ and
// web/openapi.json by cmake/embed_files.cmake, so the service needs nothing
// from disk or from outside.
#include <string_view>

namespace kelvo::web {

struct EmbeddedAsset {
  std::string_view path;         // the URL path it is served at ("/", "/app.js")
  std::string_view contentType;  // with its charset
  std::string_view bytes;
};

// The asset served at `path`, or nullptr.
const EmbeddedAsset* FindEmbeddedAsset(std::string_view path);

}  // namespace kelvo::web

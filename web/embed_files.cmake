# Turns files into a C++ source that holds their bytes, for the face's
# embedded assets. Run as a script at build time:
#   cmake -DOUTPUT=file.cpp -DENTRIES="path|kind|file;..." -P embed_files.cmake
# Each entry is the URL path it is served at, the file's kind (html, js, css,
# json: its content type) and the file.
set(type_html "text/html; charset=utf-8")
set(type_js "text/javascript; charset=utf-8")
set(type_css "text/css; charset=utf-8")
set(type_json "application/json")
set(table "")
set(arrays "")
set(index 0)
foreach(entry IN LISTS ENTRIES)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 url_path)
  list(GET parts 1 kind)
  set(content_type "${type_${kind}}")
  if(NOT content_type)
    message(FATAL_ERROR "embed_files: unknown kind ${kind} for ${file}")
  endif()
  list(GET parts 2 file)
  file(READ "${file}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(APPEND arrays "constexpr char kAsset${index}[] = {${bytes} 0};\n")
  string(APPEND table "    {\"${url_path}\", \"${content_type}\", std::string_view(kAsset${index}, ${size})},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${OUTPUT}.tmp" "// Made by web/embed_files.cmake from the files named in web/CMakeLists.txt.
#include \"web/embedded_assets.h\"

#include <array>

namespace kelvo::web {
namespace {
${arrays}
constexpr std::array<EmbeddedAsset, ${index}> kAssets{{
${table}}};
}  // namespace

const EmbeddedAsset* FindEmbeddedAsset(std::string_view path) {
  for (const EmbeddedAsset& asset : kAssets) {
    if (asset.path == path) return &asset;
  }
  return nullptr;
}

}  // namespace kelvo::web
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")

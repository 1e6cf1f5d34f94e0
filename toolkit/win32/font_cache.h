#pragma once
// The fonts of one window, made once per distinct model font at the
// display's dpi, plus the system's fonts for status bars, hints and message
// boxes. Every font lives until the cache goes, after the windows using it.
#include <map>
#include <string>
#include <string_view>
#include <tuple>

#include "toolkit/font.h"
#include "toolkit/geometry.h"
#include "toolkit/win32/dpi_scale.h"
#include "toolkit/win32/win32_api.h"

namespace kelvo::toolkit::win32 {

class FontCache {
 public:
  explicit FontCache(const DpiScale& scale) : scale_(scale) {}
  ~FontCache();
  FontCache(const FontCache&) = delete;
  FontCache& operator=(const FontCache&) = delete;

  // The native font for `font`: its face at its height scaled to the
  // display, or the status bar font for a system font.
  HFONT For(const Font& font);
  HFONT StatusFont();
  HFONT HintFont() { return StatusFont(); }
  HFONT MessageFont();

  // The size `text` takes in `font`, in display pixels; an empty text
  // measures as one blank, so that it still has a line's height.
  Size Measure(HFONT font, std::u16string_view text);

 private:
  using Key = std::tuple<std::u16string, int, bool, bool>;
  HFONT Keep(const Key& key, const LOGFONTW& description);

  const DpiScale& scale_;
  std::map<Key, HFONT> fonts_;
};

}  // namespace kelvo::toolkit::win32

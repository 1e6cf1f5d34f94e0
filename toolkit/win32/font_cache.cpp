/*
 * Creates and caches GDI fonts for a window. For, StatusFont and MessageFont look up a key of
 * face, height, bold and a system flag in one map, and on a miss call Keep to create and store a
 * font. The destructor deletes each stored font. Measure sizes text in a given font inside a
 * memory device context.
 */
#include "toolkit/win32/font_cache.h"

#include <algorithm>

namespace kelvo::toolkit::win32 {
namespace {

NONCLIENTMETRICSW SystemMetrics() {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  return metrics;
}

// Keys of the system fonts, which have no model face.
const std::u16string kStatusKey = u"\x01status";
// Their fourth key field is true, so they never share an entry with a model font.
const std::u16string kMessageKey = u"\x01message";

}  // namespace

FontCache::~FontCache() {
  for (auto& [key, font] : fonts_) DeleteObject(font);
}

HFONT FontCache::For(const Font& font) {
  // Every system-kind font maps to the status font, whatever its face or height.
  if (font.systemKind) return StatusFont();
  const Key key{font.face, font.heightPx, font.bold, false};
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
  LOGFONTW description{};
  // A negative height asks for the character height, internal leading excluded.
  description.lfHeight = -scale_.ToDevice(font.heightPx);
  // At 144 dpi, a heightPx of 12 becomes lfHeight -18.
  description.lfWeight = font.bold ? FW_BOLD : FW_NORMAL;
  description.lfCharSet = DEFAULT_CHARSET;
  description.lfQuality = DEFAULT_QUALITY;
  const std::wstring face = ToWide(font.face);
  // The face is cut to LF_FACESIZE - 1 characters; the zeroed description supplies the terminator.
  face.copy(description.lfFaceName, std::min<std::size_t>(face.size(), LF_FACESIZE - 1));
  return Keep(key, description);
}

HFONT FontCache::StatusFont() {
  const Key key{kStatusKey, 0, false, true};
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
  return Keep(key, SystemMetrics().lfStatusFont);
}

HFONT FontCache::MessageFont() {
  const Key key{kMessageKey, 0, false, true};
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
  return Keep(key, SystemMetrics().lfMessageFont);
}

HFONT FontCache::Keep(const Key& key, const LOGFONTW& description) {
  HFONT font = CreateFontIndirectW(&description);
  // A failed creation falls back to the stock GUI font, which is cached too so creation is not
  // retried.
  if (font == nullptr) font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  fonts_.emplace(key, font);
  return font;
}

Size FontCache::Measure(HFONT font, std::u16string_view text) {
  const std::wstring measured = text.empty() ? std::wstring(L" ") : ToWide(text);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ previous = SelectObject(dc, font);
  RECT box{0, 0, 0, 0};
  // DT_CALCRECT only computes the box and draws nothing; tabs are expanded and & is counted
  // literally.
  DrawTextW(dc, measured.c_str(), static_cast<int>(measured.size()), &box,
            DT_CALCRECT | DT_EXPANDTABS | DT_NOPREFIX);
  SelectObject(dc, previous);
  DeleteDC(dc);
  return {box.right - box.left, box.bottom - box.top};
}

}  // namespace kelvo::toolkit::win32

#pragma once
// The toolkit's own hint window: a topmost popup without caption, framed by
// a thin line, that never takes the focus and lets the pointer through. It
// shows a hint's lines one below the other near the pointer. The system's
// tooltip cannot stay up as long as the model may ask (its delays are
// 16-bit), and the model decides when a hint shows and hides anyway. The
// window's text is the lines joined by CR LF, for tools that read it.
#include <string>
#include <vector>

#include "toolkit/win32/dpi_scale.h"
#include "toolkit/win32/owned_window.h"
#include "toolkit/win32/win32_api.h"

namespace kelvo::toolkit::win32 {

class HintWindow {
 public:
  HintWindow(HFONT font, const DpiScale& scale) : font_(font), scale_(scale) {}

  // Shows `lines` below the pointer at `pointer` (screen coordinates), kept
  // on the pointer's monitor; the window is owned by `owner`.
  void Show(HWND owner, const std::vector<std::u16string>& lines, POINT pointer);
  void Hide();
  LRESULT Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  OwnedWindow& Own() { return window_; }

 private:
  void MakeWindow(HWND owner);
  SIZE TextSize(HDC dc);
  void Paint(HWND window);

  HFONT font_;
  const DpiScale& scale_;
  std::vector<std::wstring> lines_;
  int lineHeight_ = 0;
  OwnedWindow window_;
};

}  // namespace kelvo::toolkit::win32

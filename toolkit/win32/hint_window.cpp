/*
 * Creates the hint popup on the first Show and then reuses it. Each Show measures the lines in the
 * given font, sizes a frame around them with padding and places it near the pointer, inside the
 * pointer's monitor work area, using the model's PlaceHint. Show fills lines_ and, through
 * TextSize, lineHeight_; Paint reads both, so a paint draws the lines of the latest Show. The
 * window reports hit tests as transparent and refuses activation, so clicks go to what lies
 * beneath and the focus stays where it was.
 */
#include "toolkit/win32/hint_window.h"

#include <algorithm>

#include "toolkit/hint_placement.h"

#include "toolkit/win32/window_class.h"
#include "toolkit/win32/window_names.h"

namespace kelvo::toolkit::win32 {
namespace {

constexpr int kPaddingX = 4;
constexpr int kPaddingY = 2;

// Puts CR LF between lines and none after the last: {"a", "b"} gives "a\r\nb", and an empty list
// gives an empty string.
std::wstring JoinedLines(const std::vector<std::wstring>& lines) {
  std::wstring text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += L"\r\n";
    text += lines[i];
  }
  return text;
}

// The model's placement, on the pointer's monitor.
POINT PlaceNear(POINT pointer, SIZE size) {
  // GetMonitorInfoW needs cbSize set first. MONITOR_DEFAULTTONEAREST yields a monitor even for a
  // point that lies outside every screen.
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromPoint(pointer, MONITOR_DEFAULTTONEAREST), &monitor);
  const RECT& work = monitor.rcWork;
  // The work area is turned from edges into an origin and an extent, and the system cursor's
  // height goes to the model along with the pointer and the size.
  const Point place = PlaceHint({{pointer.x, pointer.y},
                                 {size.cx, size.cy},
                                 {work.left, work.top, work.right - work.left, work.bottom - work.top},
                                 GetSystemMetrics(SM_CYCURSOR)});
  return {place.x, place.y};
}

}  // namespace

void HintWindow::MakeWindow(HWND owner) {
  RegisterWindowClassOnce(
      {kHintWindowClass, WindowProcedureOf<HintWindow>, CS_SAVEBITS, COLOR_INFOBK});
  // The window is created at zero size and position, because Show sizes and places it every time.
  window_ = OwnedWindow(CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE,
                                        kHintWindowClass, L"", WS_POPUP | WS_BORDER, 0, 0, 0, 0,
                                        owner, nullptr, GetModuleHandleW(nullptr), this));
}

void HintWindow::Show(HWND owner, const std::vector<std::u16string>& lines, POINT pointer) {
  // The window is made lazily on the first Show. If creation fails, this Show does nothing and a
  // later Show tries again.
  if (!window_) MakeWindow(owner);
  if (!window_) return;
  lines_.clear();
  for (const std::u16string& line : lines) lines_.push_back(ToWide(line));
  // Measuring needs a DC of this window. TextSize also sets lineHeight_, which Paint depends on.
  HDC dc = GetDC(window_.Get());
  SIZE text = TextSize(dc);
  ReleaseDC(window_.Get(), dc);
  // The client size is the widest line by the line count times the line height, plus padding on
  // both sides. AdjustWindowRectEx then adds the border, so size is the outer frame.
  RECT frame{0, 0, text.cx + 2 * scale_.ToDevice(kPaddingX),
             text.cy + 2 * scale_.ToDevice(kPaddingY)};
  AdjustWindowRectEx(&frame, WS_POPUP | WS_BORDER, FALSE, WS_EX_TOOLWINDOW);
  const SIZE size{frame.right - frame.left, frame.bottom - frame.top};
  const POINT place = PlaceNear(pointer, size);
  SetWindowTextW(window_.Get(), JoinedLines(lines_).c_str());
  // HWND_TOPMOST is applied again on each show, and SWP_NOACTIVATE keeps the popup from taking the
  // focus.
  SetWindowPos(window_.Get(), HWND_TOPMOST, place.x, place.y, size.cx, size.cy,
               SWP_NOACTIVATE | SWP_SHOWWINDOW);
  // The size may stay the same while the lines change, so the whole client area is repainted.
  InvalidateRect(window_.Get(), nullptr, TRUE);
}

void HintWindow::Hide() {
  // Only a visible window is hidden, so Hide before any Show, or a second Hide, does nothing.
  if (window_ && IsWindowVisible(window_.Get())) {
    SetWindowPos(window_.Get(), nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
  }
}

SIZE HintWindow::TextSize(HDC dc) {
  HGDIOBJ previous = SelectObject(dc, font_);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  // One line's height in this font is cached for Paint's line step. For three lines, the text is 3
  // × tmHeight tall.
  lineHeight_ = metrics.tmHeight;
  LONG widest = 0;
  for (const std::wstring& line : lines_) {
    SIZE extent{};
    GetTextExtentPoint32W(dc, line.c_str(), static_cast<int>(line.size()), &extent);
    widest = std::max(widest, extent.cx);
  }
  SelectObject(dc, previous);
  return {widest, lineHeight_ * static_cast<LONG>(lines_.size())};
}

void HintWindow::Paint(HWND window) {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(window, &paint);
  RECT area{};
  GetClientRect(window, &area);
  // Handle swallows WM_ERASEBKGND, so the background is filled here, before the text is drawn.
  FillRect(dc, &area, GetSysColorBrush(COLOR_INFOBK));
  HGDIOBJ previous = SelectObject(dc, font_);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
  const int left = scale_.ToDevice(kPaddingX);
  int top = scale_.ToDevice(kPaddingY);
  for (const std::wstring& line : lines_) {
    TextOutW(dc, left, top, line.c_str(), static_cast<int>(line.size()));
    top += lineHeight_;
  }
  SelectObject(dc, previous);
  EndPaint(window, &paint);
}

LRESULT HintWindow::Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // HTTRANSPARENT passes mouse input to the window underneath, and MA_NOACTIVATE keeps a click
    // from activating this one.
    case WM_NCHITTEST:
      return HTTRANSPARENT;
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      Paint(window);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace kelvo::toolkit::win32

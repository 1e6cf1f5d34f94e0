#include "toolkit/win32/native_group_box.h"

#include <algorithm>
#include <string>

namespace kelvo::toolkit::win32 {
namespace {

// The caption starts this far in from the frame's left edge (96-dpi pixels)
// and keeps this gap to the frame line on either side.
constexpr int kCaptionIndent = 8;
constexpr int kCaptionGap = 2;

std::wstring WindowText(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

}  // namespace

NativeControl::WindowKind NativeGroupBox::Kind() const {
  return {L"BUTTON", BS_GROUPBOX | WS_CLIPCHILDREN, 0};
}

std::optional<LRESULT> NativeGroupBox::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCHITTEST:
      return HTCLIENT;
    case WM_ERASEBKGND: {
      RECT area{};
      GetClientRect(Window(), &area);
      FillRect(reinterpret_cast<HDC>(wParam), &area, GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      HDC dc = BeginPaint(Window(), &paint);
      Paint(dc);
      EndPaint(Window(), &paint);
      return 0;
    }
    case WM_PRINTCLIENT: {
      // Themed controls inside ask for the background behind them this way;
      // the system's own drawing would leave its font selected in their DC.
      HDC dc = reinterpret_cast<HDC>(wParam);
      const int saved = SaveDC(dc);
      Paint(dc);
      RestoreDC(dc, saved);
      return 0;
    }
    case WM_SETTEXT: {
      // The system's group box draws its new caption at once, its own way.
      const LRESULT result = CallNative(message, wParam, lParam);
      InvalidateRect(Window(), nullptr, TRUE);
      return result;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
      return 0;
    case WM_COMMAND:
    case WM_NOTIFY:
      return Site().ForwardToForm(message, wParam, lParam);
    default:
      return std::nullopt;
  }
}

void NativeGroupBox::Paint(HDC dc) const {
  HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HFONT>(Send(WM_GETFONT)));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);

  RECT frame{};
  GetClientRect(Window(), &frame);
  const RECT area = frame;
  frame.top += metrics.tmHeight / 2;
  DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);

  const std::wstring caption = WindowText(Window());
  if (!caption.empty()) {
    const DpiScale& scale = Site().Scale();
    RECT label{scale.ToDevice(kCaptionIndent), 0, area.right - scale.ToDevice(kCaptionIndent),
               metrics.tmHeight};
    RECT measured = label;
    DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &measured,
              DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    label.right = std::min(label.right, measured.right);
    RECT gap = label;
    InflateRect(&gap, scale.ToDevice(kCaptionGap), 0);
    FillRect(dc, &gap, GetSysColorBrush(COLOR_BTNFACE));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &label,
              DT_SINGLELINE | DT_NOPREFIX);
  }
  SelectObject(dc, previous);
}

}  // namespace kelvo::toolkit::win32

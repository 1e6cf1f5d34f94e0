/*
 * Creates a form's top-level window and turns its messages into calls on FormWindowEvents. The
 * constructor registers the window class once and sizes the frame so the client area equals the
 * form's scaled client size. It passes this to CreateWindowExW so that
 * WindowProcedureOf<FormWindow> can route messages to Handle. Handle answers commands,
 * notifications, device changes, resizing, closing, the timer, pointer tracking, the catch-up
 * message and activation; every other message goes to DefWindowProcW.
 */
#include "toolkit/win32/form_window.h"

#include "toolkit/win32/window_class.h"
#include "toolkit/win32/window_names.h"

namespace kelvo::toolkit::win32 {
namespace {

// The executable's first icon resource, the system's default without one.
HICON ProgramIcon() {
  HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
  return icon != nullptr ? icon : LoadIconW(nullptr, IDI_APPLICATION);
}

int ColourIndex(SystemColour colour) {
  // Any colour other than button face maps to the window text index.
  return colour == SystemColour::kButtonFace ? COLOR_BTNFACE : COLOR_WINDOWTEXT;
}

DWORD FrameStyle(const Form& form) {
  const DWORD fixed = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  // Fixed forms lack the sizing border and maximize box; WS_CLIPCHILDREN keeps the form's painting
  // off its child controls.
  return (form.Resizable() ? WS_OVERLAPPEDWINDOW : fixed) | WS_CLIPCHILDREN;
}

}  // namespace

FormWindow::FormWindow(const Form& form, const DpiScale& scale, HMENU menu,
                       FormWindowEvents& events)
    : events_(events) {
  RegisterWindowClassOnce({kFormWindowClass, WindowProcedureOf<FormWindow>, 0,
                           ColourIndex(form.Background()), ProgramIcon()});
  const Size client = scale.ToDevice(form.ClientSize());
  const DWORD style = FrameStyle(form);
  RECT frame{0, 0, client.width, client.height};
  // Grows the rectangle by the caption, the borders and, with a menu, the menu row, so the client
  // area keeps the scaled size.
  AdjustWindowRectEx(&frame, style, menu != nullptr, 0);
  // Without the system's choice, the window opens at the screen's top left.
  const int x = form.SystemChoosesPosition() ? CW_USEDEFAULT : 0;
  const int y = form.SystemChoosesPosition() ? CW_USEDEFAULT : 0;
  const std::wstring caption = ToWide(form.Caption());
  window_ = OwnedWindow(CreateWindowExW(0, kFormWindowClass, caption.c_str(), style, x, y,
                                        frame.right - frame.left, frame.bottom - frame.top, nullptr,
                                        menu, GetModuleHandleW(nullptr), this));
}

void FormWindow::Show() {
  ShowWindow(window_.Get(), SW_SHOWNORMAL);
  UpdateWindow(window_.Get());
}

bool FormWindow::PostCatchUp() const {
  // False when there is no window or the post fails.
  return window_ && PostMessageW(window_.Get(), kCatchUpMessage, 0, 0) != FALSE;
}

void FormWindow::TrackLeave(bool nonClient) const {
  TRACKMOUSEEVENT request{};
  request.cbSize = sizeof request;
  // Leave tracking ends after each leave message, so it is requested again on every move.
  request.dwFlags = TME_LEAVE | (nonClient ? TME_NONCLIENT : 0);
  request.hwndTrack = window_.Get();
  TrackMouseEvent(&request);
}

LRESULT FormWindow::Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      // A zero lParam means a menu or accelerator; only menu items (HIWORD 0) are reported, and
      // accelerator commands are dropped.
      if (lParam == 0) {
        if (HIWORD(wParam) == 0) events_.MenuCommand(LOWORD(wParam));
      } else {
        events_.ControlCommand(reinterpret_cast<HWND>(lParam), HIWORD(wParam));
      }
      return 0;
    case WM_NOTIFY:
      events_.ControlNotify(*reinterpret_cast<const NMHDR*>(lParam));
      return 0;
    case WM_DEVICECHANGE: {
      // The event code is all that matters; the header behind lParam is
      // never read.
      const LRESULT result = DefWindowProcW(window, message, wParam, lParam);
      events_.DeviceChange(static_cast<std::uint32_t>(wParam));
      return result;
    }
    case WM_SIZE:
      // A minimised window reports a zero client size, which is skipped so the layout keeps its
      // last size.
      if (wParam != SIZE_MINIMIZED) events_.Resized(LOWORD(lParam), HIWORD(lParam));
      return 0;
    case WM_CLOSE:
      events_.CloseRequested();
      return 0;
    case WM_TIMER:
      // Other timer ids go on to DefWindowProcW.
      if (wParam == kTimerId) {
        events_.TimerDue();
        return 0;
      }
      break;
    case WM_MOUSEMOVE:
      TrackLeave(false);
      events_.PointerMoved();
      return 0;
    case WM_NCMOUSEMOVE:
      TrackLeave(true);
      events_.PointerMoved();
      // break, not return, so DefWindowProcW still handles non-client moves.
      break;
    case WM_MOUSELEAVE:
    case WM_NCMOUSELEAVE:
      events_.PointerMoved();
      return 0;
    case kCatchUpMessage:
      events_.CatchUpTurn();
      return 0;
    case WM_ACTIVATE:
      // A non-zero HIWORD means the window is minimised; such activations, like deactivation, go
      // to DefWindowProcW.
      if (LOWORD(wParam) != WA_INACTIVE && HIWORD(wParam) == 0) {
        events_.Activated();
        return 0;
      }
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace kelvo::toolkit::win32

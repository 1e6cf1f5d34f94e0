#pragma once
// The form's top-level window: a frame around a client area of the design's
// size at the display's dpi, with the menu bar, the program's icon and the
// system's colour for button faces. It reports what happens to it to its
// FormWindowEvents and leaves every decision to them.
#include <cstdint>

#include "toolkit/form.h"
#include "toolkit/win32/dpi_scale.h"
#include "toolkit/win32/owned_window.h"
#include "toolkit/win32/win32_api.h"

namespace kelvo::toolkit::win32 {

class FormWindowEvents {
 public:
  virtual ~FormWindowEvents() = default;
  virtual void MenuCommand(UINT command) = 0;
  // WM_COMMAND from a control, also when passed on by a group box.
  virtual void ControlCommand(HWND control, WORD code) = 0;
  virtual void ControlNotify(const NMHDR& header) = 0;
  // After the system's default handling of WM_DEVICECHANGE.
  virtual void DeviceChange(std::uint32_t eventCode) = 0;
  // The client area's new size in display pixels.
  virtual void Resized(int width, int height) = 0;
  virtual void CloseRequested() = 0;
  virtual void TimerDue() = 0;
  virtual void PointerMoved() = 0;
  // The window became the active one again.
  virtual void Activated() = 0;
  // The turn that FormWindow::PostCatchUp asked for.
  virtual void CatchUpTurn() = 0;
};

class FormWindow {
 public:
  static constexpr UINT_PTR kTimerId = 1;
  // The window's own message that asks for a catch-up once the message
  // loop is back from what it dispatches now.
  static constexpr UINT kCatchUpMessage = WM_APP + 1;

  FormWindow(const Form& form, const DpiScale& scale, HMENU menu, FormWindowEvents& events);

  // nullptr once the window is gone.
  HWND Window() const { return window_.Get(); }
  void Show();
  void Destroy() { window_.Destroy(); }
  // Has CatchUpTurn reported at the message loop's next turn; false when
  // there is no window to post to.
  bool PostCatchUp() const;
  // Handles a message of the form's own, or one that a group box passes on.
  LRESULT Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  OwnedWindow& Own() { return window_; }

 private:
  void TrackLeave(bool nonClient) const;

  FormWindowEvents& events_;
  OwnedWindow window_;
};

}  // namespace kelvo::toolkit::win32

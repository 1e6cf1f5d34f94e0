#pragma once
// A native window that belongs to exactly one object: destroyed with it,
// moved but never copied, and forgotten without a second destroy once the
// system has destroyed it along with its parent.
#include <utility>

#include "toolkit/win32/win32_api.h"

namespace kelvo::toolkit::win32 {

class OwnedWindow {
 public:
  OwnedWindow() = default;
  explicit OwnedWindow(HWND window) : window_(window) {}
  ~OwnedWindow() { Destroy(); }
  OwnedWindow(OwnedWindow&& other) noexcept : window_(std::exchange(other.window_, nullptr)) {}
  OwnedWindow& operator=(OwnedWindow&& other) noexcept {
    if (this != &other) {
      Destroy();
      window_ = std::exchange(other.window_, nullptr);
    }
    return *this;
  }
  OwnedWindow(const OwnedWindow&) = delete;
  OwnedWindow& operator=(const OwnedWindow&) = delete;

  // nullptr when there is no window (never made, destroyed, or forgotten).
  HWND Get() const { return window_; }
  explicit operator bool() const { return window_ != nullptr; }

  void Destroy() {
    if (HWND window = std::exchange(window_, nullptr)) DestroyWindow(window);
  }
  // For WM_NCDESTROY: the window is already on its way out.
  void Forget() { window_ = nullptr; }

 private:
  HWND window_ = nullptr;
};

}  // namespace kelvo::toolkit::win32

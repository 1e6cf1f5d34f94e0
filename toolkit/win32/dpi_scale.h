#pragma once
// The design is laid out in pixels at 96 dots per inch; the display may have
// more. One DpiScale converts between the two for the whole window.
#include "toolkit/geometry.h"

namespace kelvo::toolkit::win32 {

class DpiScale {
 public:
  static constexpr int kDesignDpi = 96;

  // A dpi of 0 or less (the system did not say) is taken as 96.
  constexpr explicit DpiScale(int dpi = kDesignDpi) : dpi_(dpi > 0 ? dpi : kDesignDpi) {}

  constexpr int Dpi() const { return dpi_; }

  // Design pixels as display pixels, rounded to the nearest.
  constexpr int ToDevice(int designPx) const { return Divide(Product(designPx, dpi_), kDesignDpi); }
  // Display pixels as design pixels, rounded to the nearest.
  constexpr int ToDesign(int devicePx) const { return Divide(Product(devicePx, kDesignDpi), dpi_); }
  // Display pixels as design pixels, rounded up: room for everything measured.
  constexpr int ToDesignCeil(int devicePx) const {
    const long long scaled = Product(devicePx, kDesignDpi);
    return static_cast<int>(scaled >= 0 ? (scaled + dpi_ - 1) / dpi_ : scaled / dpi_);
  }

  // Each of left, top, width and height scaled on its own, so that a
  // control's size does not depend on where it stands.
  constexpr Rect ToDevice(const Rect& r) const {
    return {ToDevice(r.left), ToDevice(r.top), ToDevice(r.width), ToDevice(r.height)};
  }
  constexpr Size ToDevice(const Size& s) const { return {ToDevice(s.width), ToDevice(s.height)}; }
  constexpr Size ToDesignCeil(const Size& s) const {
    return {ToDesignCeil(s.width), ToDesignCeil(s.height)};
  }

 private:
  static constexpr long long Product(int a, int b) {
    return static_cast<long long>(a) * static_cast<long long>(b);
  }
  // Rounds halves away from zero, as the system's MulDiv does.
  static constexpr int Divide(long long numerator, long long denominator) {
    const long long half = denominator / 2;
    return static_cast<int>(numerator >= 0 ? (numerator + half) / denominator
                                           : -((-numerator + half) / denominator));
  }

  int dpi_;
};

}  // namespace kelvo::toolkit::win32

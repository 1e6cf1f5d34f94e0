#include "toolkit/qt/font_config_warm_up.h"

#include <fontconfig/fontconfig.h>

namespace kelvo::toolkit::qt {

// FcInit loads the configuration once per process and publishes it
// atomically, so Qt's own FcInit afterwards finds it loaded.
FontConfigWarmUp::FontConfigWarmUp() : worker_([] { FcInit(); }) {}

FontConfigWarmUp::~FontConfigWarmUp() { Wait(); }

void FontConfigWarmUp::Wait() {
  if (worker_.joinable()) worker_.join();
}

}  // namespace kelvo::toolkit::qt

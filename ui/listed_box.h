#pragma once
// What the window knows about one row of its device list: the device index
// the row was made from, which is the index every handler selects (after a
// box that could not be selected, rows and device indices no longer line
// up), and the alias the scan read.
#include <string>

#include "device/simple_io.h"

namespace kelvo::ui {

struct ListedBox {
  DeviceIndex device = -1;
  bool aliasValid = false;
  std::u16string alias;  // empty when the record did not validate

  bool operator==(const ListedBox&) const = default;
};

}  // namespace kelvo::ui

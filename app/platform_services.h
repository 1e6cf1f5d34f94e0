#pragma once
// What the running system gives the program. One implementation per
// platform (app/linux/linux_platform.cpp, app/windows/windows_platform.cpp);
// tests stand in for it.
#include <cstdint>
#include <string>
#include <vector>

#include "device/library_binding.h"
#include "base/clock.h"

namespace kelvo {

class PlatformServices {
 public:
  virtual ~PlatformServices() = default;

  // The program's arguments, cut by the program's rules (name not included).
  virtual std::vector<std::u16string> Arguments() = 0;
  virtual Clock& SystemClock() = 0;
  // The access library, opened only from the executable's own folder.
  virtual LibraryLoadResult LoadAccessLibrary() = 0;
  // GetVersionText: the running executable's version as "V2.4".
  virtual std::u16string GetVersionText() = 0;
  // Window mode: shows the main window until it closes and returns the exit
  // code. Where no window can open, says so on stderr and returns 1.
  virtual int RunWindowMode(SimpleIo& io, const std::u16string& versionText) = 0;
  // Tells the user that the access library cannot be used (window mode).
  virtual void ReportLibraryFailure(const LibraryLoadFailure& failure) = 0;
};

}  // namespace kelvo

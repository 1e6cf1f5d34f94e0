#pragma once
// Loading the desktop's font configuration is the largest single cost of the
// window's start: fontconfig parses its fifty-odd XML files and its font
// caches before the first text can be measured. That needs no display, so it
// runs on a worker thread while the display connection and Qt's platform
// plugin come up on the main thread.
#include <thread>

namespace kelvo::toolkit::qt {

class FontConfigWarmUp {
 public:
  // Starts loading the configuration on a worker thread.
  FontConfigWarmUp();
  // Waits for the worker, if Wait() has not.
  ~FontConfigWarmUp();
  FontConfigWarmUp(const FontConfigWarmUp&) = delete;
  FontConfigWarmUp& operator=(const FontConfigWarmUp&) = delete;

  // Returns once the configuration is loaded (or failed to load, which Qt
  // will then meet and report itself). Call it before the first font is used:
  // fontconfig does not wait for a load in progress, it starts a second one.
  void Wait();

 private:
  std::thread worker_;
};

}  // namespace kelvo::toolkit::qt

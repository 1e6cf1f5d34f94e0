#pragma once
// A descriptor that becomes readable when the bus file is replaced, created
// or deleted (inotify on its folder). The bus file store replaces the file
// on every change, so the descriptor wakes for pins and EEPROM bytes too;
// BoxSetTracker then tells whether boxes came or went.
#include <filesystem>

namespace kelvo::sim {

class BusFolderWatch {
 public:
  // Creates the folder if it is missing, so that the first box plugged in
  // is seen. Descriptor() is -1 when the folder cannot be watched.
  explicit BusFolderWatch(const std::filesystem::path& busFile);
  ~BusFolderWatch();
  BusFolderWatch(const BusFolderWatch&) = delete;
  BusFolderWatch& operator=(const BusFolderWatch&) = delete;

  int Descriptor() const { return descriptor_; }
  // Reads every pending notice without blocking; true when one of them was
  // about the bus file itself.
  bool DrainTouchedBusFile();

 private:
  int descriptor_ = -1;
  std::filesystem::path fileName_;
};

}  // namespace kelvo::sim

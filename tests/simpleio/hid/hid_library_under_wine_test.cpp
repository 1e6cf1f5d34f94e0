// Our SimpleIO-UM.dll for real boxes beside the Windows program, under wine:
// the program binds it by plain name and finds no box through the HID class
// driver (wine has none plugged in), so an alias is not found and "ALL"
// switches nothing.
#include <gtest/gtest.h>

#include <filesystem>

#include "testing/wine/wine_process.h"

namespace kelvo::wine {
namespace {

namespace fs = std::filesystem;

class HidLibraryUnderWine : public ::testing::Test {
 protected:
  HidLibraryUnderWine() : session_(KELVO_WINE_STATE_DIR, KELVO_WIN64_BIN_DIR) {
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    fs::copy_file(session_.Bin() / "KelvoUSB-C.exe", folder_ / "KelvoUSB-C.exe");
    fs::copy_file(KELVO_WIN64_HID_LIBRARY, folder_ / "SimpleIO-UM.dll");
  }
  ~HidLibraryUnderWine() override { fs::remove_all(folder_); }

  WineRun Program(const std::vector<std::string>& arguments) {
    return session_.Run(folder_ / "KelvoUSB-C.exe", arguments, folder_);
  }

 private:
  WineSession session_;
  fs::path folder_ = session_.State() / "cases" / "HidLibraryUnderWine";
};

TEST_F(HidLibraryUnderWine, IsBoundByNameAndFindsNoBoxWhereNoneIsPlugged) {
  EXPECT_EQ(Program({"Büro-KL3", "ein"}).exitCode, 20);
  EXPECT_EQ(Program({"ALL", "aus"}).exitCode, 10);
}

}  // namespace
}  // namespace kelvo::wine

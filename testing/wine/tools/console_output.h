#pragma once
// Writes UTF-8 bytes to standard output as they are: under wine that is the
// Unix side's file, with no code page conversion in between.
#include <windows.h>

#include <string_view>

inline void WriteToStdout(std::string_view bytes) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()),
            &written, nullptr);
}

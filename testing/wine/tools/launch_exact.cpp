// launch-exact.exe FILE: starts KelvoUSB-C.exe (beside this program) with
// the command line that FILE holds, byte for byte (UTF-8, no line end), and
// returns its exit code. Only CreateProcessW passes a command line exactly as
// written; a shell or wine's own argv conversion would quote it anew.
#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>

#include "os/windows/module_path.h"
#include "base/wide_text.h"
#include "text/utf.h"

namespace {

constexpr int kLaunchFailed = 199;

std::wstring ReadCommandLine(const wchar_t* file) {
  std::ifstream in(file, std::ios::binary);
  const std::string utf8{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return kelvo::ToWide(kelvo::Utf8ToUtf16(utf8));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return kLaunchFailed;
  const std::wstring program = kelvo::FolderOf(kelvo::ExecutablePath()) + L"\\KelvoUSB-C.exe";
  std::wstring commandLine = ReadCommandLine(argv[1]);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process)) {
    return kLaunchFailed;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exitCode = kLaunchFailed;
  GetExitCodeProcess(process.hProcess, &exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(exitCode);
}

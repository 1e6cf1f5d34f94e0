#include <windows.h>

#include <cstdlib>
#include <string>

#include "simpleio/sim/bus_file_os.h"

namespace kelvo::sim {
namespace {

std::wstring EnvironmentValue(const wchar_t* name) {
  const wchar_t* value = _wgetenv(name);
  return value != nullptr ? value : L"";
}

std::string PathText(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

std::string SystemReason(DWORD code) { return "Windows-Fehlercode " + std::to_string(code); }

class LockFileExLock final : public FileLock {
 public:
  explicit LockFileExLock(HANDLE file) : file_(file) {}
  ~LockFileExLock() override { CloseHandle(file_); }  // closing releases the lock
  LockFileExLock(const LockFileExLock&) = delete;
  LockFileExLock& operator=(const LockFileExLock&) = delete;

 private:
  HANDLE file_;
};

bool WriteAll(HANDLE file, std::string_view content) {
  while (!content.empty()) {
    DWORD written = 0;
    const DWORD chunk =
        static_cast<DWORD>(content.size() > 0x10000000 ? 0x10000000 : content.size());
    if (!WriteFile(file, content.data(), chunk, &written, nullptr) || written == 0) return false;
    content.remove_prefix(written);
  }
  return true;
}

// A reader that has the bus file open keeps it from being replaced for the
// moment of its read (Windows will not rename over an open file); readers
// take no lock, so the writer waits for them instead.
bool MoveOverWithPatience(const std::filesystem::path& from, const std::filesystem::path& to) {
  constexpr int kAttempts = 400;  // about two seconds
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    const DWORD error = GetLastError();
    if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) return false;
    Sleep(5);
  }
  return false;
}

}  // namespace

std::filesystem::path BusFilePath() {
  const std::wstring explicitPath = EnvironmentValue(L"SIMPLEIO_SIM_BUS");
  if (!explicitPath.empty()) return explicitPath;
  const std::wstring localAppData = EnvironmentValue(L"LOCALAPPDATA");
  if (!localAppData.empty()) return std::filesystem::path(localAppData) / L"simpleio-sim" / L"bus";
  return {};
}

std::unique_ptr<FileLock> LockExclusively(const std::filesystem::path& lockFile,
                                          std::string& error) {
  const HANDLE file = CreateFileW(lockFile.c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = "Sperrdatei " + PathText(lockFile) +
            " kann nicht geöffnet werden: " + SystemReason(GetLastError());
    return nullptr;
  }
  // Without LOCKFILE_FAIL_IMMEDIATELY the call waits until the lock is free.
  OVERLAPPED whole{};
  if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
    error = "Sperrdatei " + PathText(lockFile) +
            " kann nicht gesperrt werden: " + SystemReason(GetLastError());
    CloseHandle(file);
    return nullptr;
  }
  return std::make_unique<LockFileExLock>(file);
}

bool ReplaceFileContent(const std::filesystem::path& target, std::string_view content,
                        std::string& error) {
  // Callers hold the bus lock, so one temporary name per target suffices.
  std::filesystem::path temporary = target;
  temporary += L".tmp";
  const HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = PathText(temporary) + " kann nicht angelegt werden: " + SystemReason(GetLastError());
    return false;
  }
  const bool written = WriteAll(file, content);
  const DWORD writeError = written ? 0 : GetLastError();
  if (!CloseHandle(file) || !written) {
    error = PathText(temporary) + " kann nicht geschrieben werden: " +
            SystemReason(written ? GetLastError() : writeError);
    DeleteFileW(temporary.c_str());
    return false;
  }
  if (!MoveOverWithPatience(temporary, target)) {
    error = PathText(target) + " kann nicht ersetzt werden: " + SystemReason(GetLastError());
    DeleteFileW(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace kelvo::sim

#include "platform/os/windows/window_mode.h"

#include <windows.h>

#include "cli/exit_codes.h"

namespace kelvo {

int RunMainWindow(SimpleIo&, const std::u16string&) {
  MessageBoxW(nullptr,
              L"Das Hauptfenster ist in dieser Ausgabe des Programms noch nicht enthalten.\r\n\r\n"
              L"Aufruf von der Kommandozeile:\r\n"
              L"KelvoUSB-C.exe <Alias>|ALL EIN|AUS|RESET|STATUS",
              L"KelvoUSB-C", MB_OK | MB_ICONINFORMATION);
  return kExitNoWindow;
}

}  // namespace kelvo

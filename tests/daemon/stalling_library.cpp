// An access library whose calls hang while a file exists (the one named by
// $KELVO_STALL_FILE), as a real library hangs on a box that stops answering:
// the service's watchdog must then stop. One box, an empty alias record,
// pins that read 0.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "abi/simpleio_abi.h"

namespace {

// Returns once the stall file is gone (at once when none is named).
void WaitWhileStalled() {
  const char* file = std::getenv("KELVO_STALL_FILE");
  if (file == nullptr) return;
  struct stat status {};
  while (::stat(file, &status) == 0) ::usleep(20000);
}

}  // namespace

extern "C" {
SIMPLEIO_EXPORT std::int32_t SIMPLEIO_CALL InitMCP2200(std::int32_t, std::int32_t) {
  WaitWhileStalled();
  return 0;
}
SIMPLEIO_EXPORT std::int32_t SIMPLEIO_CALL IsConnected() {
  WaitWhileStalled();
  return 1;
}
SIMPLEIO_EXPORT std::int32_t SIMPLEIO_CALL GetNoOfDevices() {
  WaitWhileStalled();
  return 1;
}
SIMPLEIO_EXPORT std::int32_t SIMPLEIO_CALL SelectDevice(std::int32_t) {
  WaitWhileStalled();
  return 0;
}
SIMPLEIO_EXPORT std::int32_t SIMPLEIO_CALL GetSelectedDevice() {
  WaitWhileStalled();
  return 0;
}
SIMPLEIO_EXPORT std::int32_t SIMPLEIO_CALL ReadEEPROM(std::int32_t) {
  WaitWhileStalled();
  return 0;
}
SIMPLEIO_EXPORT std::int32_t SIMPLEIO_CALL WriteEEPROM(std::int32_t, std::int32_t) {
  WaitWhileStalled();
  return 0;
}
SIMPLEIO_EXPORT std::int32_t SIMPLEIO_CALL SetPin(std::int32_t) {
  WaitWhileStalled();
  return 0;
}
SIMPLEIO_EXPORT std::int32_t SIMPLEIO_CALL ClearPin(std::int32_t) {
  WaitWhileStalled();
  return 0;
}
SIMPLEIO_EXPORT std::int32_t SIMPLEIO_CALL ReadPinValue(std::int32_t) {
  WaitWhileStalled();
  return 0;
}
SIMPLEIO_EXPORT std::uint8_t SIMPLEIO_CALL ConfigureMCP2200(std::uint8_t, std::int32_t, std::int32_t,
                                                            std::int32_t, bool, bool, bool, bool) {
  WaitWhileStalled();
  return 0;
}
}

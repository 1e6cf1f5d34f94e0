// An access library that exports only part of the interface, to prove that
// the program refuses a SimpleIO-UM.dll that lacks a function.
#include <cstdint>

#include "abi/simpleio_abi.h"

extern "C" SIMPLEIO_EXPORT std::int32_t SIMPLEIO_CALL InitMCP2200(std::int32_t, std::int32_t) {
  return 0;
}
extern "C" SIMPLEIO_EXPORT std::int32_t SIMPLEIO_CALL IsConnected() { return 1; }

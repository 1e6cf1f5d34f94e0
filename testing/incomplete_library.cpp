// An access library that lacks one function (ConfigureMCP2200, the last of
// the interface), built as libSimpleIO-UM.so and as SimpleIO-UM.dll: the
// program must refuse it and name the function instead of calling into
// nothing.
#include "abi/simpleio_abi.h"

extern "C" {
SIMPLEIO_EXPORT std::int32_t SIMPLEIO_CALL InitMCP2200(std::int32_t, std::int32_t) { return 0; }
SIMPLEIO_EXPORT std::int32_t SIMPLEIO_CALL IsConnected() { return 1; }
SIMPLEIO_EXPORT std::int32_t SIMPLEIO_CALL GetNoOfDevices() { return 1; }
SIMPLEIO_EXPORT std::int32_t SIMPLEIO_CALL SelectDevice(std::int32_t) { return 0; }
SIMPLEIO_EXPORT std::int32_t SIMPLEIO_CALL GetSelectedDevice() { return 0; }
SIMPLEIO_EXPORT std::int32_t SIMPLEIO_CALL ReadEEPROM(std::int32_t) { return 0; }
SIMPLEIO_EXPORT std::int32_t SIMPLEIO_CALL WriteEEPROM(std::int32_t, std::int32_t) { return 0; }
SIMPLEIO_EXPORT std::int32_t SIMPLEIO_CALL SetPin(std::int32_t) { return 0; }
SIMPLEIO_EXPORT std::int32_t SIMPLEIO_CALL ClearPin(std::int32_t) { return 0; }
SIMPLEIO_EXPORT std::int32_t SIMPLEIO_CALL ReadPinValue(std::int32_t) { return 0; }
}

// The identity extension of our SimpleIO-UM: the selected box's USB serial
// number, or its path where the serial is missing or shared.
#include "abi/device_id_buffer.h"
#include "abi/simpleio_abi.h"
#include "simpleio/hid/library_instance.h"

SIMPLEIO_DEVICE_IDENTITY_FUNCTIONS(SIMPLEIO_DECLARE_EXPORT)

std::int32_t SIMPLEIO_CALL GetSelectedDeviceId(char* buffer, std::int32_t size) {
  return kelvo::abi::CopyDeviceId(kelvo::hid::TheLibrary().SelectedDeviceId(), buffer, size);
}

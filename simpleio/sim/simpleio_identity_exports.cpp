// The identity extension of the simulated library: the selected box's
// serial, as the bus tool gave it.
#include "abi/simpleio_abi.h"
#include "simpleio/sim/simulator_instance.h"

SIMPLEIO_DEVICE_IDENTITY_FUNCTIONS(SIMPLEIO_DECLARE_EXPORT)

std::int32_t SIMPLEIO_CALL GetSelectedDeviceId(char* buffer, std::int32_t size) {
  return kelvo::sim::RunOnSimulator([&](kelvo::sim::Simulator& simulator) {
    return simulator.library.GetSelectedDeviceId(buffer, size);
  });
}

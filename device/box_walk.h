#pragma once
// The walk over the boxes the library found, in the calls every mode makes:
// the enumeration, then per index the selection and the connection query,
// then what the mode does with the box, and device 0 selected again at the
// end. The order of these calls is what the journals of the simulated boxes
// show and what the tests of each mode pin call by call.
#include <cstdint>
#include <functional>

#include "base/clock.h"
#include "device/simple_io.h"
#include "device/switching.h"

namespace kelvo {

// InitMCP2200 with the boxes' vendor and product ID, IsConnected,
// GetNoOfDevices: the number of boxes, 0 or less for none (the service
// takes a negative count for a library that could not look).
std::int32_t EnumerateBoxes(SimpleIo& io);

enum class WalkStep { kNext, kStop };
// One box of the walk, after its SelectDevice and IsConnected; `selected`
// when SelectDevice returned 0.
using BoxVisit = std::function<WalkStep(DeviceIndex index, bool selected)>;

// For each index below `count`: SelectDevice(index), IsConnected, `visit`.
// Afterwards SelectDevice(0) when there was a box. A visit that returns
// kStop ends the walk there, without the selection of device 0: the caller
// walks anew. Returns false when the walk was stopped.
bool VisitBoxes(SimpleIo& io, std::int32_t count, const BoxVisit& visit);

// Enumerates and switches every box that can be selected, in index order:
// per box a second IsConnected, the switch, and IsConnected again, also for
// a box passed over. Switching on waits kSwitchOnStaggerMs on `clock` after
// each box it switched.
void SwitchEveryBox(SimpleIo& io, SwitchDirection direction, Clock& clock);

}  // namespace kelvo

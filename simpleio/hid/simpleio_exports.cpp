// The exported functions of our SimpleIO-UM, by plain name, as the program
// binds them. The library's one selected device is process-wide state, as
// in the vendor's library, so the instance lives as long as the library.
#include "abi/simpleio_abi.h"
#include "simpleio/hid/library_instance.h"
#include "simpleio/hid/monotonic_clock.h"
#include "simpleio/hid/system_hid_bus.h"

SIMPLEIO_FUNCTIONS(SIMPLEIO_DECLARE_EXPORT)

namespace kelvo::hid {

HidSimpleIo& TheLibrary() {
  static MonotonicClock settleClock;
  static HidSimpleIo library{SystemHidBus(), &settleClock};
  return library;
}

}  // namespace kelvo::hid

#define SIMPLEIO_DEFINE_EXPORT(Result, Name, Params, Args) \
  extern "C" Result SIMPLEIO_CALL Name Params { return kelvo::hid::TheLibrary().Name Args; }
SIMPLEIO_FUNCTIONS(SIMPLEIO_DEFINE_EXPORT)
#undef SIMPLEIO_DEFINE_EXPORT

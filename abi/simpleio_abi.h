#pragma once
// The C interface of a SimpleIO-UM library, exported by plain function name.
// This is the one place that knows the calling convention: __stdcall in
// 32-bit Windows builds, the platform's default everywhere else.
#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
#define SIMPLEIO_CALL __stdcall
#else
#define SIMPLEIO_CALL
#endif

#if defined(_WIN32)
#define SIMPLEIO_EXPORT __declspec(dllexport)
#else
#define SIMPLEIO_EXPORT __attribute__((visibility("default")))
#endif

// X-macro list of every function, with its C result type and parameters.
// Used to declare exports in our own libraries and to bind them by name.
#define SIMPLEIO_FUNCTIONS(X)                                                           \
  X(std::int32_t, InitMCP2200, (std::int32_t vendorId, std::int32_t productId), (vendorId, productId)) \
  X(std::int32_t, IsConnected, (), ())                                                  \
  X(std::int32_t, GetNoOfDevices, (), ())                                               \
  X(std::int32_t, SelectDevice, (std::int32_t index), (index))                          \
  X(std::int32_t, GetSelectedDevice, (), ())                                            \
  X(std::int32_t, ReadEEPROM, (std::int32_t address), (address))                        \
  X(std::int32_t, WriteEEPROM, (std::int32_t address, std::int32_t value), (address, value)) \
  X(std::int32_t, SetPin, (std::int32_t pin), (pin))                                    \
  X(std::int32_t, ClearPin, (std::int32_t pin), (pin))                                  \
  X(std::int32_t, ReadPinValue, (std::int32_t pin), (pin))                              \
  X(std::uint8_t, ConfigureMCP2200,                                                     \
    (std::uint8_t ioMap, std::int32_t baudRate, std::int32_t rxLedMode,                 \
     std::int32_t txLedMode, bool flow, bool uload, bool sspnd, bool invert),           \
    (ioMap, baudRate, rxLedMode, txLedMode, flow, uload, sspnd, invert))

// The optional hot-plug extension, exported beside the eleven functions by
// our libraries on Linux; a program binds it only if both are present, and a
// library without it (the vendor's) is used without hot-plug.
//   GetDeviceChangeHandle: a file descriptor the program polls for reading
//     (poll, select, an event loop's notifier). It becomes readable when a
//     box may have arrived or been removed. -1 when the library cannot watch.
//     The library owns it; the program never reads or closes it.
//   TakeDeviceChange: what changed since the last call, and clears it (so the
//     descriptor is no longer readable): SIMPLEIO_DEVICE_ARRIVED,
//     SIMPLEIO_DEVICE_REMOVED, or SIMPLEIO_NO_DEVICE_CHANGE when the wake-up
//     changed nothing in the set of boxes. Never blocks.
#define SIMPLEIO_DEVICE_CHANGE_FUNCTIONS(X)   \
  X(std::int32_t, GetDeviceChangeHandle, (), ()) \
  X(std::int32_t, TakeDeviceChange, (), ())

#define SIMPLEIO_NO_DEVICE_CHANGE 0
#define SIMPLEIO_DEVICE_ARRIVED 1
#define SIMPLEIO_DEVICE_REMOVED 2

// The optional identity extension, exported by our libraries: a name for the
// selected box that survives replugging and a new numbering (a real box's
// USB serial number where it is unique, else its port path; a simulated
// box's serial from the bus tool). A library without it (the vendor's) has
// no such name, and the program names boxes by their alias alone.
//   GetSelectedDeviceId: writes the selected box's identity as UTF-8 and a
//     terminating NUL into buffer[0..size-1], never beyond it. Returns the
//     identity's length in bytes without the NUL; SIMPLEIO_NO_DEVICE_ID when
//     no box is selected, the selected box is gone or has no identity;
//     SIMPLEIO_DEVICE_ID_TOO_LONG when the identity and its NUL need more than
//     size bytes. On a negative result buffer[0] is NUL (when size > 0).
//     buffer may be null only when size is 0. An identity is at most
//     SIMPLEIO_DEVICE_ID_MAX bytes, so a buffer of SIMPLEIO_DEVICE_ID_MAX + 1
//     always holds it. Sends nothing to the box.
#define SIMPLEIO_DEVICE_IDENTITY_FUNCTIONS(X) \
  X(std::int32_t, GetSelectedDeviceId, (char* buffer, std::int32_t size), (buffer, size))

#define SIMPLEIO_NO_DEVICE_ID (-1)
#define SIMPLEIO_DEVICE_ID_TOO_LONG (-2)
#define SIMPLEIO_DEVICE_ID_MAX 255

// The optional reply-time extension, exported by our libraries for real
// boxes: how long each request waits for its reply, from the call on, for
// every box, until it is set again. A program asks a box that stopped
// answering with a short wait, so that the box does not hold up its other
// boxes. A library without it (the vendor's, the simulated one) keeps its
// own wait.
//   SetReplyTimeout: milliseconds 1..SIMPLEIO_REPLY_TIMEOUT_DEFAULT_MS, the
//     library's own wait being the most; 0 when set, SIMPLEIO_REPLY_TIMEOUT_REFUSED
//     (and the wait unchanged) for any other value. Sends nothing to a box.
#define SIMPLEIO_REPLY_TIMEOUT_FUNCTIONS(X) \
  X(std::int32_t, SetReplyTimeout, (std::int32_t milliseconds), (milliseconds))
#define SIMPLEIO_REPLY_TIMEOUT_DEFAULT_MS 1000
#define SIMPLEIO_REPLY_TIMEOUT_REFUSED (-9)

namespace kelvo::abi {
#define SIMPLEIO_DECLARE_POINTER(Result, Name, Params, Args) \
  using Name##Fn = Result(SIMPLEIO_CALL*) Params;
SIMPLEIO_FUNCTIONS(SIMPLEIO_DECLARE_POINTER)
SIMPLEIO_DEVICE_CHANGE_FUNCTIONS(SIMPLEIO_DECLARE_POINTER)
SIMPLEIO_DEVICE_IDENTITY_FUNCTIONS(SIMPLEIO_DECLARE_POINTER)
SIMPLEIO_REPLY_TIMEOUT_FUNCTIONS(SIMPLEIO_DECLARE_POINTER)
#undef SIMPLEIO_DECLARE_POINTER
}  // namespace kelvo::abi

// Declares the exports of a library that implements the interface.
#define SIMPLEIO_DECLARE_EXPORT(Result, Name, Params, Args) \
  extern "C" SIMPLEIO_EXPORT Result SIMPLEIO_CALL Name Params;

#pragma once
// The identity extension's buffer contract, kept in one place for both of
// our libraries, so that neither can write beyond the caller's buffer or
// leave it without its NUL.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "abi/simpleio_abi.h"

namespace kelvo::abi {

// Writes `id` into the caller's buffer by GetSelectedDeviceId's contract.
// Returns what GetSelectedDeviceId returns for it: its length, or
// SIMPLEIO_NO_DEVICE_ID for an empty `id` or one above SIMPLEIO_DEVICE_ID_MAX
// bytes, or SIMPLEIO_DEVICE_ID_TOO_LONG when `size` cannot hold it.
inline std::int32_t CopyDeviceId(std::string_view id, char* buffer, std::int32_t size) {
  if (buffer != nullptr && size > 0) buffer[0] = '\0';
  if (id.empty() || id.size() > SIMPLEIO_DEVICE_ID_MAX) return SIMPLEIO_NO_DEVICE_ID;
  const auto length = static_cast<std::int32_t>(id.size());
  if (buffer == nullptr || size <= length) return SIMPLEIO_DEVICE_ID_TOO_LONG;
  std::memcpy(buffer, id.data(), id.size());
  buffer[length] = '\0';
  return length;
}

}  // namespace kelvo::abi

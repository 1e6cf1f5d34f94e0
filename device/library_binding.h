#pragma once
// Binds the access library's exported functions, by plain name, to the
// SimpleIo interface. Opening the library file is the system's job (os/*),
// and where to open it from is the program's (app/*); finding every function
// and reporting the first missing one is shared here.
#include <memory>
#include <string>
#include <variant>

#include "base/shared_library.h"
#include "device/device_change_source.h"
#include "device/device_identity_source.h"
#include "device/reply_timeout_control.h"
#include "device/simple_io.h"

namespace kelvo {

// Why the access library could not be used: which file, which function
// (empty when the file itself could not be opened), and the system's reason.
struct LibraryLoadFailure {
  std::u16string file;
  std::string function;
  std::string reason;
};

using LibraryLoadResult = std::variant<std::unique_ptr<SimpleIo>, LibraryLoadFailure>;

// A SimpleIo that calls `library`'s functions, or the failure naming the
// first function that `library` does not export. `file` is only reported.
// The library's optional hot-plug extension is bound too when it exports
// both of its functions, and its identity extension when it exports it.
LibraryLoadResult BindSimpleIo(std::unique_ptr<SharedLibrary> library, std::u16string file);

// The device changes announced by the library behind `io`, when `io` is a
// library bound by BindSimpleIo that offers them; nullptr otherwise.
DeviceChangeSource* DeviceChangesOf(SimpleIo& io);

// The stable identity of the selected box told by the library behind `io`,
// when `io` is a library bound by BindSimpleIo that exports it; nullptr
// otherwise (the vendor's library: the alias is a box's only name).
DeviceIdentitySource* DeviceIdentityOf(SimpleIo& io);

// The library's reply-time extension, when `io` is a library bound by
// BindSimpleIo that exports it; nullptr otherwise (the library keeps its
// own wait).
ReplyTimeoutControl* ReplyTimeoutOf(SimpleIo& io);

}  // namespace kelvo

#pragma once
// An opened shared library, as the system's loader hands it out. Opening one
// is a system service (os/*); binding its functions is the caller's business.
namespace kelvo {

class SharedLibrary {
 public:
  virtual ~SharedLibrary() = default;
  // The address of the exported function `name`, or nullptr if it has none.
  // Closing the library (destruction) unloads it.
  virtual void* FindFunction(const char* name) = 0;
};

}  // namespace kelvo

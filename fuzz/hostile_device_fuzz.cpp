// Our SimpleIO-UM over boxes whose every answer the fuzz input scripts:
// which calls the library makes, and how each box misbehaves on them.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "fuzz/fuzz_support.h"
#include "testing/hostile_session.h"

namespace {

// The input's bytes in order, zeros once they have run out.
class InputScript final : public kelvo::hid::HostileScript {
 public:
  InputScript(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t Next() override { return position_ < size_ ? data_[position_++] : 0; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  InputScript script(data, size);
  // Roughly one call per eight bytes of script, at least one.
  const int calls = static_cast<int>(size / 8) + 1;
  const kelvo::hid::HostileSessionReport report = kelvo::hid::RunHostileSession(script, calls);
  for (const std::string& rule : report.violations) std::fprintf(stderr, "%s\n", rule.c_str());
  kelvo::fuzz::Require(report.violations.empty(), "the library keeps to its rules under a hostile device");
  return 0;
}

#pragma once
// Counts one level of a nesting (an open message form) for as long as a
// scope lasts, also when the scope is left by an exception.
namespace kelvo::toolkit {

class DepthScope {
 public:
  explicit DepthScope(int& depth) : depth_(depth) { ++depth_; }
  ~DepthScope() { --depth_; }
  DepthScope(const DepthScope&) = delete;
  DepthScope& operator=(const DepthScope&) = delete;

 private:
  int& depth_;
};

}  // namespace kelvo::toolkit

#pragma once
// Everything a form owns and an event can come from: controls, menu items,
// timers and the form itself. Ids are unique per application, never 0.
#include <cstdint>
#include <functional>
#include <string>

namespace kelvo::toolkit {

using ComponentId = std::int32_t;
inline constexpr ComponentId kNoComponent = 0;

// The state of the modifier keys as the input event reported it: Shift
// is the one that changes what a handler does.
struct ShiftState {
  bool shift = false;
  bool operator==(const ShiftState&) const = default;
};

class Component;
using NotifyEvent = std::function<void(Component& sender)>;
// `key` may be changed by the handler; 0 swallows it.
using KeyPressEvent = std::function<void(Component& sender, char16_t& key)>;
using DoubleClickEvent = std::function<void(Component& sender, ShiftState shift)>;

class Component {
 public:
  Component(ComponentId id, std::string name) : id_(id), name_(std::move(name)) {}
  virtual ~Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  ComponentId Id() const { return id_; }
  const std::string& Name() const { return name_; }

 private:
  ComponentId id_;
  std::string name_;
};

}  // namespace kelvo::toolkit

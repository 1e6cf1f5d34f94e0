#pragma once
// What the user and the system do to a window, as a backend reports it to the
// model. Controls are named by their id; the model decides what each event
// means (whether a click fires, what a typed character does).
#include <cstdint>
#include <string>
#include <variant>

#include "toolkit/component.h"

namespace kelvo::toolkit {

// A press and release of the primary button on a control (push buttons).
struct ClickInput {
  ComponentId control = kNoComponent;
};
struct MenuClickInput {
  ComponentId item = kNoComponent;
};
// The pointer picked `row` of a list box.
struct RowPickInput {
  ComponentId list = kNoComponent;
  int row = -1;
};
// Arrow keys in a list box: -1 up, +1 down.
struct RowStepInput {
  ComponentId list = kNoComponent;
  int delta = 0;
};
// A character typed while the push button `control` has the keyboard focus:
// Enter (13) and Space click it. A backend whose native button clicks
// itself on Space reports that as a ClickInput and only Enter as a
// character. Characters typed into edit fields and memos take the way of
// EventLoopHost::KeyPressInField instead.
struct CharInput {
  ComponentId control = kNoComponent;
  char16_t character = 0;
};
// The user changed the text of the edit field or memo `control` natively;
// `text` is its whole new text (a memo's lines each ended by CR LF, CR or
// LF, but the last).
struct TextEditedInput {
  ComponentId control = kNoComponent;
  std::u16string text;
};
// The user moved the focus into a control, by mouse or by keyboard.
struct FocusInput {
  ComponentId control = kNoComponent;
  bool byMouse = false;
};
struct TabInput {
  bool backwards = false;
};
// The control now under the pointer; kNoComponent when none of the form's
// controls is (the bare form, the menu bar, outside the window).
struct PointerInput {
  ComponentId control = kNoComponent;
};
struct DoubleClickInput {
  ComponentId control = kNoComponent;
  ShiftState shift;
};
// What a device-change notice from the system says, in the toolkit's own
// terms; each backend maps its platform's notices onto these.
enum class DeviceChangeKind { kArrived, kRemoved, kOther };

// The system's device-change notification; the backend has already run the
// system's default handling.
struct DeviceChangeInput {
  DeviceChangeKind kind = DeviceChangeKind::kOther;
};
struct ResizeInput {
  int clientWidth = 0;
  int clientHeight = 0;
};
// The frame's close command.
struct CloseInput {};

using InputEvent =
    std::variant<ClickInput, MenuClickInput, RowPickInput, RowStepInput, CharInput,
                 TextEditedInput, FocusInput, TabInput, PointerInput, DoubleClickInput,
                 DeviceChangeInput, ResizeInput, CloseInput>;

}  // namespace kelvo::toolkit

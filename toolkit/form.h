#pragma once
// A top-level window built from its design: owns its controls, menu items
// and timers, keeps the keyboard focus and the control under the pointer,
// and turns input events into the events its handlers are bound to.
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/component.h"
#include "toolkit/control.h"
#include "toolkit/control_host.h"
#include "toolkit/font.h"
#include "toolkit/form_host.h"
#include "toolkit/form_design.h"
#include "toolkit/input_event.h"
#include "toolkit/menu_item.h"
#include "toolkit/timer.h"

namespace kelvo::toolkit {

class Form : public Component, public ControlHost {
 public:
  // Creates every control, menu item and timer of `design` and announces
  // them to the backend. The window shows only with Show().
  Form(FormHost& host, const FormDesign& design);
  ~Form() override;

  const std::u16string& Caption() const { return caption_; }
  Size ClientSize() const { return clientSize_; }
  // Controls aligned to the bottom follow the new bottom edge and width;
  // every other control keeps its place.
  void SetClientSize(Size size);
  bool Resizable() const override { return resizable_; }
  bool SystemChoosesPosition() const { return systemChoosesPosition_; }
  SystemColour Background() const { return background_; }
  const Font& FormFont() const { return font_; }

  // The control named `name` as kind T; throws std::out_of_range when there
  // is none of that name and kind.
  template <class T>
  T& Get(std::string_view name) const {
    if (auto* typed = dynamic_cast<T*>(FindControl(name))) return *typed;
    throw std::out_of_range("no control " + std::string(name) + " of that kind");
  }
  // nullptr when there is none.
  Control* FindControl(std::string_view name) const;
  Control* FindControl(ComponentId id) const;
  // Throws std::out_of_range when there is none.
  MenuItem& GetMenuItem(std::string_view name) const;
  Timer& GetTimer(std::string_view name) const;
  MenuItem* FindMenuItem(ComponentId id) const;

  // In creation order (parents before children).
  const std::vector<std::unique_ptr<Control>>& Controls() const { return controls_; }
  // In menu-bar order.
  const std::vector<std::unique_ptr<MenuItem>>& MenuItems() const { return menuItems_; }
  const std::vector<std::unique_ptr<Timer>>& Timers() const { return timers_; }

  // nullptr when no control has the focus.
  Control* Focused() const { return focused_; }
  // Moves the focus to `control`; false (and no move) when it is not showing
  // or takes no focus. An edit entered this way selects its whole text.
  bool SetFocus(Control& control);
  // The controls Tab visits, in order: siblings by tab order, each
  // container's controls where the container stands; showing ones only.
  std::vector<Control*> FocusOrder() const;

  // The innermost showing control at `p` (form client coordinates); nullptr
  // for the bare form. The one hit test: every backend asks it with the
  // pointer's place, rather than the platform's, which would look through
  // group boxes and labels.
  Control* ControlAt(Point p) const;
  Control* ControlUnderPointer() const { return underPointer_; }

  // Runs the creation event. A derived form calls it at the end of its
  // constructor, when its handlers are bound.
  void Created();
  // Shows the window; the focus goes to the first control of the focus
  // order if no control has it yet.
  void Show();
  bool IsShown() const { return shown_; }
  // Runs the closing event, stops every timer, hides the hint and removes
  // the window. Later input is ignored.
  void Close();
  bool Closed() const { return closed_; }

  // One input event from the backend (via the application).
  void Handle(const InputEvent& event);
  // A character typed into the focused edit field or memo `field`: its
  // key-press event runs; returns the character the native field is to
  // take (0: none). Any other control passes it on unchanged.
  char16_t KeyPressInField(ComponentId field, char16_t character);

  NotifyEvent onCreate;
  NotifyEvent onClose;
  std::function<void(DeviceChangeKind kind)> onDeviceChange;

 private:
  Backend& HostBackend() const override;
  void ControlVisibilityChanged(Control& control) override;

  void Build(const FormDesign& design);
  Font FontFor(FontChoice choice) const;
  void AppendFocusOrder(const std::vector<Control*>& siblings, std::vector<Control*>& out) const;
  std::vector<Control*> TopLevelControls() const;
  bool MoveFocus(Control* control, bool byMouse);
  void FocusNext(bool backwards);
  void PointerOver(Control* control);

  void OnInput(const ClickInput& input);
  void OnInput(const MenuClickInput& input);
  void OnInput(const RowPickInput& input);
  void OnInput(const RowStepInput& input);
  void OnInput(const CharInput& input);
  void OnInput(const TextEditedInput& input);
  void OnInput(const FocusInput& input);
  void OnInput(const TabInput& input);
  void OnInput(const PointerInput& input);
  void OnInput(const DoubleClickInput& input);
  void OnInput(const DeviceChangeInput& input);
  void OnInput(const ResizeInput& input);
  void OnInput(const CloseInput& input);

  FormHost& host_;
  std::u16string caption_;
  Size clientSize_;
  bool resizable_;
  bool systemChoosesPosition_;
  SystemColour background_;
  Font font_;
  std::vector<std::unique_ptr<Control>> controls_;
  std::vector<std::unique_ptr<MenuItem>> menuItems_;
  std::vector<std::unique_ptr<Timer>> timers_;
  Control* focused_ = nullptr;
  Control* underPointer_ = nullptr;
  bool shown_ = false;
  bool closed_ = false;
};

}  // namespace kelvo::toolkit

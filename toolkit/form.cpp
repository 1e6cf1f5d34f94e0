/*
 * Builds a form's menu items, timers and controls from its design and routes each input event to
 * the component it names, tracking the focus and the control under the pointer. Handle dispatches
 * on the InputEvent variant to one OnInput overload per kind. After the form has closed, Handle
 * drops every event and KeyPressInField returns each character unchanged. Focus changes go through
 * MoveFocus, which accepts only tab stops that are showing.
 */
#include "toolkit/form.h"

#include <algorithm>
#include <variant>

#include "toolkit/controls.h"
#include "toolkit/list_box.h"
#include "toolkit/text_controls.h"

namespace kelvo::toolkit {
namespace {

std::unique_ptr<Control> MakeControl(Form& form, ComponentId id, const ControlDesign& design,
                                     Control* parent, Font font) {
  switch (design.kind) {
    case ControlKind::kGroupBox:
      return std::make_unique<GroupBox>(form, id, design, parent, std::move(font));
    case ControlKind::kListBox:
      return std::make_unique<ListBox>(form, id, design, parent, std::move(font));
    case ControlKind::kButton:
      return std::make_unique<Button>(form, id, design, parent, std::move(font));
    case ControlKind::kEdit:
      return std::make_unique<Edit>(form, id, design, parent, std::move(font));
    case ControlKind::kMemo:
      return std::make_unique<Memo>(form, id, design, parent, std::move(font));
    case ControlKind::kLabel:
      return std::make_unique<Label>(form, id, design, parent, std::move(font));
    case ControlKind::kStatusBar:
      return std::make_unique<StatusBar>(form, id, design, parent, std::move(font));
  }
  // Reached only for a kind value outside the enum.
  throw std::invalid_argument("unknown control kind");
}

bool ByTabOrder(const Control* a, const Control* b) { return a->TabOrder() < b->TabOrder(); }

}  // namespace

// The form takes its id before its parts do, and it registers with the host before Build creates
// or announces any of them.
Form::Form(FormHost& host, const FormDesign& design)
    : Component(host.NewId(), std::string(design.name)),
      host_(host),
      caption_(design.caption),
      clientSize_(design.clientSize),
      resizable_(design.resizable),
      systemChoosesPosition_(design.systemChoosesPosition),
      background_(design.background),
      font_{std::u16string(design.fontFace), design.fontHeightPx, false, false} {
  host_.Register(*this);
  Build(design);
}

Form::~Form() { host_.Unregister(*this); }

void Form::Build(const FormDesign& design) {
  // Menu items and timers exist before FormCreated, because the backend receives the form together
  // with its menu items.
  for (const MenuItemDesign& item : design.menu) {
    menuItems_.push_back(std::make_unique<MenuItem>(*this, host_.NewId(), item));
  }
  for (const TimerDesign& timer : design.timers) {
    timers_.push_back(std::make_unique<Timer>(host_.NewId(), timer, host_.GetClock()));
  }
  host_.GetBackend().FormCreated(*this);
  for (const ControlDesign& row : design.controls) {
    Control* parent = nullptr;
    // A parent is looked up by name among the controls built so far, so the design must list each
    // parent before its children; otherwise this throws invalid_argument.
    if (!row.parent.empty()) {
      parent = FindControl(row.parent);
      if (parent == nullptr) {
        throw std::invalid_argument("parent " + std::string(row.parent) + " not designed before " +
                                    std::string(row.name));
      }
    }
    controls_.push_back(MakeControl(*this, host_.NewId(), row, parent, FontFor(row.font)));
    Control& control = *controls_.back();
    // The child link and ControlCreated come before MarkAnnounced, so changes the constructor made
    // stay part of the initial state the backend reads.
    if (parent != nullptr) parent->AddChild(&control);
    host_.GetBackend().ControlCreated(control);
    control.MarkAnnounced();
  }
}

// kSystemFont leaves face and height empty for the backend to choose; the final return covers a
// value outside the enum.
Font Form::FontFor(FontChoice choice) const {
  switch (choice) {
    case FontChoice::kFormFont:
      return font_;
    case FontChoice::kFormFontBold: {
      Font bold = font_;
      bold.bold = true;
      return bold;
    }
    case FontChoice::kSystemFont:
      return Font{u"", 0, false, true};
  }
  return font_;
}

// Only top-level controls aligned to the bottom follow the new size: each keeps its height and
// spans the full width along the bottom edge. For example, a status bar 20 high in a 400x300
// client gets {0, 280, 400, 20}.
void Form::SetClientSize(Size size) {
  clientSize_ = size;
  for (const auto& control : controls_) {
    if (control->Parent() != nullptr || control->GetAlign() != Align::kBottom) continue;
    const int height = control->Bounds().height;
    control->SetBounds({0, size.height - height, size.width, height});
  }
}

Control* Form::FindControl(std::string_view name) const {
  for (const auto& control : controls_) {
    if (control->Name() == name) return control.get();
  }
  return nullptr;
}

Control* Form::FindControl(ComponentId id) const {
  for (const auto& control : controls_) {
    if (control->Id() == id) return control.get();
  }
  return nullptr;
}

MenuItem& Form::GetMenuItem(std::string_view name) const {
  for (const auto& item : menuItems_) {
    if (item->Name() == name) return *item;
  }
  throw std::out_of_range("no menu item " + std::string(name));
}

Timer& Form::GetTimer(std::string_view name) const {
  for (const auto& timer : timers_) {
    if (timer->Name() == name) return *timer;
  }
  throw std::out_of_range("no timer " + std::string(name));
}

MenuItem* Form::FindMenuItem(ComponentId id) const {
  for (const auto& item : menuItems_) {
    if (item->Id() == id) return item.get();
  }
  return nullptr;
}

bool Form::SetFocus(Control& control) { return MoveFocus(&control, false); }

// Returns false without moving when the control is not a showing tab stop; nullptr clears the
// focus. Moving to the control that already has the focus returns true and announces nothing.
// Focus that reaches an edit by keyboard or from code selects its whole text, while focus that
// reaches it by mouse does not.
bool Form::MoveFocus(Control* control, bool byMouse) {
  if (control != nullptr && (!control->TabStop() || !control->Showing())) return false;
  if (control == focused_) return true;
  focused_ = control;
  host_.GetBackend().FocusChanged(*this, focused_);
  if (auto* edit = dynamic_cast<Edit*>(focused_); edit != nullptr && !byMouse) edit->SelectAll();
  return true;
}

std::vector<Control*> Form::TopLevelControls() const {
  std::vector<Control*> top;
  for (const auto& control : controls_) {
    if (control->Parent() == nullptr) top.push_back(control.get());
  }
  return top;
}

std::vector<Control*> Form::FocusOrder() const {
  std::vector<Control*> order;
  AppendFocusOrder(TopLevelControls(), order);
  return order;
}

// Works depth first: each showing control is followed by its own children, and a hidden control
// drops its whole subtree. Children of a control that is no tab stop still take part.
void Form::AppendFocusOrder(const std::vector<Control*>& siblings,
                            std::vector<Control*>& out) const {
  std::vector<Control*> sorted = siblings;
  // The stable sort keeps controls with equal tab orders in design order.
  std::stable_sort(sorted.begin(), sorted.end(), ByTabOrder);
  for (Control* control : sorted) {
    if (!control->Showing()) continue;
    if (control->TabStop()) out.push_back(control);
    AppendFocusOrder(control->Children(), out);
  }
}

// When the focused control is not in the order, Tab starts at the first stop and a backward move
// at the last. Otherwise the index wraps; with 3 stops, moving backward from 0 gives (0+3-1)%3 =
// 2.
void Form::FocusNext(bool backwards) {
  const std::vector<Control*> order = FocusOrder();
  if (order.empty()) return;
  auto it = std::find(order.begin(), order.end(), focused_);
  std::size_t next = 0;
  if (it == order.end()) {
    next = backwards ? order.size() - 1 : 0;
  } else {
    const auto at = static_cast<std::size_t>(it - order.begin());
    next = backwards ? (at + order.size() - 1) % order.size() : (at + 1) % order.size();
  }
  MoveFocus(order[next], false);
}

Control* Form::ControlAt(Point p) const {
  Control* found = nullptr;
  // Children come after their parents, so the last hit is the innermost.
  for (const auto& control : controls_) {
    if (!control->Showing()) continue;
    const Point at = control->PositionInForm();
    const Rect inForm{at.x, at.y, control->Bounds().width, control->Bounds().height};
    if (inForm.Contains(p)) found = control.get();
  }
  return found;
}

// underPointer_ is updated and the hint engine is told before any handler runs; the old control's
// leave handler then runs before the new control's enter handler.
void Form::PointerOver(Control* control) {
  if (control == underPointer_) return;
  Control* left = underPointer_;
  underPointer_ = control;
  host_.PointerMovedTo(control);
  if (left != nullptr && left->onMouseLeave) left->onMouseLeave(*left);
  if (control != nullptr && control->onMouseEnter) control->onMouseEnter(*control);
}

void Form::Created() {
  if (onCreate) onCreate(*this);
}

// Showing twice, or showing after Close, does nothing. The first stop in focus order gets the
// focus unless a control was focused before.
void Form::Show() {
  if (shown_ || closed_) return;
  shown_ = true;
  host_.GetBackend().FormShown(*this);
  if (focused_ == nullptr) {
    const std::vector<Control*> order = FocusOrder();
    if (!order.empty()) MoveFocus(order.front(), false);
  }
}

// closed_ is set first, so a Close called from within onClose returns at once. onClose still runs
// with the timers enabled; then every timer stops and the host resets its hints before the backend
// closes the window.
void Form::Close() {
  if (closed_) return;
  closed_ = true;
  if (onClose) onClose(*this);
  for (const auto& timer : timers_) timer->SetEnabled(false);
  host_.FormClosing();
  host_.GetBackend().FormClosed(*this);
}

Backend& Form::HostBackend() const { return host_.GetBackend(); }

void Form::ControlVisibilityChanged(Control& control) {
  (void)control;
  // Any visibility change drops the focus once the focused control no longer shows, including when
  // one of its ancestors was hidden. The focus then goes to no control rather than to the next
  // stop.
  if (focused_ != nullptr && !focused_->Showing()) MoveFocus(nullptr, false);
}

void Form::Handle(const InputEvent& event) {
  if (closed_) return;
  std::visit([this](const auto& input) { OnInput(input); }, event);
}

void Form::OnInput(const ClickInput& input) {
  Control* control = FindControl(input.control);
  if (control == nullptr || !control->Showing()) return;
  // A click on a tab stop focuses it as a mouse move before its onClick runs.
  if (control->TabStop()) MoveFocus(control, true);
  if (control->onClick) control->onClick(*control);
}

void Form::OnInput(const MenuClickInput& input) {
  MenuItem* item = FindMenuItem(input.item);
  if (item == nullptr || !item->Visible()) return;
  if (item->onClick) item->onClick(*item);
}

void Form::OnInput(const RowPickInput& input) {
  auto* list = dynamic_cast<ListBox*>(FindControl(input.list));
  if (list == nullptr || !list->Showing()) return;
  // A row pick focuses the list as a mouse move, which announces nothing when the list is already
  // focused, and then passes the row to the list.
  MoveFocus(list, true);
  list->UserPicksRow(input.row);
}

void Form::OnInput(const RowStepInput& input) {
  auto* list = dynamic_cast<ListBox*>(FindControl(input.list));
  // Row steps reach a list only while it has the focus.
  if (list == nullptr || list != focused_) return;
  list->UserStepsRows(input.delta);
}

void Form::OnInput(const CharInput& input) {
  Control* control = FindControl(input.control);
  if (control == nullptr || control != focused_) return;
  // Enter clicks a focused push button, as Space does; Enter in an edit
  // field stays that field's key press.
  if (dynamic_cast<Button*>(control) == nullptr) return;
  if ((input.character == kKeyEnter || input.character == u' ') && control->onClick) {
    control->onClick(*control);
  }
}

void Form::OnInput(const TextEditedInput& input) {
  Control* control = FindControl(input.control);
  // Controls of any other kind ignore the reported text.
  if (auto* edit = dynamic_cast<Edit*>(control)) edit->UserEdited(input.text);
  if (auto* memo = dynamic_cast<Memo*>(control)) memo->UserEdited(input.text);
}

char16_t Form::KeyPressInField(ComponentId field, char16_t character) {
  if (closed_) return character;
  Control* control = FindControl(field);
  // When the field is missing or not focused, the character goes back unchanged and the native
  // field takes it as typed. Otherwise the field's own key-press handling decides, and 0 means the
  // character is swallowed.
  if (control == nullptr || control != focused_) return character;
  if (auto* edit = dynamic_cast<Edit*>(control)) return edit->UserPressesKey(character);
  if (auto* memo = dynamic_cast<Memo*>(control)) return memo->UserPressesKey(character);
  return character;
}

void Form::OnInput(const FocusInput& input) {
  // A focus report is taken for any control that is found, but MoveFocus still refuses a control
  // that is no tab stop or is hidden.
  if (Control* control = FindControl(input.control)) MoveFocus(control, input.byMouse);
}

void Form::OnInput(const TabInput& input) { FocusNext(input.backwards); }

void Form::OnInput(const PointerInput& input) {
  Control* control = FindControl(input.control);
  // A pointer over a hidden or unknown control counts as a pointer over no control.
  PointerOver(control != nullptr && control->Showing() ? control : nullptr);
}

void Form::OnInput(const DoubleClickInput& input) {
  Control* control = FindControl(input.control);
  if (control == nullptr || !control->Showing()) return;
  if (control->onDoubleClick) control->onDoubleClick(*control, input.shift);
}

void Form::OnInput(const DeviceChangeInput& input) {
  if (onDeviceChange) onDeviceChange(input.kind);
}

void Form::OnInput(const ResizeInput& input) {
  // A form that cannot be resized ignores size reports.
  if (resizable_) SetClientSize({input.clientWidth, input.clientHeight});
}

void Form::OnInput(const CloseInput&) { Close(); }

}  // namespace kelvo::toolkit

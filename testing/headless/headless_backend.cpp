/*
 * Implements the toolkit backend for tests that run without a window system. As the model reports
 * forms, controls and menu items being created and changed, NativeWindow, NativeControl and
 * NativeMenuItem records mirror them, along with histories of text and memo lines. Test actions
 * look controls up by name, check that the window and the control are showing and no message form
 * is open, and then deliver input events to the EventLoopHost. After each delivery the host runs
 * its due work. A test clock decides when timers fall due. Queued answers and steps handle message
 * forms as they open.
 */
#include "testing/headless/headless_backend.h"

#include <algorithm>
#include <stdexcept>

#include "toolkit/control.h"
#include "toolkit/form.h"
#include "toolkit/list_box.h"
#include "toolkit/menu_item.h"
#include "toolkit/text_controls.h"

namespace kelvo::toolkit::headless {
namespace {

// Joined({"a","b"}) gives "a\r\nb", and an empty list gives an empty string.
constexpr std::u16string_view kLineBreak = u"\r\n";

std::u16string Joined(const std::vector<std::u16string>& lines) {
  std::u16string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += kLineBreak;
    text += lines[i];
  }
  return text;
}

// Edit fields also reset their editing state to the model's text, so later typing starts from what
// the model holds.
void CopyText(const Control& control, NativeControl& native) {
  native.text = control.Text();
  native.textHistory.push_back(control.Text());
  if (native.kind == ControlKind::kEdit) native.editing.Reset(control.Text());
}

// Only the announced aspect is copied. The selection carries the multiSelect flag as well.
void CopyList(const ListBox& list, NativeControl& native, Aspect aspect) {
  if (aspect == Aspect::kRows) native.rows = list.Rows();
  if (aspect == Aspect::kCurrentRow) native.currentRow = list.CurrentRow();
  if (aspect == Aspect::kSelection) {
    native.selectedRows = list.SelectedRows();
    native.multiSelect = list.MultiSelect();
  }
}

// Each copy is stamped with the clock time. The editing buffer gets the lines joined by CRLF.
void CopyLines(const Memo& memo, NativeControl& native, std::uint64_t nowMs) {
  native.lines = memo.Lines();
  native.linesHistory.push_back({nowMs, memo.Lines()});
  native.editing.Reset(Joined(memo.Lines()));
}

// An aspect that belongs to another kind of control is ignored, for example kRows on a control
// that is not a ListBox. kEditSelection copies nothing from the model and selects all of the
// editing text.
void CopyAspect(const Control& control, NativeControl& native, Aspect aspect,
                std::uint64_t nowMs) {
  switch (aspect) {
    case Aspect::kText:
      CopyText(control, native);
      return;
    case Aspect::kBounds:
      native.bounds = control.Bounds();
      return;
    case Aspect::kVisible:
      native.visible = control.Visible();
      return;
    case Aspect::kHint:
      native.hint = control.Hint();
      return;
    case Aspect::kRows:
    case Aspect::kCurrentRow:
    case Aspect::kSelection:
      if (const auto* list = dynamic_cast<const ListBox*>(&control)) {
        CopyList(*list, native, aspect);
      }
      return;
    case Aspect::kLines:
      if (const auto* memo = dynamic_cast<const Memo*>(&control)) CopyLines(*memo, native, nowMs);
      return;
    case Aspect::kPanels:
      if (const auto* bar = dynamic_cast<const StatusBar*>(&control)) native.panels = bar->Panels();
      return;
    case Aspect::kEditSelection:
      native.editing.SelectAll();
      return;
  }
}

// The casts are independent of one another, so a control that matches more than one class gets
// every matching set of settings.
void CopyKindSettings(const Control& control, NativeControl& native, std::uint64_t nowMs) {
  if (const auto* list = dynamic_cast<const ListBox*>(&control)) {
    native.rowHeight = list->RowHeight();
    for (Aspect a : {Aspect::kRows, Aspect::kCurrentRow, Aspect::kSelection}) {
      CopyList(*list, native, a);
    }
  }
  if (const auto* edit = dynamic_cast<const Edit*>(&control)) {
    native.maxLength = edit->MaxLength();
  }
  if (const auto* memo = dynamic_cast<const Memo*>(&control)) {
    CopyLines(*memo, native, nowMs);
    native.verticalScrollBar = memo->VerticalScrollBar();
    native.wordWrap = memo->WordWrap();
    native.readOnly = memo->ReadOnly();
  }
  if (const auto* label = dynamic_cast<const Label*>(&control)) {
    native.autoSize = label->AutoSize();
    native.alignment = label->Alignment();
  }
  if (const auto* bar = dynamic_cast<const StatusBar*>(&control)) native.panels = bar->Panels();
}

}  // namespace

// Replaces the whole window record, so shown and closed flags left from an earlier form are
// cleared. The menu is rebuilt in the form's order.
void HeadlessBackend::FormCreated(const Form& form) {
  form_ = &form;
  window_ = NativeWindow{};
  window_.caption = form.Caption();
  window_.clientSize = form.ClientSize();
  window_.font = form.FormFont();
  window_.resizable = form.Resizable();
  window_.systemChoosesPosition = form.SystemChoosesPosition();
  window_.background = form.Background();
  menu_.clear();
  for (const auto& item : form.MenuItems()) {
    menu_.push_back({item->Id(), item->Name(), item->Caption(), item->Hint(), item->Visible()});
  }
}

void HeadlessBackend::ControlCreated(const Control& control) {
  NativeControl native;
  native.id = control.Id();
  native.name = control.Name();
  native.kind = control.Kind();
  // Top-level controls get kNoComponent, and that value ends the parent walk in Showing.
  native.parent = control.Parent() != nullptr ? control.Parent()->Id() : kNoComponent;
  native.bounds = control.Bounds();
  CopyText(control, native);
  native.hint = control.Hint();
  native.visible = control.Visible();
  native.font = control.GetFont();
  native.tabStop = control.TabStop();
  native.tabOrder = control.TabOrder();
  native.align = control.GetAlign();
  CopyKindSettings(control, native, clock_.NowMs());
  controls_[native.id] = std::move(native);
  creationOrder_.push_back(control.Id());
}

void HeadlessBackend::ControlChanged(const Control& control, Aspect aspect) {
  // Mirror throws if the control was never created here.
  CopyAspect(control, Mirror(control), aspect, clock_.NowMs());
}

// Only text and visibility are mirrored. Every entry that has the item's id is updated.
void HeadlessBackend::MenuItemChanged(const MenuItem& item, Aspect aspect) {
  for (NativeMenuItem& native : menu_) {
    if (native.id != item.Id()) continue;
    if (aspect == Aspect::kText) native.caption = item.Caption();
    if (aspect == Aspect::kVisible) native.visible = item.Visible();
  }
}

void HeadlessBackend::FocusChanged(const Form&, const Control* focused) {
  focused_ = focused != nullptr ? focused->Id() : kNoComponent;
}

void HeadlessBackend::FormShown(const Form&) { window_.shown = true; }

void HeadlessBackend::FormClosed(const Form&) {
  form_ = nullptr;
  window_.closed = true;
  window_.shown = false;
  // A hint that was showing does not outlive its form.
  hint_.reset();
}

void HeadlessBackend::ShowHint(const Control& control, const std::vector<std::u16string>& lines) {
  hint_ = ShownHint{control.Name(), lines, clock_.NowMs()};
}

void HeadlessBackend::HideHint() { hint_.reset(); }

Size HeadlessBackend::MeasureText(const Font&, std::u16string_view text) {
  // Uses a fixed metric and ignores the font: five characters measure 30 by 14.
  return {static_cast<int>(text.size()) * 6, 14};
}

// The form's closeResult is the result unless an answer is queued. Each form takes at most one
// step and one answer, both from the front of their queues.
ModalResult HeadlessBackend::ShowMessageForm(const MessageForm& form) {
  DialogRecord record{form, form.closeResult, clock_.NowMs(), false};
  if (!whileOpen_.empty()) {
    const Step step = std::move(whileOpen_.front());
    whileOpen_.pop_front();
    // While the step runs, SendInput, Type and the field keys throw, just as a modal form keeps
    // input from the window.
    dialogOpen_ = true;
    try {
      step(*this);
    } catch (...) {
      // If the step throws, the flag is cleared and the form is not recorded.
      dialogOpen_ = false;
      throw;
    }
    dialogOpen_ = false;
  }
  if (!answers_.empty()) {
    record.result = Resolve(form, answers_.front());
    record.answeredByTest = true;
    answers_.pop_front();
  }
  dialogs_.push_back(record);
  return record.result;
}

// With a button answer, every button is checked and the last one whose result matches wins. A key
// answer is resolved from the form's initially focused button. If nothing matches, a logic_error
// is thrown.
ModalResult HeadlessBackend::Resolve(const MessageForm& form, const Answer& answer) const {
  std::optional<ModalResult> result;
  if (answer.button) {
    for (std::size_t i = 0; i < form.buttons.size(); ++i) {
      if (form.buttons[i].result == *answer.button) result = AnswerForButton(form, i);
    }
  } else {
    result = AnswerForKey(form, answer.key, InitiallyFocusedButton(form), answer.character);
  }
  if (!result) throw std::logic_error("the message form has no such button or key");
  return *result;
}

// Work that is already due runs before the first scripted step. Steps stop once the application
// finishes. If it is still running afterwards, the window is closed so the loop ends.
void HeadlessBackend::RunEventLoop() {
  Host().RunDue();
  for (const Step& step : script_) {
    if (Host().Finished()) break;
    step(*this);
  }
  if (!Host().Finished()) CloseWindow();
}

void HeadlessBackend::Click(std::string_view control) {
  SendInput(ClickInput{ShowingControl(control).id});
}

void HeadlessBackend::ClickMenu(std::string_view item) {
  const NativeMenuItem& native = Menu(item);
  if (!native.visible) throw std::logic_error("menu item " + native.name + " is not shown");
  SendInput(MenuClickInput{native.id});
}

void HeadlessBackend::PickRow(std::string_view list, int row) {
  const NativeControl& native = ShowingControl(list);
  // The range is checked against the mirrored rows, so the model's rows must have been announced.
  if (row < 0 || row >= static_cast<int>(native.rows.size())) {
    throw std::logic_error(native.name + " has no row " + std::to_string(row));
  }
  SendInput(RowPickInput{native.id, row});
}

void HeadlessBackend::PressArrow(int delta) {
  // Goes to whichever control has the focus, with no check that it is showing.
  if (focused_ == kNoComponent) throw std::logic_error("nothing has the focus");
  SendInput(RowStepInput{focused_, delta});
}

void HeadlessBackend::ClickInto(std::string_view control) {
  // Puts the caret after the last character of the field's current editing text.
  ClickInto(control, Native(control).editing.text.size());
}

void HeadlessBackend::ClickInto(std::string_view control, std::size_t position) {
  DragOver(control, position, position);
}

void HeadlessBackend::DragOver(std::string_view control, std::size_t from, std::size_t to) {
  const NativeControl& shown = ShowingControl(control);
  if (!shown.tabStop) throw std::logic_error(shown.name + " takes no focus");
  SendInput(FocusInput{shown.id, true});
  // The press lands where the model put the focus; the field places the
  // caret itself.
  NativeControl& native = controls_.at(shown.id);
  // The selection is set only if the model actually moved the focus to this control.
  if (focused_ == native.id) native.editing.Select(from, to);
}

void HeadlessBackend::PressTab(bool backwards) { SendInput(TabInput{backwards}); }

void HeadlessBackend::Type(std::u16string_view text) {
  if (dialogOpen_) throw std::logic_error("a message form is open: the window takes no input");
  if (focused_ == kNoComponent) throw std::logic_error("nothing has the focus");
  for (char16_t c : text) {
    // The focus is checked again for each character, because a key press can move it or clear it,
    // and the rest of the text then goes to the new focus.
    if (focused_ == kNoComponent) break;
    NativeControl& native = controls_.at(focused_);
    if (native.kind == ControlKind::kEdit || native.kind == ControlKind::kMemo) {
      TypeInto(native, c);
    } else {
      // Send skips the dialog check here; that check already ran at the start.
      Send(CharInput{focused_, c});
    }
  }
}

void HeadlessBackend::TypeInto(NativeControl& native, char16_t character) {
  // The host may return 0 to swallow the key, or return a different character to insert in its
  // place.
  const char16_t taken = Host().KeyPressInField(native.id, character);
  // The key press may have moved the focus or changed the text; the field
  // takes the character all the same, as a native one does.
  if (taken != 0 && !native.readOnly &&
      native.editing.Take(taken, native.kind == ControlKind::kMemo,
                          static_cast<std::size_t>(native.maxLength))) {
    FieldEdited(native);
  }
  // Runs even when the field took nothing, so that timers the key press set up still run.
  Host().RunDue();
}

void HeadlessBackend::PressKey(EditKey key, bool shift) {
  NativeControl& native = FocusedField();
  // A read-only field takes every key except Delete.
  const bool editable = !native.readOnly || key != EditKey::kDelete;
  if (editable && native.editing.Press(key, shift)) FieldEdited(native);
}

NativeControl& HeadlessBackend::FocusedField() {
  if (dialogOpen_) throw std::logic_error("a message form is open: the window takes no input");
  if (focused_ == kNoComponent) throw std::logic_error("nothing has the focus");
  NativeControl& native = controls_.at(focused_);
  if (native.kind != ControlKind::kEdit && native.kind != ControlKind::kMemo) {
    throw std::logic_error(native.name + " is no edit field");
  }
  return native;
}

// Shows the field's new text and tells the model, as a native change
// notice does.
void HeadlessBackend::FieldEdited(NativeControl& native) {
  if (native.kind == ControlKind::kMemo) {
    // Memo text is split back into lines and recorded with the time; other fields mirror the text
    // as one string.
    native.lines = SplitMemoText(native.editing.text);
    native.linesHistory.push_back({clock_.NowMs(), native.lines});
  } else {
    native.text = native.editing.text;
  }
  // Delivered without the dialog check, because this only follows input that has already passed
  // it.
  Send(TextEditedInput{native.id, native.editing.text});
}

void HeadlessBackend::MovePointerTo(std::string_view control) {
  SendInput(PointerInput{ShowingControl(control).id});
}

void HeadlessBackend::MovePointerAt(Point formPoint) {
  // The model's hit test, as every backend uses it.
  if (form_ == nullptr || !window_.shown) throw std::logic_error("the window is not shown");
  const Control* hit = form_->ControlAt(formPoint);
  // Pointing at empty form area sends kNoComponent, the same as MovePointerOffControls.
  SendInput(PointerInput{hit != nullptr ? hit->Id() : kNoComponent});
}

void HeadlessBackend::MovePointerOffControls() { SendInput(PointerInput{kNoComponent}); }

void HeadlessBackend::DoubleClick(std::string_view control, ShiftState shift) {
  SendInput(DoubleClickInput{ShowingControl(control).id, shift});
}

void HeadlessBackend::DeviceChange(DeviceChangeKind kind) { Send(DeviceChangeInput{kind}); }

void HeadlessBackend::Resize(Size clientSize) {
  // A fixed-size window keeps its size, but the request is still delivered to the model.
  if (window_.resizable) window_.clientSize = clientSize;
  SendInput(ResizeInput{clientSize.width, clientSize.height});
}

void HeadlessBackend::CloseWindow() { SendInput(CloseInput{}); }

// The clock stops at each due time so that timers run at their own time. For example, from 100
// with ms 50 and a timer due at 120, the timer runs at 120 and the clock ends at 150. Work that is
// already overdue runs without moving the clock.
void HeadlessBackend::Advance(std::uint64_t ms) {
  const std::uint64_t target = clock_.NowMs() + ms;
  for (;;) {
    const std::optional<std::uint64_t> due = Host().NextDueMs();
    if (!due || *due > target || Host().Finished()) break;
    if (*due > clock_.NowMs()) clock_.Advance(*due - clock_.NowMs());
    Host().RunDue();
  }
  if (target > clock_.NowMs()) clock_.Advance(target - clock_.NowMs());
}

// Answers are used first in, first out, one for each message form.
void HeadlessBackend::AnswerNextDialog(ModalResult buttonResult) {
  answers_.push_back({buttonResult});
}
void HeadlessBackend::PressEnterInNextDialog() {
  answers_.push_back({std::nullopt, MessageFormKey::kEnter});
}
void HeadlessBackend::PressEscInNextDialog() {
  answers_.push_back({std::nullopt, MessageFormKey::kEscape});
}
void HeadlessBackend::PressKeyInNextDialog(char16_t character) {
  answers_.push_back({std::nullopt, MessageFormKey::kCharacter, character});
}
void HeadlessBackend::CloseNextDialog() { answers_.push_back({std::nullopt, MessageFormKey::kClose}); }
void HeadlessBackend::WhileNextDialogIsOpen(Step step) { whileOpen_.push_back(std::move(step)); }

// A linear search by name returns the first match in the map's order. An unknown name throws
// out_of_range.
const NativeControl& HeadlessBackend::Native(std::string_view control) const {
  for (const auto& [id, native] : controls_) {
    if (native.name == control) return native;
  }
  throw std::out_of_range("no control " + std::string(control));
}

const NativeMenuItem& HeadlessBackend::Menu(std::string_view item) const {
  for (const NativeMenuItem& native : menu_) {
    if (native.name == item) return native;
  }
  throw std::out_of_range("no menu item " + std::string(item));
}

std::vector<std::string> HeadlessBackend::MenuOrder() const {
  std::vector<std::string> names;
  for (const NativeMenuItem& native : menu_) names.push_back(native.name);
  return names;
}

std::vector<std::string> HeadlessBackend::ControlOrder() const {
  std::vector<std::string> names;
  for (ComponentId id : creationOrder_) names.push_back(controls_.at(id).name);
  return names;
}

bool HeadlessBackend::Showing(std::string_view control) const {
  // Walks up the parent chain, so any hidden ancestor hides the control.
  for (ComponentId id = Native(control).id; id != kNoComponent; id = controls_.at(id).parent) {
    if (!controls_.at(id).visible) return false;
  }
  return true;
}

std::string HeadlessBackend::Focused() const {
  return focused_ == kNoComponent ? std::string() : controls_.at(focused_).name;
}

NativeControl& HeadlessBackend::Mirror(const Control& control) {
  auto it = controls_.find(control.Id());
  if (it == controls_.end()) throw std::logic_error("change announced before creation");
  return it->second;
}

const NativeControl& HeadlessBackend::ShowingControl(std::string_view name) const {
  const NativeControl& native = Native(name);
  // An unknown name throws out_of_range before the window is checked.
  if (!window_.shown) throw std::logic_error("the window is not shown");
  if (!Showing(name)) throw std::logic_error(native.name + " is not shown");
  return native;
}

// Device changes and field edits use this directly, so they reach the model even while a message
// form is open.
void HeadlessBackend::Send(const InputEvent& event) {
  Host().Deliver(event);
  Host().RunDue();
}

// The user's input to the main window, which a message form keeps from it.
void HeadlessBackend::SendInput(const InputEvent& event) {
  if (dialogOpen_) throw std::logic_error("a message form is open: the window takes no input");
  Send(event);
}

EventLoopHost& HeadlessBackend::Host() const {
  // Every action that sends input, runs the loop or advances timers requires an attached host.
  if (host_ == nullptr) throw std::logic_error("no application uses this backend");
  return *host_;
}

}  // namespace kelvo::toolkit::headless

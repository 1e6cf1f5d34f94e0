#pragma once
// A backend without a screen, for tests. It mirrors what the model
// announces, as a native backend would draw it, and lets a test act as the
// user and the system: click, pick rows, type and edit, move the pointer,
// double-click with or without Shift, answer the next message form and act
// while it is open, deliver device-change codes, let virtual time pass and
// close the window. Everything it reads back comes from its mirror, so a
// change the model forgets to announce shows up as a difference. Edit fields
// and memos edit as native ones do (EditBuffer): the caret, the selection
// and the text are the backend's, and the model hears of each change.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/backend.h"
#include "toolkit/controls.h"
#include "toolkit/form_design.h"
#include "testing/headless/text_editing.h"
#include "toolkit/message_form_keys.h"
#include "testing/virtual_clock.h"

namespace kelvo::toolkit::headless {

// A memo's lines as they stood from `atMs` on.
struct LinesSnapshot {
  std::uint64_t atMs = 0;
  std::vector<std::u16string> lines;
};

// A control as the backend holds it.
struct NativeControl {
  ComponentId id = kNoComponent;
  std::string name;
  ControlKind kind = ControlKind::kGroupBox;
  ComponentId parent = kNoComponent;
  Rect bounds;
  std::u16string text;
  std::vector<std::u16string> textHistory;  // every text it was given, in order
  std::u16string hint;
  bool visible = true;
  Font font;
  bool tabStop = false;
  int tabOrder = 0;
  // list box
  std::vector<std::u16string> rows;
  int currentRow = -1;
  std::vector<int> selectedRows;
  bool multiSelect = false;
  int rowHeight = 0;
  // edit and memo: the native editing state (for a memo, its lines joined
  // by CR LF)
  int maxLength = 0;
  EditBuffer editing;
  // memo
  std::vector<std::u16string> lines;
  std::vector<LinesSnapshot> linesHistory;  // every state the lines went through
  bool verticalScrollBar = false;
  bool wordWrap = false;
  bool readOnly = false;
  // label
  bool autoSize = false;
  TextAlignment alignment = TextAlignment::kLeft;
  // status bar
  std::vector<StatusPanel> panels;
  Align align = Align::kNone;
};

struct NativeMenuItem {
  ComponentId id = kNoComponent;
  std::string name;
  std::u16string caption;
  std::u16string hint;
  bool visible = true;
};

struct NativeWindow {
  std::u16string caption;
  Size clientSize;
  Font font;
  bool resizable = false;
  bool systemChoosesPosition = false;
  SystemColour background = SystemColour::kButtonFace;
  bool shown = false;
  bool closed = false;
};

struct ShownHint {
  std::string control;
  std::vector<std::u16string> lines;
  std::uint64_t shownAtMs = 0;
};

// One message form as it was shown, and how the test answered it.
struct DialogRecord {
  MessageForm form;
  ModalResult result = ModalResult::kNone;
  std::uint64_t shownAtMs = 0;
  bool answeredByTest = false;  // false: nobody answered, it was closed
};

class HeadlessBackend final : public Backend {
 public:
  using Step = std::function<void(HeadlessBackend&)>;

  explicit HeadlessBackend(VirtualClock& clock) : clock_(clock) {}

  // ---- Backend ----
  void Connect(EventLoopHost& host) override { host_ = &host; }
  void FormCreated(const Form& form) override;
  void ControlCreated(const Control& control) override;
  void ControlChanged(const Control& control, Aspect aspect) override;
  void MenuItemChanged(const MenuItem& item, Aspect aspect) override;
  void FocusChanged(const Form& form, const Control* focused) override;
  void FormShown(const Form& form) override;
  void FormClosed(const Form& form) override;
  void ShowHint(const Control& control, const std::vector<std::u16string>& lines) override;
  void HideHint() override;
  // A stand-in for Tahoma at 12 px: 6 px per code unit, 14 px high.
  Size MeasureText(const Font& font, std::u16string_view text) override;
  ModalResult ShowMessageForm(const MessageForm& form) override;
  // The mirror is always current; the call is recorded with its time.
  void ShowPendingChanges() override { repaintsAtMs_.push_back(clock_.NowMs()); }
  // Runs the scripted steps in order; if the window is still open after
  // the last one, closes it by its frame, as a user would.
  void RunEventLoop() override;

  // ---- acting as the user and the system ----
  // Each throws std::logic_error when the user could not do it (the control
  // is not on screen, no such row, nothing has the focus).
  void Click(std::string_view control);
  void ClickMenu(std::string_view item);
  void PickRow(std::string_view list, int row);
  // Arrow keys in the focused list box: -1 up, +1 down.
  void PressArrow(int delta);
  // A mouse click into a control that takes the focus (an edit, the memo):
  // right of its text, or onto code unit `position`, where the caret goes.
  void ClickInto(std::string_view control);
  void ClickInto(std::string_view control, std::size_t position);
  // A drag with the mouse over the text of an edit or memo from `from` to
  // `to`: it takes the focus, and that range is selected.
  void DragOver(std::string_view control, std::size_t from, std::size_t to);
  void PressTab(bool backwards = false);
  // Types into the focused control, one character per code unit: a field's
  // key-press event sees it first, then the field takes what it left.
  void Type(std::u16string_view text);
  // An editing key in the focused edit field or memo.
  void PressKey(EditKey key, bool shift = false);
  void MovePointerTo(std::string_view control);
  // The pointer at a point in the form's client coordinates.
  void MovePointerAt(Point formPoint);
  // The pointer on the menu bar or outside the window.
  void MovePointerOffControls();
  void DoubleClick(std::string_view control, ShiftState shift = {});
  void DeviceChange(DeviceChangeKind kind);
  void Resize(Size clientSize);
  void CloseWindow();
  // Lets `ms` of virtual time pass, firing ticks and hint changes when due.
  void Advance(std::uint64_t ms);

  // How the next message forms are answered, in order, by the model's key
  // rules with the focus on the button that has it when the form opens.
  // An unanswered form is closed by its frame. Each throws
  // std::logic_error at the form when the answer does nothing there.
  void AnswerNextDialog(ModalResult buttonResult);
  void PressEnterInNextDialog();
  void PressEscInNextDialog();
  // A button's access key, typed with or without Alt.
  void PressKeyInNextDialog(char16_t character);
  void CloseNextDialog();
  // Runs `step` while the next message form is open, before it is answered:
  // only letting time pass and device changes reach the window then; any
  // other input to the main window throws std::logic_error.
  void WhileNextDialogIsOpen(Step step);
  const std::vector<DialogRecord>& Dialogs() const { return dialogs_; }

  // What RunEventLoop does, step by step.
  void Script(std::vector<Step> steps) { script_ = std::move(steps); }

  // ---- reading back ----
  // Throws std::out_of_range for an unknown name.
  const NativeControl& Native(std::string_view control) const;
  const NativeMenuItem& Menu(std::string_view item) const;
  std::vector<std::string> MenuOrder() const;
  std::vector<std::string> ControlOrder() const;
  const NativeWindow& Window() const { return window_; }
  // Visible with every enclosing control visible.
  bool Showing(std::string_view control) const;
  // "" when no control has the focus.
  std::string Focused() const;
  const std::optional<ShownHint>& Hint() const { return hint_; }
  // When the model asked for the window to be painted (before each
  // blocking wait), in order.
  const std::vector<std::uint64_t>& RepaintsAtMs() const { return repaintsAtMs_; }
  std::uint64_t NowMs() const { return clock_.NowMs(); }

 private:
  struct Answer {
    std::optional<ModalResult> button;  // a click on the button with this result
    MessageFormKey key = MessageFormKey::kClose;
    char16_t character = 0;
  };

  NativeControl& Mirror(const Control& control);
  const NativeControl& ShowingControl(std::string_view name) const;
  NativeControl& FocusedField();
  void FieldEdited(NativeControl& native);
  void TypeInto(NativeControl& native, char16_t character);
  void Send(const InputEvent& event);
  void SendInput(const InputEvent& event);
  ModalResult Resolve(const MessageForm& form, const Answer& answer) const;
  EventLoopHost& Host() const;

  VirtualClock& clock_;
  EventLoopHost* host_ = nullptr;
  const Form* form_ = nullptr;  // the window's model, for the hit test
  NativeWindow window_;
  std::map<ComponentId, NativeControl> controls_;
  std::vector<ComponentId> creationOrder_;
  std::vector<NativeMenuItem> menu_;
  ComponentId focused_ = kNoComponent;
  std::optional<ShownHint> hint_;
  std::deque<Answer> answers_;
  std::deque<Step> whileOpen_;
  bool dialogOpen_ = false;
  std::vector<DialogRecord> dialogs_;
  std::vector<Step> script_;
  std::vector<std::uint64_t> repaintsAtMs_;
};

}  // namespace kelvo::toolkit::headless

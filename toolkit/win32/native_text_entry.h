#pragma once
// The edit field and the memo: the system's EDIT control, with everything
// it does (caret, selection, clipboard, undo, its context menu). Each typed
// character goes to the model's key-press event first, and the field takes
// what that leaves; each change the user makes is reported with the whole
// new text. Texts the model sets are not reported back.
#include <string>
#include <vector>

#include "toolkit/text_controls.h"
#include "toolkit/win32/native_control.h"

namespace kelvo::toolkit::win32 {

class NativeTextEntry : public NativeControl {
 public:
  using NativeControl::NativeControl;
  void OnCommand(WORD code) override;

 protected:
  std::optional<LRESULT> OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The caret after the last character, the end in view.
  void CaretToEnd() const;
  std::u16string NativeText() const;
  // Runs `change` to the native text without reporting it as the user's.
  template <class Change>
  void ChangeByProgram(Change change) {
    const bool before = changingByProgram_;
    changingByProgram_ = true;
    change();
    changingByProgram_ = before;
  }
  // The user's text is reported; a kind may note what the window now shows.
  virtual void UserChanged(const std::u16string& /*text*/) {}

 private:
  bool changingByProgram_ = false;
};

class NativeEdit final : public NativeTextEntry {
 public:
  NativeEdit(const Edit& model, ControlSite& site) : NativeTextEntry(model, site), edit_(model) {}
  void Apply(Aspect aspect) override;

 protected:
  WindowKind Kind() const override;
  void Fill() override;

 private:
  const Edit& edit_;
};

// The log gets its lines one by one; the window follows once the model is
// done, in one go.
class NativeMemo final : public NativeTextEntry {
 public:
  NativeMemo(const Memo& model, ControlSite& site) : NativeTextEntry(model, site), memo_(model) {}
  void Apply(Aspect aspect) override;
  void ShowPendingChanges() override;

 protected:
  WindowKind Kind() const override;
  void Fill() override;
  void UserChanged(const std::u16string& text) override;

 private:
  void ShowLines();
  const Memo& memo_;
  // The lines the window shows, to append rather than rewrite.
  std::vector<std::u16string> shown_;
  bool pending_ = false;
};

}  // namespace kelvo::toolkit::win32

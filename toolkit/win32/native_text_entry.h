#pragma once
// The edit field and the memo (EDIT). The model inserts what the user
// types, so the native control gets no character and no editing command of
// its own (paste, cut, delete, undo, its context menu): every character
// goes to the model as it is typed, Enter included, and the text comes back
// from the model.
#include <string>
#include <vector>

#include "toolkit/text_controls.h"
#include "toolkit/win32/native_control.h"

namespace kelvo::toolkit::win32 {

class NativeTextEntry : public NativeControl {
 public:
  using NativeControl::NativeControl;

 protected:
  std::optional<LRESULT> OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The caret after the last character, the end in view.
  void CaretToEnd() const;
};

class NativeEdit final : public NativeTextEntry {
 public:
  NativeEdit(const Edit& model, ControlSite& site) : NativeTextEntry(model, site), edit_(model) {}
  void Apply(Aspect aspect) override;

 protected:
  WindowKind Kind() const override;
  void Fill() override;

 private:
  void ShowSelection() const;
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

 private:
  void ShowLines();
  const Memo& memo_;
  // The lines the window shows, to append rather than rewrite.
  std::vector<std::u16string> shown_;
  bool pending_ = false;
};

}  // namespace kelvo::toolkit::win32

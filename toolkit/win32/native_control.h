#pragma once
// The native counterpart of one model control. It owns its window, reads
// the model whenever an aspect changes, and turns what the user does to the
// window into input events. The model stays the only owner of state: a
// native reaction that would change state behind the model's back (picking
// a row) is swallowed and reported instead. Editing text is the exception:
// the edit controls edit natively and report each change
// (native_text_entry.h).
#include <optional>

#include "toolkit/control.h"
#include "toolkit/native_core.h"
#include "toolkit/win32/control_site.h"
#include "toolkit/win32/owned_window.h"
#include "toolkit/win32/win32_api.h"

namespace kelvo::toolkit::win32 {

class NativeControl : public NativePeer {
 public:
  NativeControl(const Control& model, ControlSite& site) : model_(model), site_(site) {}
  NativeControl(const NativeControl&) = delete;
  NativeControl& operator=(const NativeControl&) = delete;

  // Makes the window in its container, in the model's present state.
  void Create() override;

  const Control& Model() const { return model_; }
  ComponentId Id() const { return model_.Id(); }
  // nullptr once the window is gone.
  HWND Window() const { return window_.Get(); }

  // Brings the window in line with the model's `aspect`, at once or, for
  // the aspects that come in bursts (rows, lines), at the next
  // ShowPendingChanges.
  void Apply(Aspect aspect) override;
  // Brings the aspects put off by Apply up to date; nothing by default.
  void ShowPendingChanges() override {}
  // Places a bottom-aligned control at its container's bottom edge, full
  // width, at its model height; does nothing for other controls.
  void Dock();
  void FormResized() override { Dock(); }
  // What a WM_COMMAND or WM_NOTIFY from this window means; nothing by default.
  virtual void OnCommand(WORD /*code*/) {}
  virtual void OnNotify(const NMHDR& /*header*/) {}

  // The control whose window is `window`; nullptr for any other window.
  static NativeControl* FromWindow(HWND window);

 protected:
  struct WindowKind {
    const wchar_t* className;
    DWORD style;  // beyond WS_CHILD, WS_CLIPSIBLINGS and WS_VISIBLE
    DWORD exStyle;
  };
  virtual WindowKind Kind() const = 0;
  // Sets what the window shows beyond its text, font and place.
  virtual void Fill() {}
  // The kind's own handling of a message; nullopt passes it on to the
  // native control.
  virtual std::optional<LRESULT> OnMessage(UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/) {
    return std::nullopt;
  }

  ControlSite& Site() const { return site_; }
  // Sends `message` to the window; 0 when there is none.
  LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  // The native control's own handling of a message.
  LRESULT CallNative(UINT message, WPARAM wParam, LPARAM lParam) const;
  // Replaces the window by a new one of the present kind at the same place
  // in the sibling order, filled from the model; the old one is destroyed.
  void Recreate();

 private:
  HWND MakeWindow(HWND insertAfter);
  void PlaceInModelBounds();
  static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                       UINT_PTR id, DWORD_PTR self);
  LRESULT Dispatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void TrackLeave(HWND window, bool nonClient) const;

  const Control& model_;
  ControlSite& site_;
  OwnedWindow window_;
};

}  // namespace kelvo::toolkit::win32

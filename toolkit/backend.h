#pragma once
// The seam between the toolkit's model and a platform's native windows.
//
// The model (Application, Form, the controls, timers, hints, message forms)
// owns all state and all behaviour the program relies on: list selection
// rules, which input fires which event, pointer enter/leave, hint timing,
// timer periods, focus order, what a typed character does. A backend only
// mirrors that state in native controls and turns native input into
// InputEvent values:
//
//   model -> backend: the Backend calls below. The model announces every
//     control once (parents first) and then every change by aspect; the
//     backend reads the new value from the control and updates its native
//     counterpart. Backends never change model state themselves.
//   backend -> model: EventLoopHost::Deliver(InputEvent). The backend maps a
//     native window to a ComponentId, swallows native default reactions the
//     model owns (a click on a list row, Tab between controls) and lets the
//     model decide. Deliver queues events that arrive while a handler runs,
//     so nothing re-enters a handler: one event at a time.
//   editing: edit fields and memos are the platform's own, with everything
//     they do (caret, selection, clipboard, undo, context menu). The backend
//     hands each typed character to EventLoopHost::KeyPressInField before the
//     native field takes it, and reports every change the user makes to the
//     text as a TextEditedInput. Texts the model sets are never reported back.
//   modal boxes: the one exception to "one event at a time". While a message
//     form is open (ShowMessageForm), its loop serves the main window's timer
//     ticks (RunDue) and device-change notices (Deliver of a
//     DeviceChangeInput) at once, inside the handler that opened the form;
//     the main window takes no other input meanwhile. That handler goes on
//     once the form is answered.
//   time: RunEventLoop waits for native input at most until
//     EventLoopHost::NextDueMs() and calls RunDue() when that time is reached;
//     timers and hints therefore behave alike on every platform.
//
// Positions are pixels at 96 dpi; a backend scales them to the display.
// This header and everything the model includes stay free of platform types:
// a Win32 backend keeps its HWNDs, a Linux backend its widgets, to itself.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/font.h"
#include "toolkit/geometry.h"
#include "toolkit/input_event.h"
#include "toolkit/message_form.h"

namespace kelvo::toolkit {

class Control;
class Form;
class MenuItem;

// Which property of a control changed.
enum class Aspect {
  kText,         // caption, edit text
  kBounds,
  kVisible,      // the control's own flag; showing also depends on its parents
  kHint,
  kRows,         // list box rows
  kCurrentRow,   // list box current row (the focus mark in multiple selection)
  kSelection,    // list box selected rows and selection mode
  kLines,        // memo lines
  kPanels,       // status bar panel texts
  kEditSelection,  // an edit's whole text is to be selected now
};

// What the model offers the event loop. Implemented by Application.
class EventLoopHost {
 public:
  virtual ~EventLoopHost() = default;
  // Handles `event` now, or after the handler that is running has returned;
  // while a message form is open, a device change is handled at once.
  virtual void Deliver(const InputEvent& event) = 0;
  // A character typed into the edit field or memo `field`, before the native
  // field takes it: runs the field's key-press event now and returns the
  // character the field is to take (0: none). While a handler runs, nothing
  // of the main window takes input, so the character is returned unchanged.
  virtual char16_t KeyPressInField(ComponentId field, char16_t character) = 0;
  // The clock time of the next timer tick or hint change; nullopt for none.
  virtual std::optional<std::uint64_t> NextDueMs() const = 0;
  // Fires what is due at the clock's present time; does nothing while a
  // handler runs, unless that handler waits for a message form.
  virtual void RunDue() = 0;
  // True once the main window has closed: the event loop ends.
  virtual bool Finished() const = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Called once by the application that uses this backend.
  virtual void Connect(EventLoopHost& host) = 0;

  // The form with its caption, client size, fonts and menu items; its
  // controls follow one by one, parents before children.
  virtual void FormCreated(const Form& form) = 0;
  virtual void ControlCreated(const Control& control) = 0;
  virtual void ControlChanged(const Control& control, Aspect aspect) = 0;
  virtual void MenuItemChanged(const MenuItem& item, Aspect aspect) = 0;
  // `focused` is nullptr when no control has the focus.
  virtual void FocusChanged(const Form& form, const Control* focused) = 0;
  virtual void FormShown(const Form& form) = 0;
  // The window is gone; no further call names it.
  virtual void FormClosed(const Form& form) = 0;

  // Shows `lines` as the hint of `control` near the pointer / hides it.
  virtual void ShowHint(const Control& control, const std::vector<std::u16string>& lines) = 0;
  virtual void HideHint() = 0;

  // The size `text` takes in `font`, for controls that size themselves.
  virtual Size MeasureText(const Font& font, std::u16string_view text) = 0;

  // Shows `form` modally and returns the result of the button that closed it
  // (or form.closeResult when its frame closed it). The main window takes no
  // input meanwhile, but the form's loop goes on serving the host's due
  // times (RunDue at NextDueMs) and device-change notices.
  virtual ModalResult ShowMessageForm(const MessageForm& form) = 0;

  // Brings every native control up to date with the model and paints the
  // window now. The model calls it before each blocking wait of a handler
  // (see PaintingClock): lists and logs may follow the model in one go once
  // it is done with an event, but during a wait the window must show what
  // the handler has done so far.
  virtual void ShowPendingChanges() = 0;

  // Serves native input until the host reports Finished().
  virtual void RunEventLoop() = 0;
};

}  // namespace kelvo::toolkit

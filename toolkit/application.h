#pragma once
// The application: its title and hint settings, the modal message forms,
// the event loop and the dispatch rule that every backend shares: one event
// at a time, each handler runs to its end before the next event, tick or
// hint change is taken, and events arriving meanwhile wait in order. The one
// exception is a handler waiting for a message form: the form's loop serves
// timer ticks, hint changes and device changes inside it, as a modal loop of
// the platform would.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "toolkit/backend.h"
#include "toolkit/component.h"
#include "toolkit/form_host.h"
#include "toolkit/hint_engine.h"
#include "toolkit/input_event.h"
#include "toolkit/message_form.h"
#include "toolkit/painting_clock.h"

namespace kelvo::toolkit {

class Control;
class Form;

class Application final : public EventLoopHost, public FormHost {
 public:
  Application(Backend& backend, Clock& clock);
  ~Application() override;
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  Backend& GetBackend() const override { return backend_; }
  // The clock given to the constructor, except that each blocking wait
  // first has the backend paint what has changed: the one clock that the
  // forms, their timers and their handlers use.
  Clock& GetClock() override { return clock_; }

  // The program's name. No backend shows it yet: on Windows the main window
  // owns the taskbar button by itself, with its caption (no backend has an
  // application window of its own); Qt's display name would also title
  // every popup window.
  const std::u16string& Title() const { return title_; }
  void SetTitle(std::u16string title) { title_ = std::move(title); }

  bool ShowHint() const { return hints_.Enabled(); }
  void SetShowHint(bool show) { hints_.SetEnabled(show); }
  std::uint32_t HintPauseMs() const { return hints_.PauseMs(); }
  void SetHintPauseMs(std::uint32_t ms) { hints_.SetPauseMs(ms); }
  std::uint32_t HintHidePauseMs() const { return hints_.HidePauseMs(); }
  void SetHintHidePauseMs(std::uint32_t ms) { hints_.SetHidePauseMs(ms); }

  // Shows the toolkit's own modal message form (never the system's task
  // dialog) and returns its modal result (kYes = 6). Timer ticks and device
  // changes go on while it is open.
  ModalResult MessageDlg(std::u16string text, DialogType type, DialogButtons buttons);

  // The first form created; nullptr when there is none.
  Form* MainForm() const { return mainForm_; }
  // Shows the main form and serves events until it closes. What the process
  // then ends with is the program's business, not the toolkit's.
  void Run();

  // EventLoopHost
  void Deliver(const InputEvent& event) override;
  char16_t KeyPressInField(ComponentId field, char16_t character) override;
  std::optional<std::uint64_t> NextDueMs() const override;
  void RunDue() override;
  bool Finished() const override;

 private:
  // FormHost: what its forms call.
  ComponentId NewId() override { return ++lastId_; }
  void Register(Form& form) override;
  void Unregister(Form& form) override;
  void PointerMovedTo(const Control* control) override { hints_.PointerMovedTo(control); }
  void FormClosing() override { hints_.Reset(); }

  void DrainPending();
  void HandleNow(const InputEvent& event);
  void FireDueTimers(std::uint64_t nowMs);

  Backend& backend_;
  PaintingClock clock_;
  HintEngine hints_;
  std::u16string title_;
  Form* mainForm_ = nullptr;
  ComponentId lastId_ = kNoComponent;
  bool busy_ = false;
  int modalDepth_ = 0;
  std::deque<InputEvent> pending_;
};

}  // namespace kelvo::toolkit

#pragma once
// The form's top-level window: the menu bar with its plain command items
// above the client area that holds the controls. Closing by the frame and
// resizing are reported; what follows is the model's decision.
#include <functional>
#include <map>
#include <memory>

#include <QWidget>

#include "toolkit/backend.h"
#include "toolkit/form.h"

class QAction;
class QMenuBar;

namespace kelvo::toolkit::qt {

struct FormWindowEvents {
  std::function<void(ComponentId item)> menuClicked;
  std::function<void()> closeRequested;
  std::function<void(int width, int height)> resized;
  // Pointer moves over the client area and the pointer leaving it.
  std::function<void()> pointerMoved;
  // Tab (or Shift+Tab) while no control has the focus.
  std::function<void(bool backwards)> tabPressed;
};

class QtFormWindow {
 public:
  QtFormWindow(const Form& form, QFont font, FormWindowEvents events);
  ~QtFormWindow();
  QtFormWindow(const QtFormWindow&) = delete;
  QtFormWindow& operator=(const QtFormWindow&) = delete;

  QWidget* Window() const;
  // Where the controls stand: its top-left is the form's client origin.
  QWidget* Client() const;
  void ApplyMenuItem(const MenuItem& item, Aspect aspect);
  void Show();
  void Hide();

 private:
  class FrameWidget;
  class ClientWidget;
  class PointerWatch;
  void AddMenuItem(const MenuItem& item);

  FormWindowEvents events_;
  FrameWidget* window_;
  QMenuBar* menuBar_;
  ClientWidget* client_;
  std::unique_ptr<PointerWatch> pointerWatch_;
  std::map<ComponentId, QAction*> actions_;
};

}  // namespace kelvo::toolkit::qt

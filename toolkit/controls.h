#pragma once
// The simple control kinds: group box, push button, text label, status bar.
#include <string>
#include <vector>

#include "toolkit/control.h"

namespace kelvo::toolkit {

class GroupBox final : public Control {
 public:
  using Control::Control;
};

class Button final : public Control {
 public:
  using Control::Control;
  bool TabStop() const override { return true; }
};

// A label that sizes itself to its text keeps its left and top edges.
class Label final : public Control {
 public:
  Label(ControlHost& host, ComponentId id, const ControlDesign& design, Control* parent, Font font);
  bool AutoSize() const { return autoSize_; }
  TextAlignment Alignment() const { return alignment_; }

 protected:
  void AfterTextChange() override;

 private:
  void FitToText();
  bool autoSize_;
  TextAlignment alignment_;
};

struct StatusPanel {
  int width = 0;
  std::u16string text;
  bool operator==(const StatusPanel&) const = default;
};

class StatusBar final : public Control {
 public:
  StatusBar(ControlHost& host, ComponentId id, const ControlDesign& design,
            Control* parent, Font font);
  const std::vector<StatusPanel>& Panels() const { return panels_; }
  // Ignores an index that names no panel.
  void SetPanelText(std::size_t panel, std::u16string text);

 private:
  std::vector<StatusPanel> panels_;
};

}  // namespace kelvo::toolkit

/*
 * Label can size itself to its measured text, and StatusBar holds a fixed set of panels whose
 * texts alone change.
 */
#include "toolkit/controls.h"

namespace kelvo::toolkit {

Label::Label(ControlHost& host, ComponentId id, const ControlDesign& design,
             Control* parent, Font font)
    : Control(host, id, design, parent, std::move(font)),
      autoSize_(design.autoSize),
      alignment_(design.alignment) {
  // The control is not announced yet at construction, so this resize is part of its initial state,
  // not a kBounds change.
  if (autoSize_) FitToText();
}

void Label::AfterTextChange() {
  if (autoSize_) FitToText();
}

void Label::FitToText() {
  const Size size = GetBackend().MeasureText(GetFont(), Text());
  SetBounds({Bounds().left, Bounds().top, size.width, size.height});
}

StatusBar::StatusBar(ControlHost& host, ComponentId id, const ControlDesign& design,
                     Control* parent, Font font)
    : Control(host, id, design, parent, std::move(font)) {
  // Panels that the design lists beyond kMaxPanels are dropped, and each kept panel starts with
  // empty text.
  for (int i = 0; i < design.panelCount && i < kMaxPanels; ++i) {
    panels_.push_back({design.panelWidths[static_cast<std::size_t>(i)], u""});
  }
}

void StatusBar::SetPanelText(std::size_t panel, std::u16string text) {
  if (panel >= panels_.size() || panels_[panel].text == text) return;
  panels_[panel].text = std::move(text);
  Changed(Aspect::kPanels);
}

}  // namespace kelvo::toolkit

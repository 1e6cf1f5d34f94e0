#include "toolkit/win32/native_status_bar.h"

#include <vector>

#include "toolkit/form.h"

namespace kelvo::toolkit::win32 {
namespace {

bool KeyDown(int key) { return GetKeyState(key) < 0; }

}  // namespace

NativeControl::WindowKind NativeStatusBar::Kind() const {
  const DWORD grip = bar_.Host().Resizable() ? SBARS_SIZEGRIP : 0;
  return {STATUSCLASSNAMEW, CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_NODIVIDER | grip, 0};
}

void NativeStatusBar::Apply(Aspect aspect) {
  switch (aspect) {
    case Aspect::kPanels:
      ShowPanels();
      return;
    case Aspect::kText:
      // A status bar's window text is its first panel's: the panels rule.
      return;
    default:
      NativeControl::Apply(aspect);
  }
}

void NativeStatusBar::ShowPanels() {
  const std::vector<StatusPanel>& panels = bar_.Panels();
  std::vector<int> rightEdges;
  int edge = 0;
  for (const StatusPanel& panel : panels) {
    edge += panel.width;
    rightEdges.push_back(Site().Scale().ToDevice(edge));
  }
  Send(SB_SETPARTS, rightEdges.size(), reinterpret_cast<LPARAM>(rightEdges.data()));
  for (std::size_t i = 0; i < panels.size(); ++i) {
    const std::wstring text = ToWide(panels[i].text);
    Send(SB_SETTEXTW, i, reinterpret_cast<LPARAM>(text.c_str()));
  }
}

void NativeStatusBar::OnNotify(const NMHDR& header) {
  if (header.code != static_cast<UINT>(NM_DBLCLK)) return;
  // GetKeyState reports the keys as they were at the input being handled,
  // not as they are by now.
  Site().Deliver(DoubleClickInput{Id(), ShiftState{KeyDown(VK_SHIFT)}});
}

}  // namespace kelvo::toolkit::win32

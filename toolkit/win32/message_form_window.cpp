#include "toolkit/win32/message_form_window.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "toolkit/message_form_layout.h"
#include "toolkit/win32/owned_window.h"
#include "toolkit/win32/window_class.h"
#include "toolkit/win32/window_names.h"

namespace kelvo::toolkit::win32 {
namespace {

constexpr DWORD kFrameStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kFrameExStyle = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;

class MessageFormWindow {
 public:
  MessageFormWindow(const MessageForm& form, HWND owner, HFONT font)
      : form_(form), owner_(owner), font_(font) {}

  ModalResult Run();

 private:
  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  MessageFormLayout Measure();
  void Build(const MessageFormLayout& layout);
  HWND AddChild(const wchar_t* className, const std::wstring& text, DWORD style, const Rect& place,
                int id);
  POINT PlaceOnScreen(SIZE size) const;
  void Paint(HWND window);
  void Finish(ModalResult result) { result_ = result; }
  // Enter: the focused button, else the default one.
  void PressFocusedOrDefault();
  int DefaultButtonId() const;

  const MessageForm& form_;
  HWND owner_;
  HFONT font_;
  HICON icon_ = nullptr;
  Rect iconPlace_;
  OwnedWindow window_;
  std::optional<ModalResult> result_;
};

Size DialogUnitOf(HDC dc, const TEXTMETRICW& metrics) {
  static constexpr wchar_t kAlphabet[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  SIZE extent{};
  GetTextExtentPoint32W(dc, kAlphabet, 52, &extent);
  return {static_cast<int>((extent.cx / 26 + 1) / 2), static_cast<int>(metrics.tmHeight)};
}

MessageFormLayout MessageFormWindow::Measure() {
  HDC dc = GetDC(nullptr);
  HGDIOBJ previous = SelectObject(dc, font_);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);

  MessageFormMetrics m;
  m.dialogUnit = DialogUnitOf(dc, metrics);
  const std::wstring text = Wide(form_.text);
  RECT textBox{0, 0, MessageTextWrapWidth(GetSystemMetrics(SM_CXSCREEN)), 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &textBox,
            DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
  m.textSize = {textBox.right, textBox.bottom};
  m.iconSize = {GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)};
  for (const MessageButton& button : form_.buttons) {
    const std::wstring caption = Wide(button.caption);
    RECT captionBox{0, 0, 0, 0};
    DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &captionBox,
              DT_CALCRECT | DT_SINGLELINE);
    m.captionWidths.push_back(captionBox.right);
  }
  SelectObject(dc, previous);
  ReleaseDC(nullptr, dc);
  return LayOutMessageForm(m);
}

POINT MessageFormWindow::PlaceOnScreen(SIZE size) const {
  RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (!form_.centredOnScreen && owner_ != nullptr) GetWindowRect(owner_, &area);
  return {area.left + (area.right - area.left - size.cx) / 2,
          area.top + (area.bottom - area.top - size.cy) / 2};
}

HWND MessageFormWindow::AddChild(const wchar_t* className, const std::wstring& text, DWORD style,
                                 const Rect& place, int id) {
  HWND child = CreateWindowExW(0, className, text.c_str(), WS_CHILD | WS_VISIBLE | style,
                               place.left, place.top, place.width, place.height, window_.Get(),
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                               GetModuleHandleW(nullptr), nullptr);
  SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  return child;
}

int MessageFormWindow::DefaultButtonId() const {
  for (std::size_t i = 0; i < form_.buttons.size(); ++i) {
    if (form_.buttons[i].isDefault) return kFirstMessageButton + static_cast<int>(i);
  }
  return form_.buttons.empty() ? 0 : kFirstMessageButton;
}

void MessageFormWindow::Build(const MessageFormLayout& layout) {
  RECT frame{0, 0, layout.client.width, layout.client.height};
  AdjustWindowRectEx(&frame, kFrameStyle, FALSE, kFrameExStyle);
  const SIZE size{frame.right - frame.left, frame.bottom - frame.top};
  const POINT place = PlaceOnScreen(size);
  const std::wstring title = Wide(form_.title);
  window_ = OwnedWindow(CreateWindowExW(kFrameExStyle, kMessageFormClass, title.c_str(),
                                        kFrameStyle, place.x, place.y, size.cx, size.cy, owner_,
                                        nullptr, GetModuleHandleW(nullptr), this));
  if (!window_) return;

  iconPlace_ = layout.icon;
  icon_ =
      LoadIconW(nullptr, form_.type == DialogType::kConfirmation ? IDI_QUESTION : IDI_INFORMATION);
  AddChild(L"STATIC", Wide(form_.text), SS_LEFT | SS_NOPREFIX, layout.text, -1);
  const int defaultId = DefaultButtonId();
  for (std::size_t i = 0; i < form_.buttons.size(); ++i) {
    const int id = kFirstMessageButton + static_cast<int>(i);
    const DWORD kind = id == defaultId ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
    const DWORD group = i == 0 ? WS_GROUP : 0;
    AddChild(L"BUTTON", Wide(form_.buttons[i].caption), kind | WS_TABSTOP | group,
             layout.buttons[i], id);
  }
}

ModalResult MessageFormWindow::Run() {
  RegisterWindowClassOnce({kMessageFormClass, WindowProcedure});
  Build(Measure());
  if (!window_) return form_.closeResult;

  const bool ownerWasEnabled = owner_ != nullptr && IsWindowEnabled(owner_);
  if (ownerWasEnabled) EnableWindow(owner_, FALSE);
  ShowWindow(window_.Get(), SW_SHOWNORMAL);
  if (HWND first = GetDlgItem(window_.Get(), DefaultButtonId())) SetFocus(first);

  MSG message{};
  while (!result_) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got <= 0) {
      // The program is ending: leave the quit for the outer loop.
      if (got == 0) PostQuitMessage(static_cast<int>(message.wParam));
      result_ = form_.closeResult;
      break;
    }
    if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN) {
      PressFocusedOrDefault();
      continue;
    }
    if (!IsDialogMessageW(window_.Get(), &message)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  // The owner is enabled before this window goes, so that it becomes the
  // active window again.
  if (ownerWasEnabled) EnableWindow(owner_, TRUE);
  window_.Destroy();
  return *result_;
}

void MessageFormWindow::PressFocusedOrDefault() {
  HWND focused = GetFocus();
  const int index = focused != nullptr && GetParent(focused) == window_.Get()
                        ? GetDlgCtrlID(focused) - kFirstMessageButton
                        : -1;
  if (index >= 0 && index < static_cast<int>(form_.buttons.size())) {
    Finish(form_.buttons[static_cast<std::size_t>(index)].result);
  } else if (const MessageButton* byDefault = DefaultButton(form_)) {
    Finish(byDefault->result);
  }
}

void MessageFormWindow::Paint(HWND window) {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(window, &paint);
  if (icon_ != nullptr) DrawIcon(dc, iconPlace_.left, iconPlace_.top, icon_);
  EndPaint(window, &paint);
}

LRESULT MessageFormWindow::Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      const int index = id - kFirstMessageButton;
      if (index >= 0 && index < static_cast<int>(form_.buttons.size())) {
        Finish(form_.buttons[static_cast<std::size_t>(index)].result);
      } else if (id == IDCANCEL) {
        if (const MessageButton* cancel = CancelButton(form_)) Finish(cancel->result);
      } else if (id == IDOK) {
        if (const MessageButton* byDefault = DefaultButton(form_)) Finish(byDefault->result);
      }
      return 0;
    }
    case DM_GETDEFID:
      return MAKELRESULT(DefaultButtonId(), DC_HASDEFID);
    case WM_CLOSE:
      Finish(form_.closeResult);
      return 0;
    case WM_PAINT:
      Paint(window);
      return 0;
    case WM_NCDESTROY:
      if (window_.Get() == window) window_.Forget();
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK MessageFormWindow::WindowProcedure(HWND window, UINT message, WPARAM wParam,
                                                    LPARAM lParam) {
  MessageFormWindow* self = OwnerOf<MessageFormWindow>(window, message, lParam);
  if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  return self->Handle(window, message, wParam, lParam);
}

}  // namespace

ModalResult RunMessageForm(const MessageForm& form, HWND owner, HFONT font) {
  MessageFormWindow window(form, owner, font);
  return window.Run();
}

}  // namespace kelvo::toolkit::win32

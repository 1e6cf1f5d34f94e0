/*
 * Runs a message form in its own modal loop. Run measures the font, the text, the icon and the
 * button captions, lets LayOutMessageForm place them, and creates the frame and its children at
 * those places. It then disables the owner and pumps messages until result_ holds an answer. Keys
 * reach the model first through HandledKey. Button commands, Enter, Escape and closing all end in
 * Finish, which sets result_ only when the model gave an answer. The window object lives on
 * RunMessageForm's stack for the whole loop and destroys its window before returning.
 */
#include "toolkit/win32/message_form_window.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "toolkit/message_form_keys.h"
#include "toolkit/message_form_layout.h"
#include "toolkit/win32/owned_window.h"
#include "toolkit/win32/window_class.h"
#include "toolkit/win32/window_names.h"

namespace kelvo::toolkit::win32 {
namespace {

// The caption and system menu give the frame a close box that sends WM_CLOSE. WS_CLIPCHILDREN
// keeps Paint's icon drawing off the children.
constexpr DWORD kFrameStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kFrameExStyle = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;

class MessageFormWindow {
 public:
  MessageFormWindow(const MessageForm& form, HWND owner, HFONT font)
      : form_(form), owner_(owner), font_(font) {}

  ModalResult Run();
  LRESULT Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  OwnedWindow& Own() { return window_; }

 private:
  MessageFormLayout Measure();
  void Build(const MessageFormLayout& layout);
  HWND AddChild(const wchar_t* className, const std::wstring& text, DWORD style, const Rect& place,
                int id);
  POINT PlaceOnScreen(SIZE size) const;
  void Paint(HWND window);
  // An empty answer leaves result_ empty, so the loop goes on. A present answer ends the loop at
  // its next check.
  void Finish(std::optional<ModalResult> result) {
    if (result) result_ = result;
  }
  // The model's answer to a key; false when the key means nothing to it.
  bool Answered(MessageFormKey key, char16_t character = 0);
  // A key the model answers rather than the dialog manager.
  bool HandledKey(const MSG& message);
  std::optional<std::size_t> FocusedButton() const;
  int ButtonId(std::size_t index) const { return kFirstMessageButton + static_cast<int>(index); }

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
  // This is the average character width, rounded to the nearest pixel. A 52-letter extent of 364
  // gives 364 / 26 = 14, then (14 + 1) / 2 = 7. The height is the font's tmHeight.
  return {static_cast<int>((extent.cx / 26 + 1) / 2), static_cast<int>(metrics.tmHeight)};
}

MessageFormLayout MessageFormWindow::Measure() {
  // Measuring uses the screen DC because the window does not exist yet. The font is selected here
  // so every measurement uses it, and it is deselected before the DC is released.
  HDC dc = GetDC(nullptr);
  HGDIOBJ previous = SelectObject(dc, font_);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);

  MessageFormMetrics m;
  m.dialogUnit = DialogUnitOf(dc, metrics);
  const std::wstring text = ToWide(form_.text);
  // With DT_CALCRECT, DrawTextW only measures. It wraps at the width MessageTextWrapWidth gives
  // for this screen width and returns the wrapped extent in textBox.
  RECT textBox{0, 0, MessageTextWrapWidth(GetSystemMetrics(SM_CXSCREEN)), 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &textBox,
            DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
  m.textSize = {textBox.right, textBox.bottom};
  m.iconSize = {GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)};
  for (const MessageButton& button : form_.buttons) {
    const std::wstring caption = ToWide(button.caption);
    // A zero-size box with DT_SINGLELINE is widened to the caption's width without any wrapping.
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
  // The form is centred on the owner's window rectangle, unless it asks for the screen or has no
  // owner.
  if (!form_.centredOnScreen && owner_ != nullptr) GetWindowRect(owner_, &area);
  const Point place = CentredIn(
      {area.left, area.top, area.right - area.left, area.bottom - area.top}, {size.cx, size.cy});
  return {place.x, place.y};
}

HWND MessageFormWindow::AddChild(const wchar_t* className, const std::wstring& text, DWORD style,
                                 const Rect& place, int id) {
  HWND child = CreateWindowExW(0, className, text.c_str(), WS_CHILD | WS_VISIBLE | style,
                               place.left, place.top, place.width, place.height, window_.Get(),
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                               GetModuleHandleW(nullptr), nullptr);
  // FALSE skips the redraw, because the frame is not shown until Run calls ShowWindow.
  SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  return child;
}

void MessageFormWindow::Build(const MessageFormLayout& layout) {
  RECT frame{0, 0, layout.client.width, layout.client.height};
  // The layout's client size becomes the outer frame size for exactly the styles used in creation,
  // before centring.
  AdjustWindowRectEx(&frame, kFrameStyle, FALSE, kFrameExStyle);
  const SIZE size{frame.right - frame.left, frame.bottom - frame.top};
  const POINT place = PlaceOnScreen(size);
  const std::wstring title = ToWide(form_.title);
  window_ = OwnedWindow(CreateWindowExW(kFrameExStyle, kMessageFormClass, title.c_str(),
                                        kFrameStyle, place.x, place.y, size.cx, size.cy, owner_,
                                        nullptr, GetModuleHandleW(nullptr), this));
  // If creation fails, Run sees the empty window_ and returns closeResult without running a loop.
  if (!window_) return;

  iconPlace_ = layout.icon;
  // Shared system icons loaded with a null instance need no destroying.
  icon_ =
      LoadIconW(nullptr, form_.type == DialogType::kConfirmation ? IDI_QUESTION : IDI_INFORMATION);
  AddChild(L"STATIC", ToWide(form_.text), SS_LEFT | SS_NOPREFIX, layout.text, -1);
  for (std::size_t i = 0; i < form_.buttons.size(); ++i) {
    const int id = ButtonId(i);
    const DWORD kind = form_.buttons[i].isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
    // Only the first button gets WS_GROUP, so all the buttons form one group for the dialog
    // manager's arrow keys.
    const DWORD group = i == 0 ? WS_GROUP : 0;
    AddChild(L"BUTTON", ToWide(form_.buttons[i].caption), kind | WS_TABSTOP | group,
             layout.buttons[i], id);
  }
}

ModalResult MessageFormWindow::Run() {
  RegisterWindowClassOnce({kMessageFormClass, WindowProcedureOf<MessageFormWindow>});
  Build(Measure());
  if (!window_) return form_.closeResult;

  // The owner's state is remembered so that an owner that was already disabled stays disabled at
  // the end.
  const bool ownerWasEnabled = owner_ != nullptr && IsWindowEnabled(owner_);
  if (ownerWasEnabled) EnableWindow(owner_, FALSE);
  ShowWindow(window_.Get(), SW_SHOWNORMAL);
  // The model picks the starting focus; with no pick, the focus stays wherever showing the window
  // left it.
  if (const std::optional<std::size_t> first = InitiallyFocusedButton(form_)) {
    if (HWND button = GetDlgItem(window_.Get(), ButtonId(*first))) SetFocus(button);
  }

  MSG message{};
  // Messages for the thread's other windows are dispatched here too, so they keep painting while
  // the owner takes no input.
  while (!result_) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    // A value of -1 means GetMessageW failed, and 0 means it took WM_QUIT. Either way the form
    // ends with closeResult.
    if (got <= 0) {
      // The program is ending: leave the quit for the outer loop.
      if (got == 0) PostQuitMessage(static_cast<int>(message.wParam));
      result_ = form_.closeResult;
      break;
    }
    // Keys the model answers never reach IsDialogMessageW, which would otherwise turn Enter and
    // Esc into IDOK and IDCANCEL.
    if (HandledKey(message)) continue;
    // IsDialogMessageW gives Tab, the arrows and Space their dialog behaviour inside this window.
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

std::optional<std::size_t> MessageFormWindow::FocusedButton() const {
  HWND focused = GetFocus();
  if (focused == nullptr || GetParent(focused) != window_.Get()) return std::nullopt;
  // Maps a child id back to a button index. The parent check keeps the controls of other windows
  // out.
  const int index = GetDlgCtrlID(focused) - kFirstMessageButton;
  if (index < 0 || index >= static_cast<int>(form_.buttons.size())) return std::nullopt;
  return static_cast<std::size_t>(index);
}

bool MessageFormWindow::Answered(MessageFormKey key, char16_t character) {
  // The focused button goes along with the key, so the model can answer by it.
  const std::optional<ModalResult> answer = AnswerForKey(form_, key, FocusedButton(), character);
  Finish(answer);
  return answer.has_value();
}

// Enter, Esc and the access keys, typed with or without Alt, for this form.
// Tab and the arrows stay the dialog manager's: they only move the focus.
bool MessageFormWindow::HandledKey(const MSG& message) {
  // Only keys for this form or its children are considered; keys for any other window pass on
  // untouched.
  if (message.hwnd != window_.Get() && !IsChild(window_.Get(), message.hwnd)) return false;
  switch (message.message) {
    case WM_KEYDOWN:
      if (message.wParam != VK_RETURN && message.wParam != VK_ESCAPE) return false;
      // Never on to the dialog manager, which would answer a second time.
      Answered(message.wParam == VK_RETURN ? MessageFormKey::kEnter : MessageFormKey::kEscape);
      return true;
    case WM_CHAR:
    case WM_SYSCHAR:
      // A character the model does not answer goes on to the dialog manager and the controls.
      return Answered(MessageFormKey::kCharacter, static_cast<char16_t>(message.wParam));
    default:
      return false;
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
      // A click or Space on a button; IDCANCEL and IDOK come from the
      // system menu and the dialog manager.
      const int id = LOWORD(wParam);
      // IDCANCEL and IDOK count as Esc and Enter, so the system menu and the dialog manager get
      // the same answers as the keys.
      if (id == IDCANCEL) {
        Answered(MessageFormKey::kEscape);
      } else if (id == IDOK) {
        Answered(MessageFormKey::kEnter);
      } else if (id >= kFirstMessageButton) {
        // AnswerForButton decides the result; an empty answer leaves the form open.
        Finish(AnswerForButton(form_, static_cast<std::size_t>(id - kFirstMessageButton)));
      }
      return 0;
    }
    case DM_GETDEFID: {
      const MessageButton* byDefault = DefaultButton(form_);
      // Returning 0 tells the dialog manager there is no default button. Otherwise the low word is
      // the button's id and the high word is DC_HASDEFID. The index comes from the pointer's
      // distance to buttons.data(), so this holds only while DefaultButton points into
      // form_.buttons.
      if (byDefault == nullptr) return 0;
      return MAKELRESULT(ButtonId(static_cast<std::size_t>(byDefault - form_.buttons.data())),
                         DC_HASDEFID);
    }
    case WM_CLOSE:
      // Returning 0 without calling DefWindowProcW keeps the window alive; Run destroys it once an
      // answer is set.
      Answered(MessageFormKey::kClose);
      return 0;
    case WM_PAINT:
      Paint(window);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

ModalResult RunMessageForm(const MessageForm& form, HWND owner, HFONT font) {
  // The window object lives only for this call, on the stack.
  MessageFormWindow window(form, owner, font);
  return window.Run();
}

}  // namespace kelvo::toolkit::win32

// The window driver of the Win32 backend, in the test program's own process:
// it acts as the user and the system with the messages the system would
// send or post to the backend's native windows, lets the backend's own
// message loop serve them, and reads back what those windows show. The
// windows are found by their control ids (the model's component ids); the
// only thing taken from the model is which name stands for which id.
//
// Time is virtual: the driver is the system's timer too. It moves the
// clock and sends the form the timer message the backend armed, so the
// waits of seconds that the window makes take no time here.
#include <windows.h>
// The common controls need windows.h first.
#include <commctrl.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "base/wide_text.h"
#include "testing/drivers/win32_window_reading.h"
#include "testing/virtual_clock.h"
#include "testing/window_driver.h"
#include "toolkit/display_lines.h"
#include "toolkit/form.h"
#include "toolkit/menu_item.h"
#include "toolkit/text_controls.h"
#include "toolkit/win32/device_change_kind.h"
#include "toolkit/win32/dpi_scale.h"
#include "toolkit/win32/form_window.h"
#include "toolkit/win32/win32_backend.h"
#include "toolkit/win32/window_names.h"

namespace kelvo::testing {
namespace {

using toolkit::Aspect;
using toolkit::Backend;
using toolkit::ComponentId;
using toolkit::Control;
using toolkit::EventLoopHost;
using toolkit::Font;
using toolkit::InputEvent;
using toolkit::MenuItem;
using toolkit::MessageForm;
using toolkit::ModalResult;
using toolkit::Rect;
using toolkit::Size;
using toolkit::win32::DpiScale;
using namespace win32_reading;
namespace win32 = toolkit::win32;

// The driver's own messages to its helper window.
constexpr UINT kSettleCheck = WM_APP + 1;    // the loop ends once nothing else is queued
constexpr UINT kWindowCreated = WM_APP + 2;  // wParam: a window the thread has just made
constexpr wchar_t kHelperClass[] = L"KelvoWin32WindowDriver";
// The system's notice that devices were added or removed somewhere.
constexpr WPARAM kDevicesChanged = 0x0007;
// A loop that posts to itself forever must not hang the test.
constexpr int kMaxSettleRounds = 1000;
// How long the display must say nothing more of the pointer after it was
// moved (at most how long the driver waits for that), and how often the
// driver moves it before it stays.
constexpr ULONGLONG kPointerQuietMs = 30;
constexpr ULONGLONG kPointerSettleMaxMs = 500;
constexpr int kMaxPointerRounds = 5;

LPARAM PointParam(POINT at) { return MAKELPARAM(at.x, at.y); }

POINT CentreOf(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  return {r.right / 2, r.bottom / 2};
}

UINT VirtualKeyOf(EditingKey key) {
  switch (key) {
    case EditingKey::kHome:
      return VK_HOME;
    case EditingKey::kEnd:
      return VK_END;
    case EditingKey::kLeft:
      return VK_LEFT;
    case EditingKey::kRight:
      return VK_RIGHT;
    case EditingKey::kDelete:
      break;
  }
  return VK_DELETE;
}

const wchar_t* CaptionOf(ModalResult result) {
  switch (result) {
    case ModalResult::kYes:
      return L"&Ja";
    case ModalResult::kNo:
      return L"&Nein";
    default:
      return L"OK";
  }
}

// Holds Shift down in the thread's key state, as the system does while
// the user holds it, for the messages handled meanwhile.
class ShiftHeld {
 public:
  explicit ShiftHeld(bool held) : held_(held) {
    if (held_) Set(0x80);
  }
  ~ShiftHeld() {
    if (held_) Set(0);
  }
  ShiftHeld(const ShiftHeld&) = delete;
  ShiftHeld& operator=(const ShiftHeld&) = delete;

 private:
  static void Set(BYTE state) {
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_SHIFT] = state;
    keys[VK_LSHIFT] = state;
    SetKeyboardState(keys);
  }
  bool held_;
};

class Win32Driver final : public WindowDriver, private Backend, private EventLoopHost {
 public:
  Win32Driver() : native_(win32::MakeWin32Backend(clock_)) {
    WNDCLASSW helperClass{};
    helperClass.lpfnWndProc = HelperProcedure;
    helperClass.hInstance = GetModuleHandleW(nullptr);
    helperClass.lpszClassName = kHelperClass;
    RegisterClassW(&helperClass);  // fails harmlessly when registered before
    helper_ = CreateWindowExW(0, kHelperClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    SetWindowLongPtrW(helper_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    current_ = this;
    hook_ = SetWindowsHookExW(WH_CBT, WindowHook, nullptr, GetCurrentThreadId());
    returnHook_ = SetWindowsHookExW(WH_CALLWNDPROCRET, MessageReturned, nullptr,
                                    GetCurrentThreadId());
    HDC screen = GetDC(nullptr);
    scale_ = DpiScale(GetDeviceCaps(screen, LOGPIXELSY));
    ReleaseDC(nullptr, screen);
    // The system's pointer is where the last case left it, and a window
    // shown under it is told at once that the pointer is over whatever
    // control stands there: a case that began so would start with a hover
    // it never made. Every case starts with the pointer in the screen's
    // far corner, away from every window a case shows.
    PlacePointer({GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1});
  }
  ~Win32Driver() override {
    UnhookWindowsHookEx(returnHook_);
    UnhookWindowsHookEx(hook_);
    current_ = nullptr;
    DestroyWindow(helper_);
  }

  Backend& GetBackend() override { return *this; }
  Clock& GetClock() override { return clock_; }
  bool VirtualTime() override { return true; }

  // ---- the user and the system ----
  void Click(std::string_view control) override {
    HWND window = Window(control);
    PostClick(window, CentreOf(window));
    Settle();
  }
  void ClickMenu(std::string_view item) override {
    PostMessageW(Form(), WM_COMMAND, MAKEWPARAM(MenuCommand(item), 0), 0);
    Settle();
  }
  void PickRow(std::string_view list, int row) override {
    Settle();  // the user sees the rows before picking one
    HWND window = Window(list);
    RECT r{};
    if (SendMessageW(window, LB_GETITEMRECT, static_cast<WPARAM>(row),
                     reinterpret_cast<LPARAM>(&r)) == LB_ERR) {
      throw std::out_of_range("no row " + std::to_string(row) + " in " + std::string(list));
    }
    PostClick(window, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    Settle();
  }
  void PressArrow(int delta) override { PressVirtualKey(delta < 0 ? VK_UP : VK_DOWN, false); }
  void PressTab(bool backwards) override { PressVirtualKey(VK_TAB, backwards); }
  void Type(std::u16string_view text) override {
    for (char16_t c : text) {
      HWND target = FocusWindow();
      if (c == 13 || c == 8 || c == u' ') {
        // Keys that have a key of their own: the message loop's
        // translation makes the character, as it does for the user.
        const UINT key = c == 13 ? VK_RETURN : c == 8 ? VK_BACK : VK_SPACE;
        PostMessageW(target, WM_KEYDOWN, key, KeyParam(key, false));
        PostMessageW(target, WM_KEYUP, key, KeyParam(key, true));
      } else {
        PostMessageW(target, WM_CHAR, c, 1);
      }
      Settle();
    }
  }
  void Compose(std::u16string_view text) override {
    for (char16_t c : text) {
      PostMessageW(FocusWindow(), WM_IME_CHAR, c, 1);
      Settle();
    }
  }
  void ClickInto(std::string_view field, std::size_t position) override {
    HWND window = Window(field);
    PostClick(window, CaretPlace(window, position));
    Settle();
  }
  void ClickAfterText(std::string_view field) override {
    HWND window = Window(field);
    RECT area{};
    GetClientRect(window, &area);
    // Right of every line and, in a memo, below the last one.
    const bool memo = (GetWindowLongPtrW(window, GWL_STYLE) & ES_MULTILINE) != 0;
    PostClick(window, {area.right - 2, memo ? area.bottom - 2 : area.bottom / 2});
    Settle();
  }
  void DragOver(std::string_view field, std::size_t from, std::size_t to) override {
    HWND window = Window(field);
    const POINT start = CaretPlace(window, from);
    const POINT end = CaretPlace(window, to);
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, PointParam(start));
    PostMessageW(window, WM_MOUSEMOVE, MK_LBUTTON,
                 PointParam({(start.x + end.x) / 2, (start.y + end.y) / 2}));
    PostMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, PointParam(end));
    PostMessageW(window, WM_LBUTTONUP, 0, PointParam(end));
    Settle();
  }
  void PressKey(EditingKey key, bool shift) override { PressVirtualKey(VirtualKeyOf(key), shift); }
  void MovePointerTo(std::string_view control) override {
    HWND window = Window(control);
    // A group box's own area is its caption line; its middle may be a child's.
    const POINT at = IsGroupBox(window) ? POINT{3, 3} : CentreOf(window);
    MovePointer(window, at, WM_MOUSEMOVE, 0);
  }
  void MovePointerOffControls() override {
    // The menu bar's empty end: over the form, over no control.
    HWND form = Form();
    RECT client{};
    GetClientRect(form, &client);
    POINT at{client.right - 3, -3};
    ClientToScreen(form, &at);
    PlacePointer(at);
    PostMessageW(form, WM_NCMOUSEMOVE, HTMENU, PointParam(at));
    Settle();
  }
  void DoubleClick(std::string_view control, bool shift) override {
    HWND window = Window(control);
    const POINT at = CentreOf(window);
    const WPARAM keys = MK_LBUTTON | (shift ? MK_SHIFT : 0);
    const ShiftHeld held(shift);
    PostMessageW(window, WM_LBUTTONDOWN, keys, PointParam(at));
    PostMessageW(window, WM_LBUTTONUP, keys & ~MK_LBUTTON, PointParam(at));
    PostMessageW(window, WM_LBUTTONDBLCLK, keys, PointParam(at));
    PostMessageW(window, WM_LBUTTONUP, keys & ~MK_LBUTTON, PointParam(at));
    Settle();
  }
  void DeviceChange(toolkit::DeviceChangeKind kind) override {
    // As the system sends it: an arrival or a removal with its device
    // header, any other change (the device tree changed) without one.
    struct {
      DWORD size;
      DWORD deviceType;
      DWORD reserved;
    } header{sizeof header, 5, 0};
    switch (kind) {
      case toolkit::DeviceChangeKind::kArrived:
        SendMessageW(Form(), WM_DEVICECHANGE, win32::kDeviceArrival, reinterpret_cast<LPARAM>(&header));
        break;
      case toolkit::DeviceChangeKind::kRemoved:
        SendMessageW(Form(), WM_DEVICECHANGE, win32::kDeviceRemoveComplete,
                     reinterpret_cast<LPARAM>(&header));
        break;
      case toolkit::DeviceChangeKind::kOther:
        SendMessageW(Form(), WM_DEVICECHANGE, kDevicesChanged, 0);
        break;
    }
    Settle();
  }
  void CloseWindow() override {
    PostMessageW(Form(), WM_CLOSE, 0, 0);
    Settle();
  }
  void AnswerNextDialog(ModalResult result) override { answers_.push_back(result); }
  void LetDueTimersRun() override {
    FireTimer();
    Settle();
  }
  void LetTimePass(int ms) override {
    const std::uint64_t end = clock_.NowMs() + static_cast<std::uint64_t>(std::max(ms, 0));
    // Each due time on the way, in order, as the system's timer would.
    for (int round = 0; round < kMaxSettleRounds; ++round) {
      const std::optional<std::uint64_t> due = host_ != nullptr ? host_->NextDueMs() : std::nullopt;
      if (!due || *due > end) break;
      if (*due > clock_.NowMs()) clock_.Advance(*due - clock_.NowMs());
      LetDueTimersRun();
    }
    if (end > clock_.NowMs()) clock_.Advance(end - clock_.NowMs());
    LetDueTimersRun();
  }
  void WhileNextDialogIsOpen(std::function<void()> step) override {
    whileOpen_.push_back(std::move(step));
  }

  // ---- what the window shows ----
  std::u16string WindowCaption() override { return FromWide(WindowText(Form())); }
  Size ClientSize() override {
    RECT r{};
    GetClientRect(Form(), &r);
    return {scale_.ToDesign(r.right), scale_.ToDesign(r.bottom)};
  }
  // A memo and a status bar have no caption: their window text is their
  // lines and their first panel.
  std::u16string Text(std::string_view control) override {
    HWND window = Window(control);
    const bool memo = IsClass(window, L"Edit") &&
                      (GetWindowLongPtrW(window, GWL_STYLE) & ES_MULTILINE) != 0;
    if (memo || IsClass(window, STATUSCLASSNAMEW)) return u"";
    return FromWide(WindowText(window));
  }
  std::vector<std::u16string> TextLines(std::string_view control) override {
    return toolkit::SplitDisplayLines(Text(control));
  }
  Rect Bounds(std::string_view control) override {
    HWND window = Window(control);
    RECT r{};
    GetWindowRect(window, &r);
    MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
    return {scale_.ToDesign(r.left), scale_.ToDesign(r.top), scale_.ToDesign(r.right - r.left),
            scale_.ToDesign(r.bottom - r.top)};
  }
  bool Showing(std::string_view control) override { return IsWindowVisible(Window(control)) != 0; }
  std::vector<std::u16string> Rows(std::string_view list) override { return ListRows(Window(list)); }
  int CurrentRow(std::string_view list) override { return ListCurrentRow(Window(list)); }
  std::vector<int> SelectedRows(std::string_view list) override {
    return ListSelectedRows(Window(list));
  }
  bool MultipleSelection(std::string_view list) override { return ListSelectsMany(Window(list)); }
  std::vector<std::u16string> MemoLines(std::string_view memo) override {
    const std::u16string text = FromWide(WindowText(Window(memo)));
    return text.empty() ? std::vector<std::u16string>{} : toolkit::SplitMemoText(text);
  }
  std::u16string SelectedText(std::string_view field) override {
    return EditSelectedText(Window(field));
  }
  std::vector<std::u16string> Panels(std::string_view bar) override {
    return StatusPanels(Window(bar));
  }
  bool MenuItemShowing(std::string_view item) override {
    return MenuHolds(GetMenu(Form()), MenuCommand(item));
  }
  std::u16string MenuItemCaption(std::string_view item) override {
    return MenuCaption(GetMenu(Form()), MenuCommand(item));
  }
  // The backend removes a hidden item from the native menu.
  bool ReadsHiddenMenuItems() override { return false; }
  std::string Focused() override {
    HWND focused = GetFocus();
    if (focused == nullptr || focused == form_ || !IsChild(Form(), focused)) return "";
    const int id = GetDlgCtrlID(focused);
    for (const auto& [name, control] : controls_) {
      if (control == id) return name;
    }
    return "";
  }
  std::vector<std::u16string> HintLines() override {
    for (HWND hint : ThreadWindows(win32::kHintWindowClass)) {
      if (IsWindowVisible(hint)) return toolkit::SplitDisplayLines(FromWide(WindowText(hint)));
    }
    return {};
  }
  std::vector<TimedLines> MemoHistory(std::string_view memo) override {
    const auto it = memoHistory_.find(GetDlgCtrlID(Window(memo)));
    return it != memoHistory_.end() ? it->second : std::vector<TimedLines>{};
  }
  std::vector<std::u16string> DialogTexts() override { return dialogs_; }
  bool WindowGone() override { return form_ == nullptr || !IsWindow(form_) || !IsWindowVisible(form_); }

 private:
  // ---- Backend: the native one, with the names of its controls noted ----
  void Connect(EventLoopHost& host) override {
    host_ = &host;
    native_->Connect(*this);
  }
  void FormCreated(const toolkit::Form& form) override {
    menu_.clear();
    for (std::size_t place = 0; place < form.MenuItems().size(); ++place) {
      menu_[form.MenuItems()[place]->Name()] = win32::kFirstMenuCommand + static_cast<UINT>(place);
    }
    native_->FormCreated(form);
  }
  void ControlCreated(const Control& control) override {
    controls_[control.Name()] = control.Id();
    native_->ControlCreated(control);
  }
  void ControlChanged(const Control& control, Aspect aspect) override {
    native_->ControlChanged(control, aspect);
  }
  void MenuItemChanged(const MenuItem& item, Aspect aspect) override {
    native_->MenuItemChanged(item, aspect);
  }
  void FocusChanged(const toolkit::Form& form, const Control* focused) override {
    native_->FocusChanged(form, focused);
  }
  void FormShown(const toolkit::Form& form) override { native_->FormShown(form); }
  void FormClosed(const toolkit::Form& form) override { native_->FormClosed(form); }
  void ShowHint(const Control& control, const std::vector<std::u16string>& lines) override {
    native_->ShowHint(control, lines);
  }
  void HideHint() override { native_->HideHint(); }
  Size MeasureText(const Font& font, std::u16string_view text) override {
    return native_->MeasureText(font, text);
  }
  ModalResult ShowMessageForm(const MessageForm& form) override {
    return native_->ShowMessageForm(form);
  }
  void ShowPendingChanges() override { native_->ShowPendingChanges(); }
  void RunEventLoop() override { native_->RunEventLoop(); }

  // ---- EventLoopHost: the application's, until the driver has settled ----
  void Deliver(const InputEvent& event) override { host_->Deliver(event); }
  char16_t KeyPressInField(ComponentId field, char16_t character) override {
    return host_->KeyPressInField(field, character);
  }
  std::optional<std::uint64_t> NextDueMs() const override { return host_->NextDueMs(); }
  void RunDue() override { host_->RunDue(); }
  bool Finished() const override { return settled_ || host_->Finished(); }

  // ---- finding the windows ----
  HWND Form() {
    if (form_ == nullptr || !IsWindow(form_)) {
      const std::vector<HWND> forms = ThreadWindows(win32::kFormWindowClass);
      form_ = forms.empty() ? nullptr : forms.front();
    }
    if (form_ == nullptr) throw std::logic_error("the form has no window");
    return form_;
  }
  HWND Window(std::string_view name) {
    const auto it = controls_.find(std::string(name));
    if (it == controls_.end()) throw std::out_of_range("no control " + std::string(name));
    HWND window = ChildWithId(Form(), it->second);
    if (window == nullptr) throw std::out_of_range("no window for " + std::string(name));
    return window;
  }
  UINT MenuCommand(std::string_view item) const {
    const auto it = menu_.find(std::string(item));
    if (it == menu_.end()) throw std::out_of_range("no menu item " + std::string(item));
    return it->second;
  }
  HWND FocusWindow() const {
    HWND focused = GetFocus();
    if (focused == nullptr) throw std::logic_error("nothing has the focus");
    return focused;
  }
  static bool IsGroupBox(HWND window) {
    return IsClass(window, L"Button") &&
           (GetWindowLongPtrW(window, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
  }

  // ---- input ----
  static LPARAM KeyParam(UINT key, bool up) {
    const auto scan = static_cast<LPARAM>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
    return 1 | (scan << 16) | (up ? (LPARAM{3} << 30) : 0);
  }
  void PressVirtualKey(UINT key, bool shift) {
    HWND target = FocusWindow();
    const ShiftHeld held(shift);
    PostMessageW(target, WM_KEYDOWN, key, KeyParam(key, false));
    PostMessageW(target, WM_KEYUP, key, KeyParam(key, true));
    Settle();
  }
  static void PostClick(HWND window, POINT at) {
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, PointParam(at));
    PostMessageW(window, WM_LBUTTONUP, 0, PointParam(at));
  }
  void MovePointer(HWND window, POINT at, UINT message, WPARAM hit) {
    POINT onScreen = at;
    ClientToScreen(window, &onScreen);
    PlacePointer(onScreen);
    PostMessageW(window, message, hit, PointParam(at));
    Settle();
  }
  // Puts the system's pointer at `onScreen` and serves the moves the
  // system makes of it first, so that none of them comes later with an
  // old place.
  // Moving the pointer makes the display report it a few times, some of
  // those reports with the place it had before, and the system takes the
  // place of each report it serves for the pointer's. Served in between,
  // they would move the pointer back and forth over the controls. So the
  // driver drops the pointer's reports until the display is quiet and the
  // pointer stays where it was put; the move itself is then one message.
  void PlacePointer(POINT onScreen) {
    for (int round = 0; round < kMaxPointerRounds; ++round) {
      SetCursorPos(onScreen.x, onScreen.y);
      DropPointerReports();
      POINT now{};
      GetCursorPos(&now);
      if (now.x == onScreen.x && now.y == onScreen.y) return;
    }
  }
  static void DropPointerReports() {
    const ULONGLONG start = GetTickCount64();
    ULONGLONG lastReport = start;
    while (GetTickCount64() - lastReport < kPointerQuietMs &&
           GetTickCount64() - start < kPointerSettleMaxMs) {
      MSG report{};
      const auto drop = [&report](UINT first, UINT last) {
        bool dropped = false;
        while (PeekMessageW(&report, nullptr, first, last, PM_REMOVE)) dropped = true;
        return dropped;
      };
      const bool mouse = drop(WM_MOUSEFIRST, WM_MOUSELAST);
      const bool frame = drop(WM_NCMOUSEMOVE, WM_NCMOUSEMOVE);
      const bool tracking = drop(WM_NCMOUSEHOVER, WM_MOUSELEAVE);
      if (mouse || frame || tracking) lastReport = GetTickCount64();
      MsgWaitForMultipleObjectsEx(0, nullptr, 5, QS_MOUSE | QS_POSTMESSAGE, MWMO_INPUTAVAILABLE);
    }
  }

  // The middle of the stretch of the field where a click puts the caret
  // before `position`; in a memo, the place of that character on its line.
  static POINT CaretPlace(HWND window, std::size_t position) {
    RECT area{};
    GetClientRect(window, &area);
    if ((GetWindowLongPtrW(window, GWL_STYLE) & ES_MULTILINE) != 0) {
      const LRESULT place = SendMessageW(window, EM_POSFROMCHAR, position, 0);
      TEXTMETRICW metrics{};
      HDC dc = GetDC(window);
      HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)));
      GetTextMetricsW(dc, &metrics);
      SelectObject(dc, previous);
      ReleaseDC(window, dc);
      return {static_cast<short>(LOWORD(place)),
              static_cast<short>(HIWORD(place)) + static_cast<int>(metrics.tmHeight / 2)};
    }
    const int y = area.bottom / 2;
    int first = -1;
    int last = -1;
    for (int x = 0; x < area.right; ++x) {
      const LRESULT hit = SendMessageW(window, EM_CHARFROMPOS, 0, MAKELPARAM(x, y));
      if (LOWORD(hit) != position) continue;
      if (first < 0) first = x;
      last = x;
    }
    if (first < 0) throw std::logic_error("no place in the field for the caret there");
    return {(first + last) / 2, y};
  }

  // ---- the message loop ----
  // Lets the backend's own loop serve what is queued, until nothing is
  // left; inside a message form, that form's loop is the one waiting
  // below, so the queue is served here as its loop would.
  void Settle() {
    if (OpenDialog() != nullptr) {
      MSG message{};
      for (int round = 0; round < kMaxSettleRounds &&
                          PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE);
           ++round) {
        if (message.message == WM_QUIT) {
          PostQuitMessage(static_cast<int>(message.wParam));
          break;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
      return;
    }
    if (form_ == nullptr || !IsWindow(form_)) {
      if (ThreadWindows(win32::kFormWindowClass).empty()) return;
    }
    const bool wasSettled = settled_;
    settled_ = false;
    settleRounds_ = 0;
    PostMessageW(helper_, kSettleCheck, 0, 0);
    native_->RunEventLoop();
    settled_ = wasSettled;
  }
  // The backend's timer message, as the system sends it once it is due.
  void FireTimer() {
    if (form_ == nullptr && ThreadWindows(win32::kFormWindowClass).empty()) return;
    HWND form = Form();
    if (IsWindow(form)) SendMessageW(form, WM_TIMER, win32::FormWindow::kTimerId, 0);
  }
  // Posted messages come before the system's own input and paint
  // messages, so the check would starve them if it only posted itself
  // again: those are served here first.
  void SettleCheck() {
    MSG message{};
    for (int served = 0; served < kMaxSettleRounds &&
                         PeekMessageW(&message, nullptr, 0, 0,
                                      PM_REMOVE | PM_QS_INPUT | PM_QS_PAINT);
         ++served) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    const bool queued =
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_POSTMESSAGE | PM_QS_SENDMESSAGE);
    if (queued && ++settleRounds_ < kMaxSettleRounds) {
      PostMessageW(helper_, kSettleCheck, 0, 0);
    } else {
      settled_ = true;
    }
  }

  // ---- message forms ----
  HWND OpenDialog() const {
    for (HWND dialog : ThreadWindows(win32::kMessageFormClass)) {
      if (IsWindowVisible(dialog)) return dialog;
    }
    return nullptr;
  }
  // Runs the step for the form that has just opened, notes its title and
  // text, then answers it with a click on the button of the next answer,
  // or closes it by its frame when no answer waits.
  void ServeDialog(HWND dialog) {
    if (!IsWindow(dialog) || !IsClass(dialog, win32::kMessageFormClass)) return;
    if (!whileOpen_.empty()) {
      const std::function<void()> step = std::move(whileOpen_.front());
      whileOpen_.pop_front();
      step();
    }
    std::wstring text;
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
      if (IsClass(child, L"Static")) text += WindowText(child);
    }
    dialogs_.push_back(FromWide(WindowText(dialog) + L": " + text));
    if (answers_.empty()) {
      PostMessageW(dialog, WM_CLOSE, 0, 0);
      return;
    }
    const std::wstring wanted = CaptionOf(answers_.front());
    answers_.pop_front();
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
      if (IsClass(child, L"Button") && WindowText(child) == wanted) {
        PostClick(child, CentreOf(child));
        return;
      }
    }
  }

  static LRESULT CALLBACK HelperProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<Win32Driver*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self != nullptr && message == kSettleCheck) {
      self->SettleCheck();
      return 0;
    }
    if (self != nullptr && message == kWindowCreated) {
      self->ServeDialog(reinterpret_cast<HWND>(wParam));
      return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }
  // Every new window of the thread is looked at once its creator's loop
  // runs: a message form is then shown and waiting for input.
  static LRESULT CALLBACK WindowHook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND && current_ != nullptr) {
      PostMessageW(current_->helper_, kWindowCreated, wParam, 0);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }

  // ---- what a memo showed, and when ----
  static bool IsMemo(HWND window) {
    return window != nullptr && IsClass(window, L"Edit") &&
           (GetWindowLongPtrW(window, GWL_STYLE) & ES_MULTILINE) != 0;
  }
  // Notes the memo's lines when they differ from the last noted.
  void NoteMemo(HWND memo) {
    if (noting_ || !IsMemo(memo)) return;
    noting_ = true;
    const std::u16string text = FromWide(WindowText(memo));
    noting_ = false;
    std::vector<TimedLines>& history = memoHistory_[GetDlgCtrlID(memo)];
    std::vector<std::u16string> lines =
        text.empty() ? std::vector<std::u16string>{} : toolkit::SplitMemoText(text);
    if (!history.empty() && history.back().lines == lines) return;
    history.push_back({clock_.NowMs(), std::move(lines)});
  }
  // A memo changes by the program's text and replacements, and tells its
  // form of every change the user makes.
  static LRESULT CALLBACK MessageReturned(int code, WPARAM wParam, LPARAM lParam) {
    const auto* sent = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION && current_ != nullptr && sent != nullptr) {
      if (sent->message == WM_SETTEXT || sent->message == EM_REPLACESEL) {
        current_->NoteMemo(sent->hwnd);
      } else if (sent->message == WM_COMMAND && HIWORD(sent->wParam) == EN_CHANGE) {
        current_->NoteMemo(reinterpret_cast<HWND>(sent->lParam));
      }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }

  static inline Win32Driver* current_ = nullptr;

  VirtualClock clock_;
  std::unique_ptr<Backend> native_;
  EventLoopHost* host_ = nullptr;
  DpiScale scale_;
  HWND helper_ = nullptr;
  HHOOK hook_ = nullptr;
  HHOOK returnHook_ = nullptr;
  bool noting_ = false;
  std::map<int, std::vector<TimedLines>> memoHistory_;
  HWND form_ = nullptr;
  std::map<std::string, ComponentId> controls_;
  std::map<std::string, UINT> menu_;
  bool settled_ = false;
  int settleRounds_ = 0;
  std::deque<ModalResult> answers_;
  std::deque<std::function<void()>> whileOpen_;
  std::vector<std::u16string> dialogs_;
};

const DriverRegistration kWin32{{"Win32", true, [] { return std::make_unique<Win32Driver>(); }}};

}  // namespace
}  // namespace kelvo::testing

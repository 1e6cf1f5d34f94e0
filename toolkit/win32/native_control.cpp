/*
 * Creates each control's window in its container and subclasses it, so every message first passes
 * Dispatch. Dispatch reports pointer moves, turns left clicks on tab stops into focus input, and
 * hands the rest to the kind's OnMessage before the native procedure. A window property holding
 * the NativeControl lets FromWindow find the control from a handle, and WM_NCDESTROY removes the
 * subclass and the property. Create and Recreate both make the window, then dock it, then let the
 * kind fill it, in that order.
 */
#include "toolkit/win32/native_control.h"

#include "toolkit/win32/common_controls.h"

namespace kelvo::toolkit::win32 {
namespace {

constexpr UINT_PTR kSubclassId = 1;
// Marks a window as a control of this backend and leads back to it.
constexpr wchar_t kControlProperty[] = L"KelvoToolkitControl";

}  // namespace

void NativeControl::Create() {
  window_ = OwnedWindow(MakeWindow(nullptr));
  Dock();
  Fill();
}

void NativeControl::Recreate() {
  // The old window stays alive until the new one exists, so MakeWindow can put the new one right
  // after it. Destroying it last means its WM_NCDESTROY arrives while window_ already holds the
  // new handle, so Dispatch does not forget the new window.
  OwnedWindow old = std::move(window_);
  window_ = OwnedWindow(MakeWindow(old.Get()));
  Dock();
  Fill();
  old.Destroy();
}

HWND NativeControl::MakeWindow(HWND insertAfter) {
  const WindowKind kind = Kind();
  // The model's bounds are converted by the site's scale before creation.
  const Rect place = site_.Scale().ToDevice(model_.Bounds());
  // A hidden model control gets a hidden window. WS_CLIPSIBLINGS keeps overlapping siblings from
  // painting over each other.
  const DWORD style = WS_CHILD | WS_CLIPSIBLINGS | kind.style | (model_.Visible() ? WS_VISIBLE : 0);
  const std::wstring text = ToWide(model_.Text());
  // The model id becomes the child id, which WM_COMMAND and WM_NOTIFY carry to the parent.
  HWND window = CreateWindowExW(kind.exStyle, kind.className, text.c_str(), style, place.left,
                                place.top, place.width, place.height, site_.ContainerOf(model_),
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(model_.Id())),
                                GetModuleHandleW(nullptr), nullptr);
  // Creation failed: window_ stays empty, and Send and CallNative then return 0.
  if (window == nullptr) return nullptr;
  // The property and the subclass data both hold this object's address, so the object must stay
  // alive as long as its window.
  SetPropW(window, kControlProperty, this);
  comctl::SetWindowSubclass(window, SubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
  SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(site_.FontFor(model_.GetFont())),
               FALSE);
  if (insertAfter != nullptr) {
    // The new window goes right after insertAfter in the z-order, which is also the order the
    // dialog manager tabs through.
    SetWindowPos(window, insertAfter, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  return window;
}

NativeControl* NativeControl::FromWindow(HWND window) {
  if (window == nullptr) return nullptr;
  // Windows not made here carry no such property, so GetPropW gives nullptr for them.
  return static_cast<NativeControl*>(GetPropW(window, kControlProperty));
}

LRESULT NativeControl::Send(UINT message, WPARAM wParam, LPARAM lParam) const {
  return window_ ? SendMessageW(window_.Get(), message, wParam, lParam) : 0;
}

LRESULT NativeControl::CallNative(UINT message, WPARAM wParam, LPARAM lParam) const {
  return window_ ? comctl::DefSubclassProc(window_.Get(), message, wParam, lParam) : 0;
}

void NativeControl::Apply(Aspect aspect) {
  switch (aspect) {
    case Aspect::kText:
      SetWindowTextW(window_.Get(), ToWide(model_.Text()).c_str());
      return;
    case Aspect::kBounds:
      // A bottom-aligned control takes its place from the container, not from the model's left and
      // top.
      if (model_.GetAlign() == Align::kBottom) {
        Dock();
      } else {
        PlaceInModelBounds();
      }
      return;
    case Aspect::kVisible:
      // SW_SHOWNA shows the window without activating it.
      ShowWindow(window_.Get(), model_.Visible() ? SW_SHOWNA : SW_HIDE);
      return;
    default:
      // Hints are the hint window's; the other aspects belong to their kinds.
      return;
  }
}

void NativeControl::PlaceInModelBounds() {
  const Rect place = site_.Scale().ToDevice(model_.Bounds());
  SetWindowPos(window_.Get(), nullptr, place.left, place.top, place.width, place.height,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void NativeControl::Dock() {
  // Example: a 400×300 container client area and a device height of 20 place the window at (0,
  // 280), 400 wide and 20 high.
  if (!window_ || model_.GetAlign() != Align::kBottom) return;
  RECT container{};
  GetClientRect(GetParent(window_.Get()), &container);
  const int height = site_.Scale().ToDevice(model_.Bounds().height);
  SetWindowPos(window_.Get(), nullptr, 0, container.bottom - height, container.right, height,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK NativeControl::SubclassProc(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam, UINT_PTR, DWORD_PTR self) {
  // self is the pointer that MakeWindow gave to SetWindowSubclass.
  return reinterpret_cast<NativeControl*>(self)->Dispatch(window, message, wParam, lParam);
}

LRESULT NativeControl::Dispatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_MOUSEMOVE:
      // Each move re-arms leave tracking, which the system drops after one leave message, so the
      // site also hears when the pointer goes.
      TrackLeave(window, false);
      site_.PointerMoved();
      break;
    case WM_NCMOUSEMOVE:
      TrackLeave(window, true);
      site_.PointerMoved();
      break;
    case WM_MOUSELEAVE:
    case WM_NCMOUSELEAVE:
      site_.PointerMoved();
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // Only a tab-stop control asks for the focus. The click still goes on to the native control
      // below.
      if (model_.TabStop()) site_.Deliver(FocusInput{Id(), true});
      break;
    case WM_NCDESTROY:
      // This is the window's last message, so the subclass and the property are removed. window_
      // forgets the handle only when it is the current one; the old window of a Recreate is no
      // longer in window_.
      comctl::RemoveWindowSubclass(window, SubclassProc, kSubclassId);
      RemovePropW(window, kControlProperty);
      if (window == window_.Get()) window_.Forget();
      return comctl::DefSubclassProc(window, message, wParam, lParam);
    default:
      break;
  }
  // The window may be gone by now: a handler can close the form or make
  // this control replace its window.
  if (window != window_.Get()) {
    // IsWindow guards the default call for a window that was destroyed in the meantime.
    return IsWindow(window) ? comctl::DefSubclassProc(window, message, wParam, lParam) : 0;
  }
  // The kind may answer in place of the native control. Its handler can also destroy the window,
  // hence the check after it.
  if (const std::optional<LRESULT> handled = OnMessage(message, wParam, lParam)) return *handled;
  if (!IsWindow(window)) return 0;
  return comctl::DefSubclassProc(window, message, wParam, lParam);
}

void NativeControl::TrackLeave(HWND window, bool nonClient) const {
  TRACKMOUSEEVENT request{};
  request.cbSize = sizeof request;
  request.dwFlags = TME_LEAVE | (nonClient ? TME_NONCLIENT : 0);
  request.hwndTrack = window;
  TrackMouseEvent(&request);
}

}  // namespace kelvo::toolkit::win32

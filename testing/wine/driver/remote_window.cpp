/*
 * Reads windows of another process. SendTo wraps every message in SendMessageTimeoutW, and a
 * failed send reads as zero or empty. TextOf and ReadList rely on the system copying WM_GETTEXT
 * and LB_* buffers across. ReadStatusBar instead allocates a RemoteBuffer in the bar's process,
 * has the bar write into it and copies the bytes back.
 */
#include "testing/wine/driver/remote_window.h"

namespace kelvo::uidriver {
namespace {

// A block of memory in another process, freed with it.
class RemoteBuffer {
 public:
  // If OpenProcess or VirtualAllocEx fails, address_ stays null and Usable is false; callers check
  // that before using the buffer.
  RemoteBuffer(HWND owner, std::size_t size) : size_(size) {
    DWORD processId = 0;
    GetWindowThreadProcessId(owner, &processId);
    process_ =
        OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId);
    if (process_ != nullptr) {
      address_ = VirtualAllocEx(process_, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    }
  }
  // The memory is released before the handle is closed, because VirtualFreeEx needs that handle.
  ~RemoteBuffer() {
    if (address_ != nullptr) VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
    if (process_ != nullptr) CloseHandle(process_);
  }
  // Copies are deleted, since each copy's destructor would free the same block.
  RemoteBuffer(const RemoteBuffer&) = delete;
  RemoteBuffer& operator=(const RemoteBuffer&) = delete;

  bool Usable() const { return address_ != nullptr; }
  LPARAM Address() const { return reinterpret_cast<LPARAM>(address_); }
  void Zero() const {
    const std::vector<char> zeros(size_, 0);
    WriteProcessMemory(process_, address_, zeros.data(), size_, nullptr);
  }
  // size must not exceed size_, the size of the allocated block.
  void ReadInto(void* local, std::size_t size) const {
    ReadProcessMemory(process_, address_, local, size, nullptr);
  }

 private:
  std::size_t size_;
  HANDLE process_ = nullptr;
  void* address_ = nullptr;
};

// SB_GETPARTS is asked for at most this many right edges, and the buffer holds 16 ints.
constexpr int kMostParts = 16;

}  // namespace

std::optional<LRESULT> SendTo(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, kSendTimeoutMs, &result)) {
    return std::nullopt;
  }
  return static_cast<LRESULT>(result);
}

std::wstring ClassOf(HWND window) {
  wchar_t name[128] = {};
  // Class names longer than 127 characters are cut, and the terminating null fills the 128th
  // place.
  GetClassNameW(window, name, 128);
  return name;
}

// The text may change between the two messages (a timer tick sets a new
// caption): a copy that fills the buffer may be cut short, and is read again
// with more room.
std::wstring TextOf(HWND window) {
  // E.g. a length of 10 gives room 74 and a 75-character buffer, so WM_GETTEXT copies at most 74.
  // Fewer than 74 means the whole text fitted, while exactly 74 retries with room 148. A failed
  // send copies 0 and returns an empty string.
  std::size_t room = static_cast<std::size_t>(SendTo(window, WM_GETTEXTLENGTH).value_or(0)) + 64;
  for (;;) {
    std::wstring text(room + 1, L'\0');
    const LRESULT copied =
        SendTo(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data())).value_or(0);
    if (static_cast<std::size_t>(copied) < room) {
      text.resize(static_cast<std::size_t>(copied));
      return text;
    }
    room *= 2;
  }
}

ListState ReadList(HWND list) {
  ListState state;
  state.multiple = (GetWindowLongPtrW(list, GWL_STYLE) & (LBS_EXTENDEDSEL | LBS_MULTIPLESEL)) != 0;
  const auto count = static_cast<int>(SendTo(list, LB_GETCOUNT).value_or(0));
  for (int row = 0; row < count; ++row) {
    // Room to spare: LB_GETTEXT takes no size, and a rescan may put a
    // longer row there between the two messages.
    const LRESULT length = SendTo(list, LB_GETTEXTLEN, row).value_or(0);
    // LB_ERR (-1) or 0 from LB_GETTEXTLEN still leaves the 256 spare characters.
    std::wstring text(static_cast<std::size_t>(length > 0 ? length : 0) + 256, L'\0');
    const LRESULT copied =
        SendTo(list, LB_GETTEXT, row, reinterpret_cast<LPARAM>(text.data())).value_or(0);
    text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
    state.rows.push_back(text);
    // LB_GETSEL is positive for a selected row and LB_ERR on failure, so only positive values
    // count.
    if (SendTo(list, LB_GETSEL, row).value_or(0) > 0) state.selected.push_back(row);
  }
  const UINT currentQuery = state.multiple ? LB_GETCARETINDEX : LB_GETCURSEL;
  state.current = static_cast<int>(SendTo(list, currentQuery).value_or(LB_ERR));
  // A timed-out query, no current row, or an empty list all become -1.
  if (state.current == LB_ERR || count == 0) state.current = -1;
  return state;
}

StatusBarState ReadStatusBar(HWND bar) {
  StatusBarState state;
  RemoteBuffer edges(bar, kMostParts * sizeof(int));
  if (!edges.Usable()) return state;
  const auto parts =
      static_cast<int>(SendTo(bar, SB_GETPARTS, kMostParts, edges.Address()).value_or(0));
  state.rightEdges.resize(static_cast<std::size_t>(parts > 0 ? parts : 0));
  if (!state.rightEdges.empty()) edges.ReadInto(state.rightEdges.data(), parts * sizeof(int));
  for (int part = 0; part < parts; ++part) {
    const LRESULT length = SendTo(bar, SB_GETTEXTLENGTHW, part).value_or(0);
    // The low word of the result is the text length in characters, and one more leaves room for
    // the null; e.g. 5 characters need 6, 12 bytes.
    const std::size_t characters = LOWORD(length) + 1;
    RemoteBuffer text(bar, characters * sizeof(wchar_t));
    std::wstring local(characters, L'\0');
    if (text.Usable()) {
      // Zeroed first, so a failed SB_GETTEXTW reads back as nulls rather than stale bytes.
      text.Zero();
      SendTo(bar, SB_GETTEXTW, part, text.Address());
      text.ReadInto(local.data(), characters * sizeof(wchar_t));
    }
    local.resize(LOWORD(length));
    state.texts.push_back(local);
  }
  return state;
}

HWND FocusOf(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  // GetWindowThreadProcessId with a null pointer returns the thread id, whose GUI state names the
  // focus.
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) return nullptr;
  return info.hwndFocus;
}

}  // namespace kelvo::uidriver

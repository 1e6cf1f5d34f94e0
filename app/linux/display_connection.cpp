/*
 * Decides from environment variables whether a window can open, trying a screenless Qt platform,
 * then X, then Wayland, and stopping at the first that succeeds. Local X displays and Wayland are
 * probed by connecting a Unix socket and closing it at once. Any other X display name gets a full
 * xcb connection. When every check fails, WhyNoDisplay quotes DISPLAY and WAYLAND_DISPLAY as they
 * stand.
 */
#include "app/linux/display_connection.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstddef>
#include <cstdlib>
#include <optional>
#include <cstring>
#include <string_view>

namespace kelvo {
namespace {

std::string_view Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string_view(value) : std::string_view();
}

std::string Described(const char* name) {
  const std::string_view value = Variable(name);
  return value.empty() ? std::string(name) + " unset"
                       : std::string(name) + "=\"" + std::string(value) + "\"";
}

bool ScreenlessPlatform() {
  const std::string_view platform = Variable("QT_QPA_PLATFORM");
  // Only the prefix is compared, so a platform with options such as "vnc:size=800x600" also counts
  // as screenless.
  for (std::string_view screenless : {"offscreen", "minimal", "vnc"}) {
    if (platform.substr(0, screenless.size()) == screenless) return true;
  }
  return false;
}

bool SocketConnects(const std::string& path, bool abstract) {
  sockaddr_un address{};
  const std::size_t offset = abstract ? 1 : 0;
  // The name plus the leading NUL of an abstract address must leave room for the terminating NUL
  // that a filesystem path needs; a name that is too long returns false rather than being cut
  // short.
  if (path.size() + offset >= sizeof address.sun_path) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path + offset, path.data(), path.size());
  // An abstract name counts exactly its bytes after the leading NUL; a filesystem path also counts
  // its terminating NUL, which is already zero from the initializer.
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size() +
                                             (abstract ? 0 : 1));
  const int sock = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (sock < 0) return false;
  const bool connected = connect(sock, reinterpret_cast<const sockaddr*>(&address), length) == 0;
  close(sock);
  return connected;
}

// ":N" and ":N.S" name the local server, whose socket a plain connect finds
// (abstract first, as the server listens on both); a full X handshake would
// cost a start of the window several milliseconds more.
std::optional<bool> LocalXServerListens(std::string_view display) {
  if (display.size() < 2 || display.front() != ':') return std::nullopt;
  // For ":1.0", find returns 2 and substr(1, 1) gives "1"; without a dot, npos - 1 stays huge and
  // takes the rest of the name.
  const std::string_view number = display.substr(1, display.find('.') - 1);
  // Any name that is not a plain number returns nullopt, and XDisplayOpens then falls back to xcb.
  if (number.empty() || number.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  const std::string path = "/tmp/.X11-unix/X" + std::string(number);
  return SocketConnects(path, true) || SocketConnects(path, false);
}

bool XDisplayOpens() {
  const std::string_view display = Variable("DISPLAY");
  if (display.empty()) return false;
  // A local display decides the result by itself; xcb runs only for names that are not local.
  if (const std::optional<bool> local = LocalXServerListens(display)) return *local;
  // xcb_connect reads DISPLAY itself and always returns a connection object, so it is disconnected
  // even when it has an error.
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  const bool opened = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return opened;
}

bool WaylandDisplayOpens() {
  std::string path(Variable("WAYLAND_DISPLAY"));
  if (path.empty()) return false;
  // A relative WAYLAND_DISPLAY names a socket inside XDG_RUNTIME_DIR; without that folder the
  // socket cannot be found.
  if (path.front() != '/') {
    const std::string_view runtime = Variable("XDG_RUNTIME_DIR");
    if (runtime.empty()) return false;
    path = std::string(runtime) + "/" + path;
  }
  return SocketConnects(path, false);
}

}  // namespace

std::string WhyNoDisplay() {
  if (ScreenlessPlatform() || XDisplayOpens() || WaylandDisplayOpens()) return {};
  return "kelvousb-c: cannot open a display (" + Described("DISPLAY") + ", " +
         Described("WAYLAND_DISPLAY") + ")";
}

}  // namespace kelvo

#include "app/linux/display_connection.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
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
  for (std::string_view screenless : {"offscreen", "minimal", "vnc"}) {
    if (platform.substr(0, screenless.size()) == screenless) return true;
  }
  return false;
}

bool XDisplayOpens() {
  if (Variable("DISPLAY").empty()) return false;
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  const bool opened = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return opened;
}

bool WaylandDisplayOpens() {
  std::string path(Variable("WAYLAND_DISPLAY"));
  if (path.empty()) return false;
  if (path.front() != '/') {
    const std::string_view runtime = Variable("XDG_RUNTIME_DIR");
    if (runtime.empty()) return false;
    path = std::string(runtime) + "/" + path;
  }
  sockaddr_un address{};
  if (path.size() >= sizeof address.sun_path) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int sock = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (sock < 0) return false;
  const bool opened = connect(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(sock);
  return opened;
}

}  // namespace

std::string WhyNoDisplay() {
  if (ScreenlessPlatform() || XDisplayOpens() || WaylandDisplayOpens()) return {};
  return "kelvousb-c: cannot open a display (" + Described("DISPLAY") + ", " +
         Described("WAYLAND_DISPLAY") + ")";
}

}  // namespace kelvo

#pragma once
// The packaged cpp-httplib reads a request's header lines without a bound
// on their number: one connection that keeps sending headers grows the
// service's memory without end. These servers serve each connection with a
// stream of our own that hands the library at most `requestBytes` per
// request (headers and body together) and fails the read beyond, so the
// library answers and closes. Everything else, parsing included, stays the
// library's: only the connection's loop and its socket reads are ours.
// Internal to the face.
#include <httplib.h>

#include <cstddef>

namespace kelvo::web {

class BoundedServer final : public httplib::Server {
 public:
  explicit BoundedServer(std::size_t requestBytes) : requestBytes_(requestBytes) {}

 private:
  bool process_and_close_socket(socket_t sock) override;
  std::size_t requestBytes_;
};

class BoundedSslServer final : public httplib::SSLServer {
 public:
  BoundedSslServer(const char* certFile, const char* keyFile, std::size_t requestBytes)
      : httplib::SSLServer(certFile, keyFile), requestBytes_(requestBytes) {}

 private:
  bool process_and_close_socket(socket_t sock) override;
  std::size_t requestBytes_;
};

}  // namespace kelvo::web

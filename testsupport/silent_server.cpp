// SPDX-License-Identifier: GPL-2.0-or-later
#include "silent_server.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace testsupport {

int bind_loopback(int& port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose a free port; getsockname() then overwrites `address` with the
  // one chosen, in network byte order.
  address.sin_port = 0;
  socklen_t size = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    close(fd);
    throw std::runtime_error("cannot bind 127.0.0.1");
  }
  port = ntohs(address.sin_port);
  return fd;
}

SilentServer::SilentServer() {
  socket_ = bind_loopback(port_);
  if (listen(socket_, 64) != 0) {
    // A constructor that throws gets no destructor call, so the socket has to be closed here.
    close(socket_);
    throw std::runtime_error("listen failed");
  }
}

SilentServer::~SilentServer() {
  close(socket_);
}

std::string SilentServer::url(const std::string& prefix) const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/" + prefix;
}

int closed_port() {
  int port = 0;
  // The socket is closed without ever listening, and only its number is kept. Nothing reserves the
  // port afterwards, so use it soon.
  close(bind_loopback(port));
  return port;
}

}  // namespace testsupport

// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A TCP listener on 127.0.0.1 that never accepts: the kernel completes each connection, so a
// client connects, sends its request and then waits for an answer that never comes. It stands
// for a server that hangs, to show that a client's own time limits end the wait.

#include <string>

namespace testsupport {

class SilentServer {
 public:
  SilentServer();
  ~SilentServer();
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;

  int port() const { return port_; }
  std::string url(const std::string& prefix = "") const;

 private:
  int socket_ = -1;
  int port_ = 0;
};

// A socket bound to a free port of 127.0.0.1, not yet listening; the port is written to `port`.
int bind_loopback(int& port);

// A port of 127.0.0.1 on which nothing listens at the moment of the call, so that a
// connection to it is refused.
int closed_port();

}  // namespace testsupport

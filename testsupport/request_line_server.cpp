// SPDX-License-Identifier: GPL-2.0-or-later
#include "request_line_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "silent_server.h"

namespace testsupport {
namespace {

void send_all(int connection, const std::string& bytes) {
  size_t sent = 0;
  // send() may take only part of the bytes. With MSG_NOSIGNAL a client that has gone gives an
  // error, which ends the sending quietly, rather than a SIGPIPE that would end the test.
  while (sent < bytes.size()) {
    ssize_t n = send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
}

}  // namespace

RequestLineServer::RequestLineServer() {
  socket_ = bind_loopback(port_);
  if (listen(socket_, 64) != 0 || pipe2(stop_pipe_, O_CLOEXEC) != 0) {
    // The destructor does not run when a constructor throws, so the socket is closed here.
    close(socket_);
    throw std::runtime_error("RequestLineServer: listen failed");
  }
  // The socket is listening before the thread starts, so a client may connect as soon as the
  // constructor returns; the kernel queues it until accept4().
  thread_ = std::thread([this] {
    for (;;) {
      pollfd fds[2] = {{socket_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
      // The wait has no time limit; a byte in the stop pipe ends it. The stop is tested before the
      // accept, so connections still queued then get no answer.
      if (poll(fds, 2, -1) < 0 || fds[1].revents != 0) return;
      int connection = accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) continue;
      answer(connection);
      close(connection);
    }
  });
}

RequestLineServer::~RequestLineServer() {
  // Without this byte the thread would wait in poll() and join() would never return. The
  // descriptors are closed only after the join, when the thread no longer uses them.
  if (write(stop_pipe_[1], "x", 1) != 1) std::terminate();
  thread_.join();
  close(stop_pipe_[0]);
  close(stop_pipe_[1]);
  close(socket_);
}

std::string RequestLineServer::url(const std::string& prefix) const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/" + prefix;
}

void RequestLineServer::serve(const std::string& target, const std::string& body) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A second call for the same target replaces the body, also while the server runs.
  bodies_[target] = body;
}

std::vector<std::string> RequestLineServer::targets() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return targets_;
}

// One request per connection: the head is read up to its blank line, and the answer
// closes the connection.
void RequestLineServer::answer(int connection) {
  std::string head;
  char buffer[4096];
  // The whole head is searched after each read, so a blank line split between two reads is found.
  // Reading also stops once 65536 bytes are reached.
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < (1 << 16)) {
    ssize_t n = recv(connection, buffer, sizeof buffer, 0);
    // A client that leaves before its blank line gets no answer, and its target is not recorded.
    if (n <= 0) return;
    head.append(buffer, static_cast<size_t>(n));
  }
  // "GET TARGET HTTP/1.1"
  const size_t start = head.find(' ') + 1;
  // For "GET /r/h%23x.zip HTTP/1.1" start is 4 and end is 16, which gives the 12 characters
  // "/r/h%23x.zip".
  const size_t end = head.find(' ', start);
  const std::string target = head.substr(start, end - start);
  std::string body;
  bool found = false;
  {
    // The target is recorded before the answer goes out, so a client that has its answer finds it
    // in targets(). The body is copied so that the lock is not held while sending.
    std::lock_guard<std::mutex> lock(mutex_);
    targets_.push_back(target);
    auto it = bodies_.find(target);
    if (it != bodies_.end()) {
      body = it->second;
      found = true;
    }
  }
  send_all(connection, std::string(found ? "HTTP/1.1 200 OK" : "HTTP/1.1 404 Not Found") +
                           "\r\nContent-Length: " + std::to_string(body.size()) +
                           "\r\nConnection: close\r\n\r\n" + body);
}

}  // namespace testsupport

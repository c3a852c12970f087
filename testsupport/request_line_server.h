// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// An HTTP server on 127.0.0.1 that keeps the request target of every request exactly as the
// client sent it, escapes and all (the folder server sees only the decoded path). It answers
// the targets it was given with their bodies, and every other one with 404.

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class RequestLineServer {
 public:
  RequestLineServer();
  ~RequestLineServer();
  RequestLineServer(const RequestLineServer&) = delete;
  RequestLineServer& operator=(const RequestLineServer&) = delete;

  // http://127.0.0.1:PORT/ followed by prefix.
  std::string url(const std::string& prefix = "") const;
  // Answers GET requests for exactly this target (for example "/r/h%23x.zip").
  void serve(const std::string& target, const std::string& body);
  // The request targets seen so far, in order.
  std::vector<std::string> targets() const;

 private:
  void answer(int connection);

  int socket_ = -1;
  int port_ = 0;
  int stop_pipe_[2] = {-1, -1};
  std::thread thread_;
  mutable std::mutex mutex_;
  std::map<std::string, std::string> bodies_;
  std::vector<std::string> targets_;
};

}  // namespace testsupport

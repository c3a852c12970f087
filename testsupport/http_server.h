// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// An HTTP server on 127.0.0.1, on a free port, in a thread of the test process. It serves
// the files of one folder; a test may answer chosen paths itself (errors, short bodies,
// dropped connections) through a handler.

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace testsupport {

class HttpServer {
 public:
  explicit HttpServer(std::string root_dir);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  int port() const { return port_; }
  // http://127.0.0.1:PORT/ followed by prefix.
  std::string url(const std::string& prefix = "") const;

  // Answers GET requests for exactly this path (for example "/repo/index.lst") itself.
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
  void on_get(const std::string& path, Handler handler);

  // Paths of the GET requests seen so far, in order.
  std::vector<std::string> requests() const;

 private:
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::map<std::string, Handler> handlers_;
};

}  // namespace testsupport

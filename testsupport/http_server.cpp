// SPDX-License-Identifier: GPL-2.0-or-later
#include "http_server.h"

#include <httplib.h>

#include <stdexcept>

namespace testsupport {

HttpServer::HttpServer(std::string root_dir) : server_(std::make_unique<httplib::Server>()) {
  // Each request is noted before it is answered: noted after (as a logger does), the client
  // could have its answer, and the program under test could have ended, before the test
  // reads the requests.
  // Handlers registered by the test come first; everything else is a file of the folder.
  server_->set_pre_routing_handler(
      [this](const httplib::Request& request, httplib::Response& response) {
        Handler handler;
        {
          std::lock_guard<std::mutex> lock(mutex_);
          requests_.push_back(request.path);
          auto it = handlers_.find(request.path);
          if (it == handlers_.end()) return httplib::Server::HandlerResponse::Unhandled;
          handler = it->second;
        }
        handler(request, response);
        return httplib::Server::HandlerResponse::Handled;
      });
  if (!server_->set_mount_point("/", root_dir))
    throw std::runtime_error("HttpServer: no such folder " + root_dir);
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("HttpServer: cannot bind 127.0.0.1");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::yield();
}

HttpServer::~HttpServer() {
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

std::string HttpServer::url(const std::string& prefix) const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/" + prefix;
}

void HttpServer::on_get(const std::string& path, Handler handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  handlers_[path] = std::move(handler);
}

std::vector<std::string> HttpServer::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

}  // namespace testsupport

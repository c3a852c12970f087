// SPDX-License-Identifier: GPL-2.0-or-later
// A loopback HTTP server for the benchmarks: serves one folder on 127.0.0.1, on a free
// port that it prints as its first line of output, until its standard input ends. Both
// sides of every comparison fetch from it, so its own cost falls on both alike.
//
//     bench_serve FOLDER

#include <httplib.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: bench_serve FOLDER\n";
    return 1;
  }
  httplib::Server server;
  if (!server.set_mount_point("/", argv[1])) {
    std::cerr << "bench_serve: no such folder " << argv[1] << "\n";
    return 1;
  }
  const int port = server.bind_to_any_port("127.0.0.1");
  if (port <= 0) {
    std::cerr << "bench_serve: cannot bind 127.0.0.1\n";
    return 1;
  }
  // The harness holds our standard input open while it needs us; its end, however the
  // harness ended, stops the server, so no server outlives a run.
  std::thread watcher([&server] {
    std::string ignored;
    while (std::getline(std::cin, ignored)) {
    }
    server.stop();
  });
  std::cout << port << std::endl;
  server.listen_after_bind();
  watcher.join();
  return 0;
}

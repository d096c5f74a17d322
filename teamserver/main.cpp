// veldo-teamserver: wires the HTTP server to the request handlers.
#include <cstdio>

#include "teamserver/http/server.hpp"

int main() {
  using namespace veldo::teamserver;
  http::Router router;
  http::Server server(std::move(router));
  server.listen("127.0.0.1", 8080);
  std::printf("listening on http://%s:%u\n", server.address().c_str(), unsigned(server.port()));
  std::fflush(stdout);
  server.run(1);
}

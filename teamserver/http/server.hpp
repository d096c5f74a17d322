#pragma once
// The HTTP server: one io_context run by a few threads, an acceptor that hands each
// connection its own strand, the router and the registry of open event streams.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "teamserver/http/connection.hpp"
#include "teamserver/http/limits.hpp"
#include "teamserver/http/router.hpp"
#include "teamserver/http/streams.hpp"

namespace veldo::teamserver::http {

class Server {
 public:
  Server(Router router, Limits limits = {});
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds and listens; throws std::runtime_error with a readable reason on failure.
  // Port 0 takes a free port (port() tells which).
  void listen(const std::string& address, std::uint16_t port);
  std::uint16_t port() const { return port_; }
  std::string address() const { return address_; }
  // Runs the event loop on `threads` threads (the caller's own among them) until stop().
  void run(unsigned threads);
  // Starts the loop on background threads and returns at once (tests, benchmarks).
  void start(unsigned threads);
  // Stops accepting, ends every connection and the loop; safe from any thread or a
  // signal handler's strand.
  void stop();
  StreamRegistry& streams() { return streams_; }
  boost::asio::io_context& context() { return io_; }

 private:
  void accept();
  Outcome answer(const Request& request) const;

  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor acceptor_;
  boost::asio::steady_timer acceptRetry_;
  Router router_;
  Limits limits_;
  Connection::Dispatch dispatch_;
  StreamRegistry streams_;
  std::vector<std::thread> threads_;
  std::uint16_t port_ = 0;
  std::string address_;
};

}  // namespace veldo::teamserver::http

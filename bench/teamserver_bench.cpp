// The team server's event streams: N devices hold a stream open on one process; how
// much memory each stream costs the server, and how long one publish takes to reach
// every device. The devices live in a child process (its own descriptor limit), forked
// before the server starts its threads; it reports over a pipe when every stream has
// its greeting and, after each publish, when every stream has the event.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "teamserver/http/server.hpp"

namespace {

using namespace veldo::teamserver;

// The greeting carries '!', every published event '~': the headers carry neither.
constexpr std::string_view kGreeting = "data: !\n\n";
constexpr std::string_view kEvent = "data: ~\n\n";

// Heap bytes in use (glibc's count): exact where the resident size moves by whole
// pages and arenas. The kernel's socket buffers are not in it.
long heapBytes() { return static_cast<long>(::mallinfo2().uordblks); }

// The devices: opens `n` streams to the port read from `ctl`, then writes 'c' to
// `done` when all are greeted and 'p' each time all have the next event. Ends when
// `ctl` closes.
[[noreturn]] void devices(int n, int ctl, int done) {
  std::uint16_t port = 0;
  if (::read(ctl, &port, sizeof port) != sizeof port) ::_exit(1);
  int ep = ::epoll_create1(0);
  std::string request = "GET /events/bench HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  for (int i = 0; i < n; ++i) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) ::_exit(2);
    if (::write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size())) ::_exit(3);
    ::fcntl(fd, F_SETFL, O_NONBLOCK);
    epoll_event ev{EPOLLIN, {.fd = fd}};
    ::epoll_ctl(ep, EPOLL_CTL_ADD, fd, &ev);
  }
  epoll_event ctlEv{EPOLLIN, {.fd = ctl}};
  ::epoll_ctl(ep, EPOLL_CTL_ADD, ctl, &ctlEv);
  long greeted = 0, events = 0, rounds = 0;
  std::vector<epoll_event> ready(1024);
  char buf[4096];
  for (;;) {
    int k = ::epoll_wait(ep, ready.data(), static_cast<int>(ready.size()), -1);
    for (int i = 0; i < k; ++i) {
      int fd = ready[static_cast<std::size_t>(i)].data.fd;
      if (fd == ctl) ::_exit(0);  // the benchmark is over
      for (;;) {
        ssize_t got = ::read(fd, buf, sizeof buf);
        if (got <= 0) break;
        for (ssize_t b = 0; b < got; ++b) {
          greeted += buf[b] == '!';
          events += buf[b] == '~';
        }
      }
    }
    if (greeted == n) {
      greeted = -1;
      if (::write(done, "c", 1) != 1) ::_exit(4);
    }
    if (greeted < 0 && events == (rounds + 1) * n) {
      ++rounds;
      if (::write(done, "p", 1) != 1) ::_exit(4);
    }
  }
}

void BM_PublishToOpenStreams(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const unsigned threads = static_cast<unsigned>(state.range(1));
  int ctl[2], done[2];
  if (::pipe(ctl) != 0 || ::pipe(done) != 0) throw std::runtime_error("pipe");
  pid_t child = ::fork();
  if (child == 0) {
    ::close(ctl[1]);
    ::close(done[0]);
    devices(n, ctl[0], done[1]);
  }
  ::close(ctl[0]);
  ::close(done[1]);
  {
    http::Router router;
    router.add("GET", "/events/:channel", [](const http::Request&, const http::Params& p) {
      http::Reply head;
      head.body = kGreeting;
      return http::Outcome{head, std::string(p.get("channel"))};
    });
    http::Server server(std::move(router));
    server.listen("127.0.0.1", 0);
    server.start(threads);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    long before = heapBytes();
    std::uint16_t port = server.port();
    if (::write(ctl[1], &port, sizeof port) != sizeof port) throw std::runtime_error("write");
    char c = 0;
    if (::read(done[0], &c, 1) != 1 || c != 'c') {
      state.SkipWithError("the devices could not all connect");
    } else {
      long after = heapBytes();
      state.counters["streams"] = static_cast<double>(server.streams().count("bench"));
      state.counters["bytes_per_stream"] = static_cast<double>(after - before) / n;
      for (auto _ : state) {
        server.streams().publish("bench", kEvent);
        if (::read(done[0], &c, 1) != 1) {
          state.SkipWithError("the devices stopped");
          break;
        }
      }
    }
    ::close(ctl[1]);  // the devices end
    ::waitpid(child, nullptr, 0);
  }
  ::close(done[0]);
}

BENCHMARK(BM_PublishToOpenStreams)
    ->ArgNames({"streams", "threads"})
    ->Args({1000, 1})
    ->Args({10000, 1})
    ->Args({10000, 4})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();

// The loopback server as the page uses it: operations over HTTP on a kept-alive
// connection, next to many open pages and idle connections, and sales under load.
//
// BM_TrivialCall/0: `prefs.get` on one kept-alive connection (the page's fetch); /1 on a
// new connection for every call.
// BM_TrivialCallUnderLoad: the same kept-alive call while 50 event streams and 200 idle
// connections are open, 50 of them sending a request header one byte every 20 ms.
// BM_SalesOverHttp: `inventory.sell` of one unit from 4 kept-alive connections at once,
// for 2,000 sales; the counter sales_per_s is the rate the server kept up.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/http_client.hpp"
#include "bench/measure.hpp"
#include "core/api/program.hpp"
#include "host/wiring.hpp"

namespace veldo::bench {
namespace {

// The steady clock never jumps when the system time is set, so a difference taken from it cannot
// come out negative.
double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One running program on a fresh data folder, with a session.
struct Served {
  std::filesystem::path dir;
  std::unique_ptr<api::Program> program;
  std::thread thread;
  Session session;

  // Order matters: stop() is what lets run() return, the join waits for that, and only then is the
  // program destroyed, because the thread holds a bare pointer to it. The folder goes last, once
  // the program is gone. The guards cover a start that failed, with no program and no thread.
  ~Served() {
    if (program) program->stop();
    if (thread.joinable()) thread.join();
    program.reset();
    std::error_code ec;
    // The error_code overload reports a failed removal without throwing; an exception leaving a
    // destructor would end the process.
    std::filesystem::remove_all(dir, ec);
  }

  std::string request(std::string_view op, const std::string& body) const { return session.request(op, body); }
  std::optional<std::string> call(Conn& c, std::string_view op, const std::string& body) const {
    return session.call(c, op, body);
  }
};

Served* served(benchmark::State& state) {
  // One program serves every benchmark of the process: the first call starts it, later calls
  // return the same one, and static destruction at exit stops it and removes its folder.
  static std::unique_ptr<Served> s;
  if (s) return s.get();
  s = std::make_unique<Served>();
  s->dir = std::filesystem::temp_directory_path() / ("veldo-server-bench-" + api::randomHex(6));
  api::ProgramOptions options;
  options.dataDir = s->dir.string();
  options.wiring = host::programWiring(nullptr);
  std::string error;
  s->program = api::Program::start(options, embed::Bundle(), &error);
  if (!s->program) {
    state.SkipWithError(error.c_str());
    // Runs the destructor, which here has just the folder to remove, and leaves the pointer empty,
    // so the next benchmark tries a start of its own.
    s.reset();
    return nullptr;
  }
  // The thread must be running before openSession below, which needs the program to answer on its
  // port.
  s->thread = std::thread([p = s->program.get()] { p->run(); });
  auto session = openSession(s->program->port(), s->program->newLaunchUrl());
  if (!session) {
    state.SkipWithError("no session");
    return nullptr;
  }
  s->session = *session;
  return s.get();
}

const std::string kTrivialBody = R"({"key":"veldo:ui:menuCollapsed","fallback":false})";

// Takes seconds and reports milliseconds: 0.0025 becomes 2.5. Over 2,000 calls, about 20 are
// slower than p99.
void report(benchmark::State& state, const std::vector<double>& seconds) {
  state.counters["median_ms"] = percentile(seconds, 0.5) * 1000;
  state.counters["p99_ms"] = percentile(seconds, 0.99) * 1000;
  state.counters["max_ms"] = percentile(seconds, 1.0) * 1000;
}

void BM_TrivialCall(benchmark::State& state) {
  Served* s = served(state);
  if (!s) return;
  bool fresh = state.range(0) == 1;
  auto kept = std::make_unique<Conn>(s->program->port());
  std::vector<double> seconds;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    // Inside the timed span, so /1 also pays for opening the new connection and for closing the
    // previous one, which the assignment destroys.
    if (fresh) kept = std::make_unique<Conn>(s->program->port());
    auto reply = s->call(*kept, "prefs.get", kTrivialBody);
    double t = secondsSince(start);
    state.SetIterationTime(t);
    seconds.push_back(t);
    // No reply at all and a reply without this exact text, spaces included, both count as failure.
    if (!reply || reply->find("\"ok\":true") == std::string::npos) {
      state.SkipWithError("the call failed");
      break;
    }
  }
  report(state, seconds);
}

void BM_TrivialCallUnderLoad(benchmark::State& state) {
  Served* s = served(state);
  if (!s) return;
  int port = s->program->port();
  std::vector<std::unique_ptr<Conn>> streams, idle, slow;
  for (int i = 0; i < 50; ++i) {
    streams.push_back(std::make_unique<Conn>(port));
    streams.back()->send("GET /api/events HTTP/1.1\r\nHost: " + s->session.host + "\r\nCookie: " + s->session.cookie +
                         "\r\n\r\n");
    // Waits for the stream's first event, so that all 50 are being served before the timing
    // starts.
    if (!streams.back()->readUntil("event: state")) {
      state.SkipWithError("an event stream did not open");
      return;
    }
  }
  // These 150 and the 50 slow ones below make up the 200 connections.
  for (int i = 0; i < 150; ++i) idle.push_back(std::make_unique<Conn>(port));
  for (int i = 0; i < 50; ++i) {
    slow.push_back(std::make_unique<Conn>(port));
    // The blank line that would end the headers is never sent, so the server keeps waiting for the
    // rest of each request.
    slow.back()->send("POST /api/prefs.get HTTP/1.1\r\nHost: " + s->session.host + "\r\n");
  }
  std::atomic<bool> done{false};
  // Captures done and slow by reference, so it has to be joined before they go out of scope. The
  // early returns all come before this point, and a failed call breaks out of the loop to reach
  // the join; destroying a joinable thread would terminate the process.
  std::thread dribbler([&] {
    while (!done) {
      for (auto& c : slow) c->send("x");
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  Conn kept(port);
  std::vector<double> seconds;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    auto reply = s->call(kept, "prefs.get", kTrivialBody);
    double t = secondsSince(start);
    state.SetIterationTime(t);
    seconds.push_back(t);
    if (!reply || reply->find("\"ok\":true") == std::string::npos) {
      state.SkipWithError("the call failed");
      break;
    }
  }
  done = true;
  dribbler.join();
  report(state, seconds);
}

void BM_SalesOverHttp(benchmark::State& state) {
  Served* s = served(state);
  if (!s) return;
  int port = s->program->port();
  Conn setup(port);
  auto today = s->call(setup, "i18n.today", "{}");
  auto created = s->call(setup, "products.create",
                         R"({"name":"Bench tea","unit":"box","type":"Drink","buyPrice":"40","sellPrice":"60"})");
  if (!today || !created) {
    state.SkipWithError("setup failed");
    return;
  }
  std::string id = replyField(*created, "id"), date = replyField(*today, "today");
  // A stock of 1,000,000 is far above the 2,000 units sold, so no sale fails for want of stock.
  std::string entry = R"({"productId":")" + id + R"(","qty":"1000000","jalaliDate":")" + date +
                      R"(","money":{"amount":"1","cash":""}})";
  auto stocked = s->call(setup, "inventory.entry", entry);
  if (!stocked || stocked->find("\"ok\":true") == std::string::npos) {
    state.SkipWithError(("stock entry failed: " + stocked.value_or("")).c_str());
    return;
  }
  // Every client sends this same body, so all the sales draw on one product's stock.
  std::string sale = R"({"productId":")" + id + R"(","qty":"1","jalaliDate":")" + date + R"(","amount":"60"})";
  constexpr int kClients = 4, kSalesEach = 500;
  for (auto _ : state) {
    std::atomic<int> failed{0};
    auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c)
      clients.emplace_back([&] {
        // Each client has its own connection, opened within the timed span along with the thread's
        // start.
        Conn conn(port);
        for (int i = 0; i < kSalesEach; ++i) {
          auto r = s->call(conn, "inventory.sell", sale);
          if (!r || r->find("\"ok\":true") == std::string::npos) ++failed;
        }
      });
    // All clients must have finished before the time is taken and failed is read.
    for (auto& t : clients) t.join();
    double t = secondsSince(start);
    state.SetIterationTime(t);
    // 4 × 500 = 2,000 sales; finished in 4 s, that gives 500 per second.
    state.counters["sales_per_s"] = kClients * kSalesEach / t;
    if (failed) state.SkipWithError("a sale failed");
  }
}

// With a fixed iteration count the library does not rerun the function to find one, so the setup
// before each loop is not repeated for that.
BENCHMARK(BM_TrivialCall)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2000);
BENCHMARK(BM_TrivialCallUnderLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1000);
BENCHMARK(BM_SalesOverHttp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace veldo::bench

BENCHMARK_MAIN();

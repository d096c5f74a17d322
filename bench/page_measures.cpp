#include "bench/page_measures.hpp"

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/generator/workspace_generator.hpp"
#include "bench/http_client.hpp"
#include "bench/measure.hpp"
#include "bench/page_views.hpp"
#include "core/api/program.hpp"
#include "core/store/json_text.hpp"
#include "core/store/keys.hpp"
#include "host/wiring.hpp"

namespace veldo::bench {
namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

constexpr int kReplyWaitMs = 600'000;  // a cold view on the large workspace may take long

bool replyOk(const std::optional<std::string>& reply) {
  return reply && reply->find("\"ok\":true") != std::string::npos;
}

std::string replyError(const std::optional<std::string>& reply) {
  if (!reply) return "no reply";
  std::string e = replyField(*reply, "error");
  return e.empty() ? reply->substr(0, 200) : e;
}

// ---------------------------------------------------------------------------------------
// Child side: one running program on a data folder, with a session.

struct Running {
  std::unique_ptr<api::Program> program;
  std::thread thread;
  Session session;

  ~Running() {
    if (program) program->stop();
    if (thread.joinable()) thread.join();
  }
};

std::unique_ptr<Running> startProgram(const std::string& dataDir) {
  auto r = std::make_unique<Running>();
  api::ProgramOptions options;
  options.dataDir = dataDir;
  options.wiring = host::programWiring(nullptr);
  std::string error;
  r->program = api::Program::start(options, embed::Bundle(), &error);
  if (!r->program) {
    std::fprintf(stderr, "veldo bench: the program did not start: %s\n", error.c_str());
    return nullptr;
  }
  r->thread = std::thread([p = r->program.get()] { p->run(); });
  auto session = openSession(r->program->port(), r->program->newLaunchUrl());
  if (!session) {
    std::fprintf(stderr, "veldo bench: no session from the launch address\n");
    return nullptr;
  }
  r->session = *session;
  return r;
}

// Results go to the parent as tab-separated lines on stdout.
void emit(const std::vector<std::string>& fields) {
  std::string line;
  for (const auto& f : fields) line += (line.empty() ? "" : "\t") + f;
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  std::fprintf(stderr, "  %s\n", line.c_str());  // progress: a long run shows where it is
}

std::string num(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

// The sale the inventory page's stock-out form sends: one unit of a product made for the
// benchmark (stocked enough for every sale of a run), priced, paid in cash into the first
// account, for a known customer.
struct SaleSetup {
  std::string body;
  std::string error;
};

SaleSetup prepareSale(Running& r) {
  SaleSetup out;
  const Session& s = r.session;
  Conn c(r.program->port());
  auto today = s.call(c, "i18n.today", "{}");
  auto created =
      s.call(c, "products.create",
             R"({"name":"Bench tea","unit":"box","type":"Drink","buyPrice":"40","sellPrice":"60"})", kReplyWaitMs);
  if (!replyOk(today) || !replyOk(created)) {
    out.error = "setup: " + replyError(replyOk(today) ? created : today);
    return out;
  }
  std::string id = replyField(*created, "id"), date = replyField(*today, "today");
  JsonObject entry{{"productId", id},
                   {"qty", "10000000"},
                   {"jalaliDate", date},
                   {"money", JsonObject{{"amount", "1"}, {"cash", ""}}}};
  auto stocked = s.call(c, "inventory.entry", toJsonText(entry), kReplyWaitMs);
  if (!replyOk(stocked)) {
    out.error = "stock entry: " + replyError(stocked);
    return out;
  }
  // The first account and the first customer of the workspace, read on the core thread.
  auto [account, customer] = r.program->loop().call([&] {
    store::Store& st = r.program->store();
    std::string accountId, name;
    st.forEachRecordText(store::workspaceKey(kGeneratedWorkspace, "accounts"),
                         [&](std::string_view identity, std::string_view) {
                           accountId = std::string(identity);
                           return false;
                         });
    st.forEachRecordText(store::workspaceKey(kGeneratedWorkspace, "persons"),
                         [&](std::string_view, std::string_view text) {
                           auto p = parseJsonText(text);
                           if (!p || !p->is_object() || !p->as_object().contains("customerNo")) return true;
                           name = std::string(jsonString(p->as_object(), "name"));
                           return name.empty();
                         });
    return std::pair{accountId, name};
  });
  JsonObject sale{{"productId", id},      {"qty", "1"},         {"unit", ""},       {"jalaliDate", date},
                  {"description", ""},    {"price", "retail"},  {"amount", "60"},   {"discountPct", ""},
                  {"discount", ""},       {"coupon", ""},       {"taxPct", ""},     {"cash", "60"},
                  {"accountId", account}, {"person", customer}, {"redeemPoints", 0}};
  out.body = toJsonText(sale);
  return out;
}

struct Timings {
  std::vector<double> ms;
  void add(double v) { ms.push_back(v); }
  double at(double share) const { return percentile(ms, share); }
};

}  // namespace

// Measure 1: start, session, the one view; the peak memory after it.
int measureFirstReply(const std::string& dataDir, const std::string& op, const std::string& body) {
  auto start = Clock::now();
  auto running = startProgram(dataDir);
  if (!running) return 1;
  Conn conn(running->program->port());
  auto reply = running->session.call(conn, op, body, kReplyWaitMs);
  double ms = msSince(start);
  emit({"first", num(ms), num(peakResidentMiB()), replyOk(reply) ? "ok" : replyError(reply)});
  return 0;
}

// Measures 2–4 on one running program.
int measureSession(const std::string& dataDir, int rounds, int coreSales) {
  auto running = startProgram(dataDir);
  if (!running) return 1;
  Running& r = *running;
  const Session& s = r.session;
  int port = r.program->port();
  SaleSetup sale = prepareSale(r);
  if (!sale.error.empty()) {
    std::fprintf(stderr, "veldo bench: %s\n", sale.error.c_str());
    return 1;
  }
  Conn c(port);
  auto sell = [&]() -> double {
    auto start = Clock::now();
    auto reply = s.call(c, "inventory.sell", sale.body, kReplyWaitMs);
    if (!replyOk(reply)) {
      std::fprintf(stderr, "veldo bench: the sale failed: %s\n", replyError(reply).c_str());
      return -1;
    }
    return msSince(start);
  };
  if (sell() < 0) return 1;

  // 2. Each view: once to make what it keeps, then read again unchanged, then after sales.
  // A view slower than the rounds allow (a minute of reads) stops after five rounds.
  Timings httpSales;
  std::string heavyOp, heavyBody;
  double heavyMs = -1;
  for (const View& v : kViews) {
    auto timed = [&]() -> double {
      auto start = Clock::now();
      auto reply = s.call(c, v.op, v.body, kReplyWaitMs);
      if (!replyOk(reply)) {
        std::fprintf(stderr, "veldo bench: %s failed: %s\n", v.op, replyError(reply).c_str());
        return -1;
      }
      return msSince(start);
    };
    if (timed() < 0) {
      emit({"view", v.op, "failed"});
      continue;
    }
    Timings unchanged, afterSale;
    for (int i = 0; i < 5; ++i) unchanged.add(timed());
    double spent = 0;
    for (int i = 0; i < rounds && (i < 5 || spent < 60'000); ++i) {
      double saleMs = sell();
      if (saleMs < 0) return 1;
      httpSales.add(saleMs);
      double ms = timed();
      afterSale.add(ms);
      spent += ms;
    }
    emit({"view", v.op, num(unchanged.at(0.5)), num(afterSale.at(0.5)), num(afterSale.at(0.9)),
          std::to_string(afterSale.ms.size())});
    if (afterSale.at(0.5) > heavyMs) heavyMs = afterSale.at(0.5), heavyOp = v.op, heavyBody = v.body;
  }
  emit({"httpsale", num(httpSales.at(0.5)), num(httpSales.at(0.9))});
  // Each report once to make what it keeps, then three rounds of a sale and the report.
  for (const View& v : kReports) {
    Timings t;
    for (int i = 0; i < 4; ++i) {
      if (i > 0 && sell() < 0) return 1;
      auto start = Clock::now();
      auto reply = s.call(c, v.op, v.body, kReplyWaitMs);
      if (!replyOk(reply)) {
        std::fprintf(stderr, "veldo bench: %s failed: %s\n", v.op, replyError(reply).c_str());
        break;
      }
      if (i > 0) t.add(msSince(start));
    }
    if (t.ms.size() < 3) continue;
    emit({"report", v.op, num(t.at(0.5))});
    if (t.at(0.5) > heavyMs) heavyMs = t.at(0.5), heavyOp = v.op, heavyBody = v.body;
  }

  // 3. The heaviest read asked on one connection, a sale on another 2 ms later.
  if (!heavyOp.empty()) {
    Timings saleMs, readMs;
    for (int i = 0; i < 10; ++i) {
      Conn reader(port), seller(port);
      auto asked = Clock::now();
      if (!reader.send(s.request(heavyOp, heavyBody))) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      auto start = Clock::now();
      auto sold = s.call(seller, "inventory.sell", sale.body, kReplyWaitMs);
      double ms = msSince(start);
      auto read = reader.readReply(kReplyWaitMs);
      if (!replyOk(sold) || !replyOk(read)) {
        std::fprintf(stderr, "veldo bench: the sale during %s failed: %s\n", heavyOp.c_str(),
                     replyError(replyOk(sold) ? read : sold).c_str());
        break;
      }
      saleMs.add(ms);
      readMs.add(msSince(asked));
    }
    if (!saleMs.ms.empty()) emit({"during", heavyOp, num(readMs.at(0.5)), num(saleMs.at(0.5)), num(saleMs.at(1.0))});
  }

  // 4. Sales through the registry on the core thread, timed there (no HTTP, no queue).
  auto parsed = parseJsonText(sale.body);
  api::EventHub events;
  api::Context ctx{r.program->store(), events, &r.program->loop()};
  Timings core;
  for (int i = 0; i <= coreSales; ++i) {
    double ms = r.program->loop().call([&]() -> double {
      auto start = Clock::now();
      Json reply = r.program->registry().call(ctx, "inventory.sell", *parsed);
      double took = msSince(start);
      return reply.as_object().at("ok").as_bool() ? took : -1;
    });
    if (ms < 0) {
      std::fprintf(stderr, "veldo bench: a sale in the core failed\n");
      return 1;
    }
    if (i > 0) core.add(ms);  // the first one after the HTTP measures is not counted
  }
  emit({"core", num(core.at(0.5)), num(core.at(0.9)), num(core.at(1.0))});
  emit({"peak", num(peakResidentMiB())});
  return 0;
}

}  // namespace veldo::bench

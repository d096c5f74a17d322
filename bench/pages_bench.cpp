// The program's speed as its pages feel it, on the generated workspaces of 10,000 /
// 100,000 / 1,000,000 transactions, printed as one markdown table (rows: the measures;
// columns: the sizes; each row with its target):
//
// 1. start → first reply: a fresh process starts the program on the workspace, opens a
//    session and asks for one page's first view over HTTP; the time from the start to the
//    reply, and the process's peak resident memory. Each view on its own fresh start.
// 2. every view warm, unchanged and after a sale: a view read again with nothing changed,
//    and rounds of (one sale through `inventory.sell`, then the view), over HTTP.
// 3. a sale sent while the heaviest read runs: the slowest view or report of (2) is asked
//    on one connection and a sale is sent on another right after; the sale's reply time.
// 4. a sale in the core: `inventory.sell` through the registry on the core thread.
//
// The workspaces are generated once and kept under --cache DIR; each run works on a copy,
// so the sales it makes never change what the next run starts from. The measures run in
// child processes (this program started again with an internal flag), so that no memory
// of the parent or of another measure counts toward a peak.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/generated_databases.hpp"
#include "bench/http_client.hpp"
#include "bench/measure.hpp"
#include "core/api/program.hpp"
#include "core/store/json_text.hpp"
#include "core/store/keys.hpp"

namespace veldo::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A page's first read: the operation and the body the page sends when it opens.
struct View {
  const char* page;
  const char* op;
  const char* body;
};

// What the interface asks first: the start (main.tsx, the shell), then each page's
// main view and the cards it opens with.
const std::vector<View> kViews = {
    {"start", "app.boot", "{}"},
    {"start", "i18n.catalog", "{}"},
    {"start", "settings.get", "{}"},
    {"start", "locks.state", "{}"},
    {"start", "firstRun.state", "{}"},
    {"home", "home.view", "{}"},
    {"products", "products.view", R"({"q":"","sort":"name","offset":0,"limit":80})"},
    {"inventory", "inventory.view", "{}"},
    {"inventory", "inventory.stockList", R"({"q":"","lowOnly":false,"sort":"name","offset":0,"limit":100})"},
    {"accounting", "accounting.parties", R"({"q":"","tag":"","personsOffset":0,"debtorsOffset":0,"settledOffset":0})"},
    {"accounting", "accounting.accounts", "{}"},
    {"club", "club.view", R"({"appleTouch":false,"topOffset":0,"birthdaysOffset":0,"inactiveOffset":0})"},
    {"club", "crm.mergeCandidates", "{}"},
    {"club", "crm.autoProfile", R"({"hidden":[]})"},
    {"club", "crm.visitRoute", R"({"region":""})"},
    {"club", "crm.stamps", R"({"q":""})"},
    {"club", "crm.coupons", "{}"},
    {"settings", "workspaces.overview", "{}"},
    {"settings", "health.check", "{}"},
    {"settings", "errors.read", "{}"},
};

// The long reads the pages offer besides their views (documents and files); with the
// views they are the candidates for the heaviest read.
const std::vector<View> kReports = {
    {"accounting", "accounting.debtorsDoc", "{}"},
    {"inventory", "inventory.report", R"({"q":"","lowOnly":false,"sort":"name"})"},
    {"products", "products.export", R"({"q":"","sort":"name"})"},
    {"club", "crm.visitRouteDoc", R"({"region":""})"},
};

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

// Measure 1, in a fresh process: start, session, the one view; the peak memory after it.
int firstReplyChild(const std::string& dataDir, const std::string& op, const std::string& body) {
  auto start = Clock::now();
  auto running = startProgram(dataDir);
  if (!running) return 1;
  Conn conn(running->program->port());
  auto reply = running->session.call(conn, op, body, kReplyWaitMs);
  double ms = msSince(start);
  emit({"first", num(ms), num(peakResidentMiB()), replyOk(reply) ? "ok" : replyError(reply)});
  return 0;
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
  auto created = s.call(c, "products.create",
                        R"({"name":"Bench tea","unit":"box","type":"Drink","buyPrice":"40","sellPrice":"60"})",
                        kReplyWaitMs);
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
    st.forEachRecordText(store::workspaceKey(kGeneratedWorkspace, "persons"), [&](std::string_view, std::string_view text) {
      auto p = parseJsonText(text);
      if (!p || !p->is_object() || !p->as_object().contains("customerNo")) return true;
      name = std::string(jsonString(p->as_object(), "name"));
      return name.empty();
    });
    return std::pair{accountId, name};
  });
  JsonObject sale{{"productId", id},     {"qty", "1"},          {"unit", ""},         {"jalaliDate", date},
                  {"description", ""},   {"price", "retail"},   {"amount", "60"},     {"discountPct", ""},
                  {"discount", ""},      {"coupon", ""},        {"taxPct", ""},       {"cash", "60"},
                  {"accountId", account}, {"person", customer}, {"redeemPoints", 0}};
  out.body = toJsonText(sale);
  return out;
}

struct Timings {
  std::vector<double> ms;
  void add(double v) { ms.push_back(v); }
  double at(double share) const { return percentile(ms, share); }
};

// Measures 2–4 on one running program.
int sessionChild(const std::string& dataDir, int rounds, int coreSales) {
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
  for (const View& v : kReports) {
    Timings t;
    for (int i = 0; i < 3; ++i) {
      auto start = Clock::now();
      auto reply = s.call(c, v.op, v.body, kReplyWaitMs);
      if (!replyOk(reply)) {
        std::fprintf(stderr, "veldo bench: %s failed: %s\n", v.op, replyError(reply).c_str());
        break;
      }
      t.add(msSince(start));
      if (i == 0) sell();  // the next reads are after a change, as in the rounds above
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
    if (!saleMs.ms.empty())
      emit({"during", heavyOp, num(readMs.at(0.5)), num(saleMs.at(0.5)), num(saleMs.at(1.0))});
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

// ---------------------------------------------------------------------------------------
// Parent side.

using Lines = std::vector<std::vector<std::string>>;

// Runs this program again with the arguments; the lines it printed, split at tabs.
std::optional<Lines> runSelf(const std::vector<std::string>& args) {
  int out[2];
  if (::pipe(out) != 0) return std::nullopt;
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    std::vector<char*> argv;
    std::string self = "/proc/self/exe";
    argv.push_back(self.data());
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(self.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  ::close(out[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  Lines lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    std::istringstream f(line);
    for (std::string field; std::getline(f, field, '\t');) fields.push_back(field);
    if (!fields.empty()) lines.push_back(std::move(fields));
  }
  return lines;
}

// A copy of the cached workspace to work on (the lock file stays behind).
bool copyWorkspace(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::remove_all(to, ec);
  fs::create_directories(to, ec);
  if (ec) return false;
  fs::permissions(to, fs::perms::owner_all, ec);
  for (const auto& entry : fs::directory_iterator(from, ec)) {
    if (entry.path().filename() == "veldo.lock") continue;
    fs::copy(entry.path(), to / entry.path().filename(), fs::copy_options::recursive, ec);
    if (ec) {
      std::fprintf(stderr, "veldo bench: cannot copy %s: %s\n", entry.path().c_str(), ec.message().c_str());
      return false;
    }
  }
  return true;
}

// One size's results, by measure.
struct Column {
  std::map<std::string, std::vector<std::string>> first;  // op → ms, peak MiB, ok or error
  Lines session;
  bool sessionRan = false;
};

std::string fmt(const char* format, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

std::string ms(double v) {
  if (v < 1) return fmt("%.2f", v);
  if (v < 100) return fmt("%.1f", v);
  return fmt("%.0f", v);
}

double number(const std::string& s) { return std::strtod(s.c_str(), nullptr); }

const std::vector<std::string>* sessionLine(const Column& c, const std::string& kind, const std::string& op = "") {
  for (const auto& line : c.session)
    if (line[0] == kind && (op.empty() || (line.size() > 1 && line[1] == op))) return &line;
  return nullptr;
}

constexpr const char* kOver = " ✗";

void printTable(const std::vector<std::size_t>& sizes, const std::vector<Column>& columns, int rounds) {
  std::string head = "| Measure | Target |", rule = "|---|---|";
  for (std::size_t n : sizes) {
    std::string digits = std::to_string(n), grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
      if (i && (digits.size() - i) % 3 == 0) grouped += ',';
      grouped += digits[i];
    }
    head += " " + grouped + " tx |";
    rule += "---:|";
  }
  std::printf("%s\n%s\n", head.c_str(), rule.c_str());
  auto row = [&](const std::string& name, const std::string& target, auto cell) {
    std::string line = "| " + name + " | " + target + " |";
    for (const auto& c : columns) line.append(" ").append(cell(c)).append(" |");
    std::printf("%s\n", line.c_str());
  };
  for (const View& v : kViews)
    row(std::string("start → first reply: `") + v.op + "` (" + v.page + ")", "< 1 s, < 300 MiB", [&](const Column& c) {
      auto found = c.first.find(v.op);
      if (found == c.first.end()) return std::string("–");
      const auto& f = found->second;
      if (f.size() < 3 || f[2] != "ok") return std::string("failed");
      double s = number(f[0]) / 1000, mib = number(f[1]);
      return fmt("%.2f s", s) + (s >= 1 ? kOver : "") + " · " + fmt("%.0f MiB", mib) + (mib >= 300 ? kOver : "");
    });
  for (const View& v : kViews)
    row(std::string("view unchanged · after a sale: `") + v.op + "` (median · median / p90 ms)", "< 50 ms median",
        [&](const Column& c) {
          const auto* l = sessionLine(c, "view", v.op);
          if (!l) return std::string("–");
          if (l->size() < 6) return std::string("failed");
          double after = number((*l)[3]);
          std::string cell = ms(number((*l)[2])) + (number((*l)[2]) >= 50 ? kOver : "") + " · " + ms(after) + " / " +
                             ms(number((*l)[4])) + (after >= 50 ? kOver : "");
          if (std::stoi((*l)[5]) < rounds) cell += " (" + (*l)[5] + " rounds)";
          return cell;
        });
  for (const View& v : kReports)
    row(std::string("report after a sale: `") + v.op + "` (median ms)", "–", [&](const Column& c) {
      const auto* l = sessionLine(c, "report", v.op);
      return l && l->size() >= 3 ? ms(number((*l)[2])) : std::string("–");
    });
  row("sale over HTTP, in the rounds above (median / p90 ms)", "–", [&](const Column& c) {
    const auto* l = sessionLine(c, "httpsale");
    return l && l->size() >= 3 ? ms(number((*l)[1])) + " / " + ms(number((*l)[2])) : std::string("–");
  });
  row("sale while the heaviest read runs (median / max ms; the read, its time)", "< 20 ms", [&](const Column& c) {
    const auto* l = sessionLine(c, "during");
    if (!l || l->size() < 5) return std::string("–");
    double median = number((*l)[3]);
    return ms(median) + " / " + ms(number((*l)[4])) + (median >= 20 ? kOver : "") + " (`" + (*l)[1] + "`, " +
           ms(number((*l)[2])) + " ms)";
  });
  row("peak memory of the program that ran every view and sale above", "–", [&](const Column& c) {
    const auto* l = sessionLine(c, "peak");
    return l && l->size() >= 2 ? fmt("%.0f MiB", number((*l)[1])) : std::string("–");
  });
  row("sale in the core, through the registry (median / p90 / max ms)", "< 5 ms median", [&](const Column& c) {
    const auto* l = sessionLine(c, "core");
    if (!l || l->size() < 4) return std::string("–");
    double median = number((*l)[1]);
    return ms(median) + " / " + ms(number((*l)[2])) + " / " + ms(number((*l)[3])) + (median >= 5 ? kOver : "");
  });
}

std::vector<std::size_t> parseSizes(const std::string& text) {
  std::vector<std::size_t> sizes;
  std::istringstream in(text);
  for (std::string part; std::getline(in, part, ',');) {
    char* end = nullptr;
    unsigned long long n = std::strtoull(part.c_str(), &end, 10);
    if (part.empty() || *end || n == 0) return {};
    sizes.push_back(static_cast<std::size_t>(n));
  }
  return sizes;
}

int usage() {
  std::fprintf(stderr,
               "usage: veldo_bench_pages [--cache DIR] [--sizes 10000,100000,1000000] [--rounds N] [--sales N]\n");
  return 2;
}

int runAll(int argc, char** argv) {
  std::string cache = "/tmp/veldo-bench";
  std::vector<std::size_t> sizes = {10'000, 100'000, 1'000'000};
  int rounds = 20, sales = 200;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (i + 1 >= argc) return usage();
    std::string value = argv[++i];
    if (a == "--cache") cache = value;
    else if (a == "--sizes") sizes = parseSizes(value);
    else if (a == "--rounds") rounds = std::atoi(value.c_str());
    else if (a == "--sales") sales = std::atoi(value.c_str());
    else return usage();
  }
  if (sizes.empty() || rounds < 1 || sales < 1) return usage();
  auto started = Clock::now();
  std::vector<Column> columns;
  for (std::size_t n : sizes) {
    Column column;
    std::string cached = cachedWorkspace(cache, sizeForTransactions(n));
    fs::path work = fs::path(cache) / ("run-" + std::to_string(n));
    if (cached.empty() || !copyWorkspace(cached, work)) {
      columns.push_back(std::move(column));
      continue;
    }
    std::fprintf(stderr, "%zu transactions: first replies\n", n);
    // One start untimed: what the first start of a copied workspace writes (settings and
    // the like) is not what every start costs, and the file cache is warm after it.
    runSelf({"--first-reply", work.string(), "app.boot", "{}"});
    for (const View& v : kViews) {
      auto lines = runSelf({"--first-reply", work.string(), v.op, v.body});
      if (lines && !lines->empty() && (*lines)[0][0] == "first") {
        auto fields = (*lines)[0];
        fields.erase(fields.begin());
        if (fields.size() >= 3 && fields[2] != "ok")
          std::fprintf(stderr, "veldo bench: %s: %s\n", v.op, fields[2].c_str());
        column.first[v.op] = fields;
      }
    }
    std::fprintf(stderr, "%zu transactions: views, sales\n", n);
    if (auto lines = runSelf({"--session", work.string(), std::to_string(rounds), std::to_string(sales)})) {
      column.session = std::move(*lines);
      column.sessionRan = true;
    }
    std::error_code ec;
    fs::remove_all(work, ec);
    columns.push_back(std::move(column));
  }
  printTable(sizes, columns, rounds);
  std::fprintf(stderr, "done in %.0f s\n", msSince(started) / 1000);
  return 0;
}

}  // namespace
}  // namespace veldo::bench

int main(int argc, char** argv) {
  using namespace veldo::bench;
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "--first-reply" && argc == 5) return firstReplyChild(argv[2], argv[3], argv[4]);
  if (mode == "--session" && argc == 5) return sessionChild(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
  return runAll(argc, argv);
}

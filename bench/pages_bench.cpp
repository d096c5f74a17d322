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
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/generated_databases.hpp"
#include "bench/page_measures.hpp"
#include "bench/page_views.hpp"

namespace veldo::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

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
    if (a == "--cache")
      cache = value;
    else if (a == "--sizes")
      sizes = parseSizes(value);
    else if (a == "--rounds")
      rounds = std::atoi(value.c_str());
    else if (a == "--sales")
      sales = std::atoi(value.c_str());
    else
      return usage();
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
  if (mode == "--first-reply" && argc == 5) return measureFirstReply(argv[2], argv[3], argv[4]);
  if (mode == "--session" && argc == 5) return measureSession(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
  return runAll(argc, argv);
}

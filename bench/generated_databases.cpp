/*
 * Generates benchmark workspaces in two ways: throwaway ones under a temporary folder, remembered
 * in a map by size and seed, and ones kept in a caller's folder across runs. Both go through the
 * same child process helper and report success by its exit status. The temporary folder is made by
 * the first request that needs it, and its path and the map are process-wide state that the final
 * removal resets together. Nothing here locks that state, so calls belong on one thread.
 */
#include "bench/generated_databases.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <tuple>

namespace veldo::bench {
namespace {

using SizeKey = std::tuple<std::size_t, std::size_t, std::size_t, std::size_t, std::uint64_t>;

std::string& rootFolder() {
  static std::string root;
  return root;
}

std::map<SizeKey, std::string>& databases() {
  static std::map<SizeKey, std::string> paths;
  return paths;
}

// Does nothing once the folder exists. mkdtemp overwrites the six X characters in place, so
// `pattern` holds the real path afterwards; an empty TMPDIR counts as unset.
bool makeRootFolder() {
  if (!rootFolder().empty()) return true;
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/veldo-bench-XXXXXX";
  if (!::mkdtemp(pattern.data())) {
    std::perror("veldo bench: cannot create a temporary folder");
    return false;
  }
  rootFolder() = pattern;
  return true;
}

bool generateInChild(const std::string& dataDir, const WorkspaceSize& size, std::uint64_t seed) {
  // Empties the stdio buffers before the fork; otherwise the child would inherit pending text and
  // print it a second time.
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid == 0) {
    auto result = generateWorkspaceFile(dataDir, size, seed);
    if (!result.ok) std::fprintf(stderr, "veldo bench: %s\n", result.error.c_str());
    std::fflush(nullptr);
    ::_exit(result.ok ? 0 : 1);
  }
  if (pid < 0) {  // no child process: generate here
    auto result = generateWorkspaceFile(dataDir, size, seed);
    if (!result.ok) std::fprintf(stderr, "veldo bench: %s\n", result.error.c_str());
    return result.ok;
  }
  int status = 0;
  // A signal can interrupt the wait, so EINTR just waits again.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

// For example, 1,000,000 transactions give 20,000 products and 5,000 persons, while 1,000 give 20
// and 5, raised to the minimums of 100 and 50.
WorkspaceSize sizeForTransactions(std::size_t transactions) {
  WorkspaceSize size;
  size.transactions = transactions;
  size.products = std::clamp<std::size_t>(transactions / 50, 100, 20'000);
  size.persons = std::clamp<std::size_t>(transactions / 200, 50, 5'000);
  size.accounts = 5;
  return size;
}

const std::string& generatedDatabase(const WorkspaceSize& size, std::uint64_t seed) {
  static const std::string none;
  SizeKey key{size.products, size.transactions, size.persons, size.accounts, seed};
  // Map entries don't move when others are added, so the returned reference holds until
  // removeGeneratedDatabases clears the map.
  if (auto found = databases().find(key); found != databases().end()) return found->second;
  if (!makeRootFolder()) return none;
  std::string dataDir = rootFolder() + "/w" + std::to_string(databases().size() + 1);
  auto started = std::chrono::steady_clock::now();
  if (!generateInChild(dataDir, size, seed)) return none;
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::fprintf(stderr, "generated %zu transactions, %zu products, %zu persons in %.1f s\n", size.transactions,
               size.products, size.persons, seconds);
  return databases()[key] = databasePath(dataDir);
}

std::string cachedWorkspace(const std::string& cacheDir, const WorkspaceSize& size, std::uint64_t seed) {
  namespace fs = std::filesystem;
  std::string name = "tx" + std::to_string(size.transactions) + "-p" + std::to_string(size.products) + "-c" +
                     std::to_string(size.persons) + "-a" + std::to_string(size.accounts) + "-s" + std::to_string(seed);
  fs::path done = fs::path(cacheDir) / name;
  std::error_code ec;
  if (fs::exists(databasePath(done.string()), ec)) return done.string();
  fs::path partial = fs::path(cacheDir) / (name + ".partial");
  fs::remove_all(partial, ec);  // left by an interrupted run
  fs::create_directories(cacheDir, ec);
  auto started = std::chrono::steady_clock::now();
  if (!generateInChild(partial.string(), size, seed)) return {};
  // Reached only when `done` has no database file; a leftover non-empty folder there would make
  // the rename fail. The rename then sets `ec` afresh, so the check below judges the rename alone.
  fs::remove_all(done, ec);
  fs::rename(partial, done, ec);
  if (ec) {
    std::fprintf(stderr, "veldo bench: cannot keep %s: %s\n", done.c_str(), ec.message().c_str());
    return {};
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::fprintf(stderr, "generated %zu transactions, %zu products, %zu persons in %.1f s into %s\n", size.transactions,
               size.products, size.persons, seconds, done.c_str());
  return done.string();
}

void removeGeneratedDatabases() {
  if (rootFolder().empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(rootFolder(), ec);
  rootFolder().clear();
  databases().clear();
}

}  // namespace veldo::bench

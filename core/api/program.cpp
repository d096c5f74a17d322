#include "core/api/program.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "core/api/app_api.hpp"
#include "core/i18n/lang_store.hpp"
#include "core/settings/settings_record.hpp"
#include "core/shell/release_api.hpp"
#include "core/store/workspaces.hpp"
#include "stock/stock_figures.hpp"

namespace veldo::api {

std::string resolveDataDir(const std::optional<std::string>& flag) {
  if (flag && !flag->empty()) return *flag;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/veldo";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.local/share/veldo";
}

bool ensurePrivateDir(const std::string& dir, std::string* error) {
  std::error_code ec;
  std::filesystem::path p(dir);
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    if (error) *error = "cannot create the data folder " + dir + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    if (error) *error = "the data folder " + dir + " is not a folder";
    return false;
  }
  if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) {
    if (error) *error = "cannot make the data folder private: " + std::string(std::strerror(errno));
    return false;
  }
  return true;
}

std::unique_ptr<Program> Program::start(const ProgramOptions& options, embed::Bundle assets, std::string* error) {
  if (!ensurePrivateDir(options.dataDir, error)) return nullptr;
  std::unique_ptr<Program> p(new Program());
  // One program per data folder: the store keeps what it loaded in memory and writes
  // without asking, so a second writer would lose changes.
  p->lockFd_ = ::open((options.dataDir + "/veldo.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (p->lockFd_ < 0 || ::flock(p->lockFd_, LOCK_EX | LOCK_NB) != 0) {
    if (error) *error = "another Veldo is already using the data folder " + options.dataDir;
    return nullptr;
  }
  std::string why;
  p->store_ = store::Store::open(options.dataDir + "/veldo.db", &why);
  if (!p->store_) {
    if (error) *error = "cannot open the data file: " + why;
    return nullptr;
  }
  // Start-up runs on the core thread like everything else that touches the store.
  p->loop_.call([&] {
    store::migrateLegacy(*p->store_);
    store::listWorkspaces(*p->store_);  // repairs a damaged list
    i18n::loadLocale(*p->store_);
    settings::startSettings(*p->store_);
    // The running figures the stock pages read, kept by the store from now on.
    stock::keepStockFigures(*p->store_);
  });
  p->context_ = std::make_unique<Context>(Context{*p->store_, p->events_, &p->loop_});
  if (options.registerApis) options.registerApis(p->registry_, p->loop_);
  registerAllApis(p->registry_);
  shell::startReleaseCheck(*p->context_);
  // The server reads the store's state as it is made (the first event's counters and
  // workspace), so it is made on the core thread: the release check above already runs there.
  p->loop_.call(
      [&] { p->server_ = std::make_unique<Server>(p->loop_, p->registry_, *p->context_, assets, options.timeouts); });
  p->store_->onDataRevision([raw = p.get()](std::uint64_t) { raw->server_->publishStateIfChanged(); });
  if (!p->server_->bind(options.port, error)) return nullptr;
  return p;
}

Program::~Program() {
  stop();
  if (lockFd_ >= 0) ::close(lockFd_);  // gives the data folder to the next program
}

void Program::stop() {
  if (server_) server_->stop();
  loop_.stop();
}

}  // namespace veldo::api

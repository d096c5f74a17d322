// The real executable: started on a free port with a fresh data folder, asked over
// HTTP, changed by an operator command while it runs, and stopped by SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/json/parse.hpp>
#include <cstdio>
#include <filesystem>
#include <regex>

#include "teamserver/tests/raw_client.hpp"

namespace veldo::teamserver {
namespace {

namespace json = boost::json;

struct Child {
  pid_t pid = -1;
  int out = -1;  // the child's stdout
};

Child spawn(const std::vector<std::string>& args) {
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe");
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], 1);
    ::close(fds[0]);
    ::close(fds[1]);
    std::vector<char*> argv;
    std::string bin = VELDO_TEAMSERVER_BIN;
    argv.push_back(bin.data());
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(bin.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  return {pid, fds[0]};
}

std::string readLine(int fd) {
  std::string line;
  char c;
  while (::read(fd, &c, 1) == 1 && c != '\n') line.push_back(c);
  return line;
}

int waitExit(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs the executable to its end: exit code and stdout.
std::pair<int, std::string> runToEnd(const std::vector<std::string>& args) {
  Child c = spawn(args);
  std::string out;
  char buf[512];
  for (ssize_t n; (n = ::read(c.out, buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  ::close(c.out);
  return {waitExit(c.pid), out};
}

json::object get(std::uint16_t port, const std::string& path) {
  std::string reply = testing::exchange(port, "GET", path);
  EXPECT_EQ(testing::statusOf(reply), 200) << reply;
  return json::parse(testing::bodyOf(reply)).as_object();
}

TEST(TeamserverExecutable, ServesTheOperatorsSettingsAndStopsCleanly) {
  auto dir = std::filesystem::temp_directory_path() / ("veldo-teamserver-e2e-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  ASSERT_EQ(runToEnd({"--data-dir", dir.string(), "release", "set", "--version", "1.130.0", "--url",
                      "https://dl.example.com/releases/veldo.exe"})
                .first,
            0);

  Child server = spawn({"--port", "0", "--data-dir", dir.string(), "--threads", "2"});
  // A failed assertion below must not leave the server running.
  struct Reaper {
    Child& c;
    ~Reaper() {
      if (c.pid > 0) {
        ::kill(c.pid, SIGKILL);
        waitExit(c.pid);
      }
    }
  } reaper{server};
  std::string line = readLine(server.out);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(line, m, std::regex(R"(listening on http://127\.0\.0\.1:(\d+))"))) << line;
  auto port = static_cast<std::uint16_t>(std::stoi(m[1]));

  auto health = get(port, "/api/health");
  EXPECT_EQ(health["ok"], true);
  EXPECT_EQ(health["maintenance"], false);
  EXPECT_EQ(get(port, "/api/notice")["notice"], nullptr);
  EXPECT_EQ(get(port, "/api/app/latest")["release"].as_object()["version"], "1.130.0");

  // The operator's commands reach the running server through the shared store.
  EXPECT_EQ(runToEnd({"--data-dir", dir.string(), "notice", "set", "اطلاعیه"}).first, 0);
  EXPECT_EQ(runToEnd({"--data-dir", dir.string(), "maintenance", "on"}).first, 0);
  EXPECT_EQ(get(port, "/api/notice")["notice"].as_object()["text"], "اطلاعیه");
  EXPECT_EQ(get(port, "/health")["maintenance"], true);

  ::kill(server.pid, SIGTERM);
  EXPECT_EQ(waitExit(server.pid), 0);
  server.pid = -1;
  ::close(server.out);
  std::filesystem::remove_all(dir);
}

TEST(TeamserverExecutable, AnswersHelpVersionAndRefusesUnknownOptions) {
  auto [helpCode, help] = runToEnd({"--help"});
  EXPECT_EQ(helpCode, 0);
  EXPECT_NE(help.find("--database"), std::string::npos);
  auto [versionCode, version] = runToEnd({"--version"});
  EXPECT_EQ(versionCode, 0);
  EXPECT_EQ(version, std::string("veldo-teamserver ") + VELDO_VERSION + "\n");
  EXPECT_EQ(runToEnd({"--no-such-option"}).first, 2);
  EXPECT_EQ(runToEnd({"--tls-cert", "c.pem"}).first, 2);
}

}  // namespace
}  // namespace veldo::teamserver

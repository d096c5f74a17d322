#include <gtest/gtest.h>

#include "teamserver/cli.hpp"

namespace veldo::teamserver {
namespace {

TEST(TeamserverCli, ParsesOptionsAndCommands) {
  struct Case {
    std::vector<std::string> args;
    Command command;
    std::function<void(const CommandLine&)> check;
  } cases[] = {
      {{}, Command::Serve,
       [](const CommandLine& l) {
         EXPECT_EQ(l.options.port, 8787);
         EXPECT_EQ(l.options.bind, "127.0.0.1");
         EXPECT_EQ(l.options.threads, 1u);
       }},
      {{"--port", "0", "--bind=::1", "--threads", "4", "--public-url", "https://team.example.com//"}, Command::Serve,
       [](const CommandLine& l) {
         EXPECT_EQ(l.options.port, 0);
         EXPECT_EQ(l.options.bind, "::1");
         EXPECT_EQ(l.options.threads, 4u);
         EXPECT_EQ(l.options.publicUrl, "https://team.example.com");
       }},
      {{"--database", "postgresql://u:p@db/veldo", "--smtp", "smtps://mail.example.com"}, Command::Serve,
       [](const CommandLine& l) { EXPECT_EQ(l.options.database, "postgresql://u:p@db/veldo"); }},
      {{"--tls-cert", "c.pem", "--tls-key", "k.pem"}, Command::Serve,
       [](const CommandLine& l) { EXPECT_EQ(l.options.tlsKey, "k.pem"); }},
      {{"--port", "1", "--help"}, Command::Help, nullptr},
      {{"--version"}, Command::Version, nullptr},
      {{"--data-dir", "/d", "notice", "set", "Closed Friday"}, Command::NoticeSet,
       [](const CommandLine& l) {
         EXPECT_EQ(l.text, "Closed Friday");
         EXPECT_EQ(l.options.dataDir, "/d");
       }},
      {{"notice", "clear"}, Command::NoticeClear, nullptr},
      {{"maintenance", "on"}, Command::MaintenanceOn, [](const CommandLine& l) { EXPECT_EQ(l.text, ""); }},
      {{"maintenance", "on", "Back at 18:00"}, Command::MaintenanceOn,
       [](const CommandLine& l) { EXPECT_EQ(l.text, "Back at 18:00"); }},
      {{"maintenance", "off"}, Command::MaintenanceOff, nullptr},
      // After "release set", --version is the release's own.
      {{"release", "set", "--version", "1.2.3", "--url=https://r.example.com/releases/a.exe", "--critical",
        "--notes-fa", "نو"},
       Command::ReleaseSet,
       [](const CommandLine& l) {
         EXPECT_EQ(l.release.version, "1.2.3");
         EXPECT_EQ(l.release.url, "https://r.example.com/releases/a.exe");
         EXPECT_TRUE(l.release.critical);
         EXPECT_EQ(l.release.notesFa, "نو");
       }},
      {{"release", "set", "--file", "r.json"}, Command::ReleaseSet,
       [](const CommandLine& l) { EXPECT_EQ(l.release.file, "r.json"); }},
      {{"release", "clear"}, Command::ReleaseClear, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    ParseResult r = parseCommandLine(c.args);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.line.command, c.command);
    if (c.check) c.check(r.line);
  }
}

TEST(TeamserverCli, RefusesWithAMessageThatKeepsSecretsOut) {
  struct Case {
    std::vector<std::string> args;
    std::string message;  // a part of the error
  } cases[] = {
      {{"--colour"}, "unknown option: --colour"},
      {{"--port"}, "missing value for --port"},
      {{"--port", "65536"}, "--port"},
      {{"--port", "8a"}, "--port"},
      {{"--threads", "0"}, "--threads"},
      {{"--bind", "localhost"}, "--bind"},
      {{"--help=yes"}, "takes no value"},
      {{"--database", "mysql://u:secret@h/db"}, "postgresql://"},
      {{"--database", "postgresql://u:secret@h/db", "--data-dir", "/d"}, "exclude each other"},
      {{"--smtp", "http://u:secret@mail"}, "--smtp"},
      {{"--smtp", "smtp://m", "--mail-outbox", "/o"}, "exclude each other"},
      {{"--tls-cert", "c.pem"}, "go together"},
      {{"--public-url", "ftp://x"}, "--public-url"},
      {{"--critical"}, "unknown option"},  // a release flag outside "release set"
      {{"notice", "set"}, "notice set"},
      {{"notice", "set", "a", "b"}, "notice set"},
      {{"maintenance", "maybe"}, "unknown command"},
      {{"release", "set", "--version", "1.2.3"}, "--url"},
      {{"release", "set", "--file", "r.json", "--critical"}, "not both"},
      {{"frobnicate"}, "unknown command: frobnicate"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    ParseResult r = parseCommandLine(c.args);
    ASSERT_FALSE(r.ok);
    EXPECT_NE(r.error.find(c.message), std::string::npos) << r.error;
    EXPECT_EQ(r.error.find("secret"), std::string::npos) << r.error;
  }
}

}  // namespace
}  // namespace veldo::teamserver

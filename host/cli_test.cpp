/*
 * Pins down what parseCommandLine accepts, skips and refuses, comparing the returned CommandLine
 * field by field. Unknown arguments of the window command land in ignored, while a bad value or an
 * option without its command sets error.
 */
#include "host/cli.hpp"

#include <gtest/gtest.h>

namespace veldo::host {
namespace {

using Cmd = CommandLine::Command;

TEST(CommandLine, ReadsCommandsAndOptions) {
  auto serve = parseCommandLine({"serve", "--port", "8123", "--open", "--data-dir=/tmp/x"});
  EXPECT_EQ(serve.command, Cmd::Serve);
  EXPECT_EQ(serve.port, 8123);
  EXPECT_TRUE(serve.open);
  EXPECT_EQ(serve.dataDir.value_or(""), "/tmp/x");
  EXPECT_TRUE(serve.error.empty());

  EXPECT_EQ(parseCommandLine({}).command, Cmd::Run);
  EXPECT_EQ(parseCommandLine({"--version"}).command, Cmd::Version);
  // Help wins even after a command word.
  EXPECT_EQ(parseCommandLine({"serve", "--help"}).command, Cmd::Help);
  EXPECT_EQ(parseCommandLine({"serve", "--port=0"}).port, 0);
}

TEST(CommandLine, BackgroundCountsOnlyAsAWholeArgument) {
  EXPECT_TRUE(parseCommandLine({"--background"}).background);
  EXPECT_FALSE(parseCommandLine({"--backgroundx"}).background);
  EXPECT_FALSE(parseCommandLine({"-background"}).background);
  // Look-alikes are skipped, not refused, so the window still opens.
  auto lookAlike = parseCommandLine({"-background", "--backgroundx"});
  EXPECT_TRUE(lookAlike.error.empty());
  EXPECT_EQ(lookAlike.ignored.size(), 2u);
}

TEST(CommandLine, RefusesWhatItDoesNotUnderstand) {
  // 70000 is above the highest port, 65535, and "12ab" has letters after its digits. "--open" and
  // "--port" are options of serve, so without it they are errors, not ignored arguments.
  for (auto args : std::vector<std::vector<std::string>>{{"serve", "--port", "70000"},
                                                         {"serve", "--port", "12ab"},
                                                         {"serve", "--port"},
                                                         {"--data-dir"},
                                                         {"--open"},
                                                         {"serve", "extra"},
                                                         {"--port", "1"}}) {
    // A failure prints just the first argument of the list, so several cases show up as "serve".
    EXPECT_FALSE(parseCommandLine(args).error.empty()) << args[0];
  }
}

}  // namespace
}  // namespace veldo::host

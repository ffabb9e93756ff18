// quendril-console's command line: a node in the directory of all nodes, a socket's path, or
// the list; the directory from -d, from VASKOR_CONSOLE, or from XDG_RUNTIME_DIR.
#include "tools/console_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vaskor::tools {
namespace {

TEST(ConsoleOptions, TheDefaultDirectory) {
  // A "socket:" value wins over the runtime directory. With a closing slash it is the directory
  // itself; without one the last part is a socket's name and is dropped, so /run/q/node1 gives
  // /run/q.
  EXPECT_EQ(DefaultConsoleDirectory("socket:/run/quendril/", "/run/user/7"), "/run/quendril");
  EXPECT_EQ(DefaultConsoleDirectory("socket:/run/q/node1", nullptr), "/run/q");
  // A value that names no socket falls back to the runtime directory, with /quendril added.
  EXPECT_EQ(DefaultConsoleDirectory("none", "/run/user/7"), "/run/user/7/quendril");
  EXPECT_EQ(DefaultConsoleDirectory(nullptr, nullptr), "");
}

TEST(ConsoleOptions, WhatTheCommandLineAsks) {
  struct Case {
    std::vector<std::string> arguments;
    ConsoleAction action;
    std::string socket, directory;
  };
  const Case cases[] = {
      {{"3"}, ConsoleAction::kAttach, "/run/q/node3", "/run/q"},
      {{"-d", "/srv/c/", "0"}, ConsoleAction::kAttach, "/srv/c/node0", "/srv/c"},
      {{"/srv/c/front"}, ConsoleAction::kAttach, "/srv/c/front", "/run/q"},
      {{}, ConsoleAction::kList, "", "/run/q"},
      {{"--list", "--dir", "/srv/c"}, ConsoleAction::kList, "", "/srv/c"},
      {{"2", "--help"}, ConsoleAction::kHelp, "", "/run/q"},
  };
  // A digit becomes node plus that digit in the directory in force, so "3" gives /run/q/node3. A
  // full path is taken as it stands and leaves the directory alone.
  for (const Case& c : cases) {
    ConsoleOptions options;
    std::string error;
    ASSERT_TRUE(ParseConsoleOptions(c.arguments, "/run/q", options, error)) << error;
    EXPECT_EQ(options.action, c.action);
    EXPECT_EQ(options.socket, c.socket);
    EXPECT_EQ(options.directory, c.directory);
  }
  // Refused here: a two-digit node, a bare word, an unknown option, two targets, a list with a
  // target, and -d without its value.
  const std::vector<std::string> bad[] = {{"12"}, {"x"}, {"-x"}, {"1", "2"}, {"-l", "1"}, {"-d"}};
  for (const std::vector<std::string>& arguments : bad) {
    ConsoleOptions options;
    std::string error;
    EXPECT_FALSE(ParseConsoleOptions(arguments, "/run/q", options, error)) << arguments[0];
    EXPECT_FALSE(error.empty());
  }
  ConsoleOptions options;
  std::string error;
  EXPECT_FALSE(ParseConsoleOptions({"1"}, "", options, error));  // no directory known
  // A full path needs no directory, so an empty one does no harm.
  EXPECT_TRUE(ParseConsoleOptions({"/srv/c/front"}, "", options, error));
}

}  // namespace
}  // namespace vaskor::tools

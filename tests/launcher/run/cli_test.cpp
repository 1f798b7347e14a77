// The launcher's options on the host's command line and the texts a host keeps with the library.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/run/run.hpp"
#include "launcher/shell/assets.hpp"

namespace {

// Runs the launcher's option parser on argument vectors built in memory and checks both its
// numeric choice and the arguments left for the game. Parsed carries the two back from parse, with
// the arguments copied out. The later tests cover the skip decision made from that choice, and two
// texts read through global functions. Those texts belong to the process rather than to a test, so
// their first checks rely on nothing having set them earlier.
struct Parsed {
  int choice;
  std::vector<std::string> kept;
};

// The pointers in argv lead into the strings of args, which must stay unchanged while the parser
// shuffles them. The null at the end is not counted in argc.
Parsed parse(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int argc = static_cast<int>(args.size());
  const int choice = trelk_launcher_parse_cli_args(&argc, argv.data());
  EXPECT_EQ(argv[argc], nullptr) << "the vector stays terminated";
  return {choice, std::vector<std::string>(argv.begin(), argv.begin() + argc)};
}

TEST(LauncherCommandLine, DropsTheLauncherOptionsBeforeTheEndMark) {
  struct Case {
    std::vector<std::string> args;
    int choice;
    std::vector<std::string> kept;
  };
  // When both kinds of option appear the later one decides: --launcher then --skip-launcher gives
  // 2, --no-launcher then --launcher gives 1. Other spellings are kept as the game's own
  // arguments.
  const Case cases[] = {
      {{"game", "--launcher", "a", "--", "--no-launcher"}, 1, {"game", "a", "--", "--no-launcher"}},
      {{"game", "--launcher", "--skip-launcher"}, 2, {"game"}},
      {{"game", "--no-launcher", "x", "--launcher"}, 1, {"game", "x"}},
      {{"game", "-launcher", "--launcher=1"}, 0, {"game", "-launcher", "--launcher=1"}},
      {{"game"}, 0, {"game"}},
  };
  for (const Case& c : cases) {
    const Parsed parsed = parse(c.args);
    EXPECT_EQ(parsed.choice, c.choice) << c.args.size();
    EXPECT_EQ(parsed.kept, c.kept);
  }
}

// A null inside the counted range makes the parser give up before it moves anything, so the option
// behind it stays at index 2.
TEST(LauncherCommandLine, LeavesABrokenVectorAlone) {
  char game[] = "game", opt[] = "--launcher";
  char* argv[] = {game, nullptr, opt, nullptr};
  int argc = 3;
  EXPECT_EQ(trelk_launcher_parse_cli_args(&argc, argv), 0);
  EXPECT_EQ(argc, 3);
  EXPECT_EQ(argv[2], opt);
  EXPECT_EQ(trelk_launcher_parse_cli_args(nullptr, argv), 0);
  int none = 0;
  EXPECT_EQ(trelk_launcher_parse_cli_args(&none, argv), 0);
}

TEST(LauncherCommandLine, SkipFollowsTheChoiceThenTheSetting) {
  EXPECT_TRUE(trelk_launcher_cli_should_skip(2, 0));
  EXPECT_TRUE(trelk_launcher_cli_should_skip(0, 1));
  EXPECT_FALSE(trelk_launcher_cli_should_skip(1, 1));
  EXPECT_FALSE(trelk_launcher_cli_should_skip(0, 0));
}

TEST(LauncherHostTexts, GameVersionKeepsItsFirst127Characters) {
  EXPECT_STREQ(trelk_launcher_get_game_version(), "");
  trelk_launcher_set_game_version("1.2.3");
  EXPECT_STREQ(trelk_launcher_get_game_version(), "1.2.3");
  const std::string long_text(200, 'v');
  trelk_launcher_set_game_version(long_text.c_str());
  EXPECT_EQ(std::string(trelk_launcher_get_game_version()), long_text.substr(0, 127));
  // Null clears the stored text instead of keeping the last one.
  trelk_launcher_set_game_version(nullptr);
  EXPECT_STREQ(trelk_launcher_get_game_version(), "");
}

TEST(LauncherHostTexts, NoRelaunchProgramBeforeARunLeavesOne) {
  char out[8] = "keep";
  EXPECT_FALSE(trelk_launcher_relaunch_exe(out, sizeof out));
  EXPECT_STREQ(out, "keep");
  EXPECT_FALSE(trelk_launcher_relaunch_exe(nullptr, 8));
}

}  // namespace

// One program at a time on a NAND profile and on a user folder, against the real program. A run holds its
// folders from before it reads anything, so a run that holds them can be kept waiting at its input script,
// a named pipe that the test opens only when it chooses: two runs started together then always overlap,
// however the machine schedules them, and a holder can be killed while it is known to hold.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "demo_profile.hpp"
#include "support/linux_tools.hpp"
#include "support/temporary_folder.hpp"

namespace sablon::end_to_end {
namespace {

namespace fs = std::filesystem;
using sablon::testing::TemporaryFolder;

constexpr const char* kStarts = "/title/00010001/53424c4e/data/starts";

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every file below `folder` with its SHA-256, as sha256sum gives them, in byte order of their paths.
std::string tree_hash(const fs::path& folder) {
  std::error_code error;
  const auto run = platform::run_process(
      "/bin/bash",
      {"-c", "cd \"$0\" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 -r sha256sum", folder.string()}, {},
      error);
  EXPECT_TRUE(run && run->status == 0) << (run ? run->err : error.message());
  return run ? run->out : "";
}

platform::ProcessResult run_bash(const std::string& script, const std::vector<std::string>& arguments,
                                 const platform::ProcessOptions& options) {
  std::vector<std::string> shell{"-c", script, "test"};
  shell.insert(shell.end(), arguments.begin(), arguments.end());
  std::error_code error;
  auto run = platform::run_process("/bin/bash", shell, options, error);
  EXPECT_TRUE(run) << error.message();
  return run.value_or(platform::ProcessResult{});
}

// A short unpaced run of the demo: long enough to count its start in the profile.
std::vector<std::string> demo_run(const fs::path& profile, const fs::path& dump) {
  return {guest_dol("demo"), "20000000", dump.string(), "0", "@hle", "@hle", profile.string(), "0x1000", "0x3031"};
}

platform::ProcessOptions demo_options(const fs::path& input) {
  platform::ProcessOptions options;
  options.environment = {{"GCN_AUDIO", "0"}, {"SABLON_UNPACED", "1"}, {"SABLON_INPUT_SCRIPT", input.string()}};
  return options;
}

// Starts the program ("$@") twice at once with the input script a new pipe, $HOLD. Whichever holds the
// profile waits there; the other ends. Once it has, the pipe is opened and closed, an empty script for
// the one left. Prints "FIRST-STATUS OTHER-STATUS FIRST" (a or b). Two runs that both hold the profile
// both wait at the pipe: after two minutes they are let go and "both held" is printed instead.
constexpr const char* kRace =
    "mkfifo \"$HOLD\"\n"
    "\"$@\" >\"$RUNS/a.out\" 2>\"$RUNS/a.err\" & a=$!\n"
    "\"$@\" >\"$RUNS/b.out\" 2>\"$RUNS/b.err\" & b=$!\n"
    "sleep 120 & bound=$!\n"
    "wait -n -p first \"$a\" \"$b\" \"$bound\"; first_status=$?\n"
    "if [ \"$first\" = \"$bound\" ]; then : >\"$HOLD\"; wait \"$a\" \"$b\"; echo 'both held'; exit 0; fi\n"
    "kill \"$bound\"\n"
    "if [ \"$first\" = \"$a\" ]; then first=a; other=$b; else first=b; other=$a; fi\n"
    "timeout 120 bash -c ': >\"$0\"' \"$HOLD\"\n"
    "wait \"$other\"; other_status=$?\n"
    "echo \"$first_status $other_status $first\"\n";

// Starts the program ("$@") with the input script a new pipe, $HOLD, its output into $HELD_OUT, and waits
// until it has mounted its profile and waits at the pipe: its boot line is out. Its process id is $held.
constexpr const char* kHolder =
    "mkfifo \"$HOLD\"\n"
    "SABLON_INPUT_SCRIPT=\"$HOLD\" \"$@\" >\"$HELD_OUT\" 2>&1 & held=$!\n"
    "until grep -q '\"sablon_boot\"' \"$HELD_OUT\"; do\n"
    "  kill -0 \"$held\" 2>/dev/null || { cat \"$HELD_OUT\" >&2; exit 1; }\n"
    "  sleep 0.01\n"
    "done\n";

TEST(FolderOwner, OfTwoRunsStartedTogetherOnOneProfileExactlyOneRunsAndTheProfileIsAsItAloneLeavesIt) {
  SABLON_SKIP_WITHOUT_LINUX_TOOLS();
  TemporaryFolder folder("owner-race");
  const fs::path pristine = folder.path() / "pristine";
  const DemoProfile demo(pristine);
  // A first run makes what a profile gains once (its console's side files), so that from here on a run
  // changes nothing but the start count.
  const fs::path empty_script = folder.path() / "input.txt";
  sablon::testing::write_text(empty_script, "");
  const fs::path dump = folder.path() / "mem1.bin";
  ASSERT_EQ(run_program(demo_run(demo.nand, dump), demo_options(empty_script)).status, 0);
  const std::string before = tree_hash(demo.nand);
  // What one more run alone leaves: the start count 2.
  const fs::path alone = folder.path() / "alone";
  fs::copy(demo.nand, alone, fs::copy_options::recursive);
  ASSERT_EQ(run_program(demo_run(alone, dump), demo_options(empty_script)).status, 0);
  const std::string after = tree_hash(alone);
  ASSERT_NE(after, before);

  constexpr int kRounds = 100;
  for (int round = 0; round < kRounds; ++round) {
    const fs::path runs = folder.path() / ("round-" + std::to_string(round));
    const fs::path profile = runs / "profile";
    fs::create_directories(runs);
    fs::copy(demo.nand, profile, fs::copy_options::recursive);
    platform::ProcessOptions options = demo_options(runs / "hold");
    options.environment.emplace_back("HOLD", (runs / "hold").string());
    options.environment.emplace_back("RUNS", runs.string());
    std::vector<std::string> program{SABLON_PROGRAM};
    const auto arguments = demo_run(profile, runs / "mem1.bin");
    program.insert(program.end(), arguments.begin(), arguments.end());
    const auto race = run_bash(kRace, program, options);
    ASSERT_EQ(race.status, 0) << race.err;
    ASSERT_NE(race.out, "both held\n") << "round " << round;
    std::istringstream fields(race.out);
    int first_status = -1, other_status = -1;
    std::string first;
    fields >> first_status >> other_status >> first;
    const std::string other = first == "a" ? "b" : "a";
    // The first to end is the one refused, at once, with one sentence and nothing on standard output.
    ASSERT_EQ(first_status, 2) << "round " << round << ": " << read_text(runs / (first + ".err"));
    EXPECT_EQ(read_text(runs / (first + ".err")),
              "sablon-native: the NAND profile " + profile.string() + " is already in use by another run.\n");
    EXPECT_EQ(read_text(runs / (first + ".out")), "");
    ASSERT_EQ(other_status, 0) << "round " << round << ": " << read_text(runs / (other + ".err"));
    // The profile holds what the one run leaves: its start counted once.
    ASSERT_EQ(tree_hash(profile), after) << "round " << round;
    fs::remove_all(runs);
  }
}

TEST(FolderOwner, ARunKilledWhileItHoldsTheProfileLeavesItFreeForTheNextAtOnce) {
  SABLON_SKIP_WITHOUT_LINUX_TOOLS();
  TemporaryFolder folder("owner-kill");
  const DemoProfile demo(folder.path());
  const fs::path dump = folder.path() / "mem1.bin";
  const fs::path empty_script = folder.path() / "input.txt";
  sablon::testing::write_text(empty_script, "");
  // The holder has mounted the profile and waits at its script (its boot line is out) when it is killed;
  // the next run, started as soon as the holder is gone, must run.
  const std::string script = std::string(kHolder) +
                             "kill -KILL \"$held\"; wait \"$held\"\n"
                             "exec \"$@\"\n";
  platform::ProcessOptions options = demo_options(empty_script);
  options.environment.emplace_back("HOLD", (folder.path() / "hold").string());
  options.environment.emplace_back("HELD_OUT", (folder.path() / "holder.out").string());
  std::vector<std::string> program{SABLON_PROGRAM};
  const auto arguments = demo_run(demo.nand, dump);
  program.insert(program.end(), arguments.begin(), arguments.end());
  const auto run = run_bash(script, program, options);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("\"sablon_run\":\"end\""), std::string::npos) << run.out;
  // Only the run after the kill counted its start: the holder never came to its first instruction.
  const auto saved = demo.builder.read(kStarts);
  ASSERT_EQ(saved.size(), 4u);
  EXPECT_EQ(load_be32(saved.data()), 1u);
}

// A game package beside a copy of the program, whose user folder holds the demo's managed profile.
struct Package {
  explicit Package(const fs::path& root)
      : folder(root / "package"),
        user(root / "user"),
        profile(user / "nand" / "0001000153424c4e"),
        demo(profile, DemoProfile::InPlace{}) {
    fs::create_directories(folder);
    fs::copy_file(SABLON_PROGRAM, program());
    sablon::testing::write_text(folder / "game.ini",
                                "[Game]\nBoot=0001000153424c4e\nDspRom=@hle\nDspCoef=@hle\nUid=0x1000\nGid=0x3031\n"
                                "Ios=37\nImport=wad\nName=Sablon Demo\n");
  }
  fs::path program() const { return folder / fs::path(SABLON_PROGRAM).filename(); }
  fs::path folder, user, profile;
  DemoProfile demo;
};

TEST(FolderOwner, WhileARunHoldsAManagedProfileEveryOtherStartOnItsUserFolderEndsAtOnceAndChangesNothing) {
  SABLON_SKIP_WITHOUT_LINUX_TOOLS();
  TemporaryFolder root("owner-user");
  const Package package(root.path());
  const fs::path dump = root.path() / "mem1.bin";
  const fs::path other_profile = root.path() / "other";
  fs::copy(package.profile, other_profile, fs::copy_options::recursive);

  struct Start {
    const char* what;
    std::string program;
    std::vector<std::string> arguments;
    std::vector<std::pair<std::string, std::string>> environment;
    std::string expected_err;
    std::string expected_out;
  };
  const std::string user = package.user.string();
  const std::string in_use =
      "sablon-native: the NAND profile " + package.profile.string() + " is already in use by another run.\n";
  const std::vector<Start> starts = {
      {"a launcher start",
       package.program().string(),
       {"--launcher"},
       {{"SABLON_USER_DIR", user}, {"MORVIK_RENDER_HIDDEN", "1"}},
       "sablon-native: Sablon Demo is already running.\n",
       ""},
      {"a launcher check",
       package.program().string(),
       {"--launcher-check"},
       {{"SABLON_USER_DIR", user}},
       "",
       "{\"launcher_check\":\"refused\",\"reason\":\"Sablon Demo is already running.\"}\n"},
      {"a run on the profile by another name",
       SABLON_PROGRAM,
       demo_run(package.user / "nand" / "." / "0001000153424c4e" / "", dump),
       {},
       in_use,
       ""},
      {"a run on another profile with the user folder",
       SABLON_PROGRAM,
       demo_run(other_profile, dump),
       {{"SABLON_USER_DIR", user}},
       "sablon-native: the user folder " + user + " is already in use by another run.\n",
       ""},
  };

  // The holder: a run of the managed profile, waiting at its script until every other start has ended.
  std::string script = std::string(kHolder) +
                       "find \"$USER_FOLDER\" -exec stat -c '%n %s %a %Y' {} + | LC_ALL=C sort >\"$ROOT/before.txt\"\n";
  std::vector<std::string> arguments{SABLON_PROGRAM};
  for (const std::string& argument : demo_run(package.profile, dump)) arguments.push_back(argument);
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const Start& start = starts[i];
    std::string environment;
    for (const auto& [name, value] : start.environment) environment += name + "='" + value + "' ";
    std::string line = "env " + environment + "'" + start.program + "'";
    for (const std::string& argument : start.arguments) line += " '" + argument + "'";
    script += line + " >\"$ROOT/" + std::to_string(i) + ".out\" 2>\"$ROOT/" + std::to_string(i) +
              ".err\"; echo $? >\"$ROOT/" + std::to_string(i) + ".status\"\n";
  }
  script +=
      "find \"$USER_FOLDER\" -exec stat -c '%n %s %a %Y' {} + | LC_ALL=C sort >\"$ROOT/after.txt\"\n"
      ": >\"$HOLD\"\n"
      "wait \"$held\"\n";
  platform::ProcessOptions options;
  options.environment = {{"GCN_AUDIO", "0"},
                         {"SABLON_UNPACED", "1"},
                         {"HOLD", (root.path() / "hold").string()},
                         {"HELD_OUT", (root.path() / "holder.out").string()},
                         {"ROOT", root.path().string()},
                         {"USER_FOLDER", user}};
  const std::string hash_before = tree_hash(package.user);
  const auto run = run_bash(script, arguments, options);
  ASSERT_EQ(run.status, 0) << run.err << read_text(root.path() / "holder.out");

  for (std::size_t i = 0; i < starts.size(); ++i) {
    const fs::path base = root.path() / std::to_string(i);
    EXPECT_EQ(read_text(fs::path(base) += ".status"), "2\n") << starts[i].what;
    EXPECT_EQ(read_text(fs::path(base) += ".err"), starts[i].expected_err) << starts[i].what;
    EXPECT_EQ(read_text(fs::path(base) += ".out"), starts[i].expected_out) << starts[i].what;
  }
  // Nothing in the user folder was made, changed or touched by them: no game.log, no config.ini.
  EXPECT_EQ(read_text(root.path() / "after.txt"), read_text(root.path() / "before.txt"));
  EXPECT_FALSE(fs::exists(package.user / "game.log"));
  // The holder went on and ran when let go; the start count is its alone.
  EXPECT_NE(
      read_text(root.path() / "holder.out").find("\"sablon_run\":\"end\",\"reason\":\"cycle-limit\",\"status\":0"),
      std::string::npos)
      << read_text(root.path() / "holder.out");
  EXPECT_EQ(load_be32(package.demo.builder.read(kStarts).data()), 1u);
  EXPECT_NE(tree_hash(package.user), hash_before);
}

}  // namespace
}  // namespace sablon::end_to_end

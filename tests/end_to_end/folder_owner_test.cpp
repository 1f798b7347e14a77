// One program at a time on a NAND profile and on a user folder, against the real program. A run holds its
// folders from before it reads anything, and its first write to standard output is its boot line, once its
// profile is mounted. Its standard output is a named pipe whose buffer the test has filled beforehand, so a
// run that holds them stops at that write until the test drains the pipe: two runs started together then
// always overlap, however the machine schedules them, and a holder can be killed while it is known to hold.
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

// Shell functions: `full_pipe PATH FD` makes PATH a named pipe that this shell holds open on FD and fills
// until a write would block, so that a writer opens it at once and stops at its first write; `drain PATH
// FD OUT` lets it go: what comes through the pipe, the filling left out, goes into OUT, read by the
// process whose id is then $drained; `waits_at_output PID` tells whether a thread of PID stopped writing
// into a full pipe.
constexpr const char* kPipes =
    "full_pipe() { mkfifo \"$1\" && eval \"exec $2<>\\\"\\$1\\\"\" &&\n"
    "  { dd if=/dev/zero of=\"$1\" bs=4096 oflag=nonblock 2>/dev/null; :; }; }\n"
    "drain() { exec 9<\"$1\"; eval \"exec $2>&-\"; tr -d '\\0' <&9 >\"$3\" 9<&- & drained=$!; exec 9<&-; }\n"
    "waits_at_output() { grep -qs pipe_write /proc/\"$1\"/task/*/wchan; }\n";

// Starts the program ("$@") twice at once, each with its standard output a full pipe. Whichever holds the
// profile stops at its boot line; the other ends. Once it has, both pipes are drained, which lets the
// one left run to its end. Prints "FIRST-STATUS OTHER-STATUS FIRST" (a or b). Two runs that both hold the
// profile both stop at their boot line: after two minutes they are let go and "both held" is printed
// instead.
constexpr const char* kRace =
    "full_pipe \"$RUNS/a.pipe\" 3 && full_pipe \"$RUNS/b.pipe\" 4 || exit 1\n"
    "\"$@\" 3>&- 4>&- >\"$RUNS/a.pipe\" 2>\"$RUNS/a.err\" & a=$!\n"
    "\"$@\" 3>&- 4>&- >\"$RUNS/b.pipe\" 2>\"$RUNS/b.err\" & b=$!\n"
    "sleep 120 3>&- 4>&- & bound=$!\n"
    "wait -n -p first \"$a\" \"$b\" \"$bound\"; first_status=$?\n"
    "drain \"$RUNS/a.pipe\" 3 \"$RUNS/a.out\"; drain_a=$drained\n"
    "drain \"$RUNS/b.pipe\" 4 \"$RUNS/b.out\"; drain_b=$drained\n"
    "if [ \"$first\" = \"$bound\" ]; then wait \"$a\" \"$b\" \"$drain_a\" \"$drain_b\"; echo 'both held'; exit 0; fi\n"
    "kill \"$bound\"\n"
    "if [ \"$first\" = \"$a\" ]; then first=a; other=$b; else first=b; other=$a; fi\n"
    "wait \"$other\"; other_status=$?\n"
    "wait \"$drain_a\" \"$drain_b\"\n"
    "echo \"$first_status $other_status $first\"\n";

// Starts the program ("$@") with its standard output the full pipe $HOLD and its standard error into
// $HELD_ERR, and waits until it has mounted its profile and stopped at its boot line. Its process id is
// $held. Two minutes bound a holder that never comes there.
constexpr const char* kHolder =
    "full_pipe \"$HOLD\" 3 || exit 1\n"
    "\"$@\" 3>&- >\"$HOLD\" 2>\"$HELD_ERR\" & held=$!\n"
    "for (( tries = 0; tries < 12000; ++tries )); do\n"
    "  waits_at_output \"$held\" && break\n"
    "  kill -0 \"$held\" 2>/dev/null || { cat \"$HELD_ERR\" >&2; exit 1; }\n"
    "  sleep 0.01\n"
    "done\n"
    "waits_at_output \"$held\" || { echo 'the holder never came to its boot line' >&2; exit 1; }\n";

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
    platform::ProcessOptions options = demo_options(empty_script);
    options.environment.emplace_back("RUNS", runs.string());
    std::vector<std::string> program{SABLON_PROGRAM};
    const auto arguments = demo_run(profile, runs / "mem1.bin");
    program.insert(program.end(), arguments.begin(), arguments.end());
    const auto race = run_bash(std::string(kPipes) + kRace, program, options);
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
  // The holder has mounted the profile and stops at its boot line when it is killed; the next run,
  // started as soon as the holder is gone, must run.
  const std::string script = std::string(kPipes) + kHolder +
                             "kill -KILL \"$held\"; wait \"$held\"\n"
                             "exec \"$@\"\n";
  platform::ProcessOptions options = demo_options(empty_script);
  options.environment.emplace_back("HOLD", (folder.path() / "hold").string());
  options.environment.emplace_back("HELD_ERR", (folder.path() / "holder.err").string());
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

  // The holder: a run of the managed profile, stopped at its boot line until every other start has ended.
  std::string script = std::string(kPipes) + kHolder +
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
      "drain \"$HOLD\" 3 \"$HELD_OUT\"\n"
      "wait \"$held\" \"$drained\"\n";
  platform::ProcessOptions options;
  options.environment = {{"GCN_AUDIO", "0"},
                         {"SABLON_UNPACED", "1"},
                         {"HOLD", (root.path() / "hold").string()},
                         {"HELD_OUT", (root.path() / "holder.out").string()},
                         {"HELD_ERR", (root.path() / "holder.err").string()},
                         {"ROOT", root.path().string()},
                         {"USER_FOLDER", user}};
  const std::string hash_before = tree_hash(package.user);
  const auto run = run_bash(script, arguments, options);
  ASSERT_EQ(run.status, 0) << run.err << read_text(root.path() / "holder.err");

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

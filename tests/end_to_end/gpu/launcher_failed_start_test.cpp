// A start that fails after Play, as a person meets it: the launcher's window goes, and a message box
// titled with the game's name says what failed; Return closes it and the program ends with status 2.
#include "end_to_end/gpu/launcher_start.hpp"

namespace sablon::end_to_end::launcher_start {
namespace {

// Runs the launcher hand in its place mode, which presses Play once it can and is asked to. The launcher's
// own window number is noted first, and Play asked for; then another window of the game's name, the message box, is
// waited for (a bound number of looks, each a short pause), pictured into `signal`/box.png and its name written to
// `signal`/box-name.txt, and Return is pressed on it. What the box held of the run's end comes back as the run.
platform::ProcessResult play_until_box(const std::string& hand, platform::ProcessOptions options,
                                       const fs::path& signal, const fs::path& log) {
  const std::string script =
      "env -u MORVIK_ALLOW_CPU_ADAPTER \"$@\" & run=$!\n"
      "launcher=\n"
      "for try in $(seq 600); do\n"
      "  [ -s \"$SIGNAL/launcher\" ] && { launcher=$(cat \"$SIGNAL/launcher\"); break; }\n"
      "  kill -0 \"$run\" 2>/dev/null || break\n"
      "  sleep 0.05\n"
      "done\n"
      "echo \"launcher $launcher\" >\"$SIGNAL/trace.txt\"\n"
      "touch \"$SIGNAL/play\"\n"
      "box=\n"
      "for try in $(seq 1200); do\n"
      // The box comes up once its sentence is in game.log; the game's own window may have come and gone before.
      "  grep -q 'shown in a message box' \"$LOG\" 2>/dev/null &&\n"
      "  for window in $(xwininfo -root -tree | awk -v name=\"\\\"$WINDOW_NAME\\\":\" 'index($0, name) {print $1}'); "
      "do\n"
      "    [ \"$((window))\" = \"$launcher\" ] || box=$window\n"
      "  done\n"
      "  [ -n \"$box\" ] && break\n"
      "  kill -0 \"$run\" 2>/dev/null || break\n"
      "  sleep 0.05\n"
      "done\n"
      "if [ -n \"$box\" ]; then\n"
      "  xwininfo -id \"$box\" | sed -n 's/^xwininfo: Window id: [^ ]* \"\\(.*\\)\"$/\\1/p' >\"$SIGNAL/box-name.txt\"\n"
      // The box draws its text once it is mapped: pictured until something other than its background shows.
      "  for try in $(seq 100); do\n"
      "    import -window \"$box\" \"$SIGNAL/box.png\" 2>/dev/null &&\n"
      "      [ \"$(convert \"$SIGNAL/box.png\" -format '%k' info:)\" -gt 2 ] && break\n"
      "    sleep 0.05\n"
      "  done\n"
      "  xdotool windowfocus \"$box\" 2>/dev/null\n"
      "  xdotool key --window \"$box\" Return\n"
      "fi\n"
      // A box that Return did not close, or one that never came, leaves the run to be ended here.
      "for try in $(seq 200); do\n"
      "  kill -0 \"$run\" 2>/dev/null || break\n"
      "  sleep 0.05\n"
      "done\n"
      "kill -0 \"$run\" 2>/dev/null && { echo 'still running' >>\"$SIGNAL/trace.txt\"; kill \"$run\"; }\n"
      "wait \"$run\"\n";
  options.environment.emplace_back("SIGNAL", signal.string());
  options.environment.emplace_back("LOG", log.string());
  options.environment.emplace_back("WINDOW_NAME", kName);
  return run_script(script, hand, {}, options);
}

// What stands in the package for the renderer library.
enum class Library {
  kReal,     // the package's own
  kNotOne,   // a file that is no library at all, as a damaged copy of the package holds it
  kForeign,  // a library that loads but holds none of a renderer's tables
};

struct FailedStart {
  const char* name;
  Library library;
  // The file name the package gives it, for a library in the package's folder.
  const char* file;
  // What game.log holds of the failure, and what the box says of it in its text.
  const char* log_line;
  const char* box_text;
};

void PrintTo(const FailedStart& start, std::ostream* out) { *out << start.name; }

class LauncherFailedStart : public ::testing::TestWithParam<FailedStart> {};

TEST_P(LauncherFailedStart, ShowsWhatFailedInABoxAndEndsWithStatusTwo) {
  const FailedStart& start = GetParam();
  TemporaryFolder root{"launcher-failed-start"};
  LauncherPackage package(root.path());
  package.install();
  if (start.library != Library::kReal) {
    const fs::path library = package.folder / start.file;
    if (start.library == Library::kForeign)
      fs::copy_file(FOREIGN_LIBRARY, library);
    else if (start.library == Library::kNotOne)
      sablon::testing::write_text(library, "not a library\n");
    std::string ini = read_text(package.folder / "game.ini");
    ini.replace(ini.find(RENDERER_LIBRARY), std::string(RENDERER_LIBRARY).size(), library.string());
    sablon::testing::write_text(package.folder / "game.ini", ini);
  }
  const fs::path signal = root.path() / "signal";
  fs::create_directories(signal);
  platform::ProcessOptions options = hand_options(package, "place", false, {{"SABLON_HAND_SIGNAL", signal.string()}});
  const platform::ProcessResult run =
      play_until_box(package.hand().string(), options, signal, package.user / "game.log");
  const std::string log = read_text(package.user / "game.log");
  if (start.library == Library::kReal && run.status == 0)
    GTEST_SKIP() << "this machine has a graphics adapter the renderer takes without being asked to";

  EXPECT_EQ(run.status, 2) << log;
  EXPECT_NE(log.find(start.log_line), std::string::npos) << log;
  EXPECT_EQ(log.find("the message box could not be shown"), std::string::npos) << log;
  ASSERT_TRUE(fs::exists(signal / "box-name.txt")) << "no message box came up after Play\n"
                                                   << read_text(signal / "trace.txt") << log;
  EXPECT_EQ(read_text(signal / "box-name.txt"), std::string(kName) + "\n");
  // Its text and its button drawn on its background: far more than the two colours of a bare box.
  EXPECT_GT(colours_of(signal / "box.png"), 2);
  // The sentence the box holds goes to game.log beside the run's own line.
  EXPECT_NE(log.find(start.box_text), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(
    , LauncherFailedStart,
    ::testing::Values(
        FailedStart{"AdapterRefused", Library::kReal, "", "refused to start its session",
                    "no graphics adapter this program can use was found"},
        FailedStart{"BrokenLibrary", Library::kNotOne, "libbroken-gx.so", "native GX start failed: cannot load",
                    "The game's graphics library libbroken-gx.so could not be loaded."},
        FailedStart{"ForeignLibrary", Library::kForeign, "libforeign-gx.so", "has no usable main table",
                    "The game's graphics library libforeign-gx.so is not a renderer library this program can "
                    "use. Install the game again, or name in game.ini the graphics library that came with this "
                    "program."}),
    [](const ::testing::TestParamInfo<FailedStart>& named) { return std::string(named.param.name); });

}  // namespace
}  // namespace sablon::end_to_end::launcher_start

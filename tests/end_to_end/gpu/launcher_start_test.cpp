// A launcher start of the real program under the virtual display: a game package beside a copy of the
// program, the demo packed into a WAD under a key made for the test, and a launcher script that sets the
// key, imports the WAD and presses Play, as a person would with the game panel's controls, or the same
// done by clicks on the window. The game then runs in the same process; a second start finds the WAD
// remembered.
#include "end_to_end/gpu/launcher_start.hpp"

#include <gtest/gtest.h>

namespace sablon::end_to_end {
namespace {

using namespace launcher_start;

TEST(LauncherStart, ImportsTheWadAndPlaysTheDemoInTheLaunchersProcessThenRemembersTheWad) {
  TemporaryFolder root{"launcher-start"};
  const LauncherPackage package{root.path()};
  const fs::path captures = root.path() / "captures";
  fs::create_directories(captures);
  const fs::path dump = root.path() / "mem1.bin";

  // The key and the WAD through the game panel's model commands, then Play; four seconds of guest time.
  const std::string script =
      "media-key:" + package.key.string() + ";media:" + package.wad.string() + ";wait-ready;wait:10;play";
  const auto run = run_capturing(package.program().string(), {"--launcher", "--cycles", "2916000000", dump.string()},
                                 captures, package.options(script, false), kName);
  const std::string log = read_text(package.user / "game.log");
  ASSERT_EQ(run.status, 0) << run.err << log;
  // Standard output and error went to the user folder's game.log.
  EXPECT_EQ(run.out, "");
  expect_played(log);

  // The common key is kept for its owner alone and never written out.
  sablon::testing::expect_permission_bits(package.user, 0700u);
  sablon::testing::expect_permission_bits(package.user / "wii-common-key.bin", 0600u);
  EXPECT_EQ(fs::file_size(package.user / "wii-common-key.bin"), 16u);
  EXPECT_EQ(log.find(package.key_hex), std::string::npos);

  // The launcher's window and the game's both belong to the program's own process.
  const std::string pid = lines_of(read_text(captures / "pid")).at(0);
  std::map<std::string, std::set<std::string>> owners;
  for (const std::string& line : lines_of(read_text(captures / "windows.txt"))) {
    std::istringstream fields(line);
    std::string window, owner;
    fields >> window >> owner;
    if (!owner.empty()) owners[window].insert(owner);
  }
  EXPECT_GE(owners.size(), 2u) << "the launcher's window and the game's";
  for (const auto& [window, pids] : owners) EXPECT_EQ(pids, std::set<std::string>{pid}) << window;

  // The demo ran from the imported title: its cube on the clear colour in the game window, and its first
  // start counted in the managed profile.
  int pictures = 0;
  for (const Screen& screen : captured_screens(captures)) {
    const Box box = lit_box(screen);
    if (box.width() < 320 || box.height() < 240) continue;
    const Rgb corner = screen.at(box.left + box.width() / 10, box.top + box.height() / 10);
    if (near(corner, kClearColour, 4) && grey(screen.at(box.left + box.width() / 2, box.top + box.height() / 2)))
      ++pictures;
  }
  EXPECT_GE(pictures, 3) << "pictures of the demo's cube";
  const auto symbols = guest_symbols("demo");
  EXPECT_EQ(static_cast<s32>(dump_word(read_dump(dump), symbols.at("demo_error"))), 0);
  EXPECT_EQ(package.starts_hex(), "00000001\n");

  // A second start finds the WAD remembered and plays it without importing it again.
  const fs::path boot_record = package.user / "boot.cfg";
  const auto recorded = fs::last_write_time(boot_record);
  const auto again = package.run({"--launcher", "--cycles", "729000000", "-"}, "wait-ready;wait:5;play");
  EXPECT_EQ(again.status, 0) << read_text(package.user / "game.log");
  EXPECT_EQ(fs::last_write_time(boot_record), recorded) << "the WAD was imported again";
  EXPECT_EQ(package.starts_hex(), "00000002\n");

  // Quit ends with status 0 and runs nothing.
  const auto quit = package.run({}, "quit");
  EXPECT_EQ(quit.status, 0) << read_text(package.user / "game.log");
  EXPECT_EQ(read_text(package.user / "game.log").find("launch_decision"), std::string::npos);
  EXPECT_EQ(package.starts_hex(), "00000002\n");

  // "--launcher-check" answers the imported package without a window; once the boot content has changed
  // it refuses with the reason, and so does a launcher start.
  auto check = package.run({"--launcher-check"}, "");
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  EXPECT_TRUE(check.out.starts_with("{\"launcher_check\":\"ok\"")) << check.out;
  const auto check_line = lines_of(check.out);
  ASSERT_EQ(check_line.size(), 1u);
  std::string boot_path = check_line[0].substr(check_line[0].find("\"boot\":\"") + 8);
  boot_path = boot_path.substr(0, boot_path.find('"'));
  auto boot = read_dump(boot_path);
  boot[0x200] ^= 1;
  sablon::testing::write_text(boot_path, std::string(boot.begin(), boot.end()));
  check = package.run({"--launcher-check"}, "");
  EXPECT_EQ(check.status, 2);
  EXPECT_NE(check.out.find("has changed since it was imported"), std::string::npos) << check.out;
  const auto refused = package.run({"--launcher"}, "wait-ready;play");
  EXPECT_EQ(refused.status, 2);
  const std::string refused_log = read_text(package.user / "game.log");
  EXPECT_NE(refused_log.find("has changed since it was imported"), std::string::npos) << refused_log;
  EXPECT_EQ(refused_log.find("launch_decision"), std::string::npos) << refused_log;
  EXPECT_EQ(package.starts_hex(), "00000002\n");

  // A launcher mode takes only a cycle limit and a dump after it; the refusal names the reason.
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--launcher", "--cycles", "0", "-"},
                                                    {"--launcher", "extra"},
                                                    {"--launcher-settings", "--cycles", "62985600000001", "-"}}) {
    const auto wrong = package.run(arguments, "");
    EXPECT_EQ(wrong.status, 2) << arguments[1];
    EXPECT_NE(wrong.err.find("sablon-native: "), std::string::npos) << wrong.err;
  }
}

TEST(LauncherStart, TheGuestsReturnToTheSystemMenuReopensTheLauncherWithItsSettings) {
  TemporaryFolder root{"launcher-return"};
  const LauncherPackage package{root.path(), "e2e_menu_return"};
  fs::create_directories(package.user);
  sablon::testing::write_text(package.user / "config.ini", "[Sound]\nVolume=50\n");
  // The WAD picked before the key is imported once the key is set. The script goes on where it was in
  // each launcher window the process opens again: Play twice, then the end of the script closes the
  // launcher.
  const std::string script =
      "media:" + package.wad.string() + ";media-key:" + package.key.string() + ";wait-ready;play;wait:5;play";
  const auto run = package.run({"--launcher", "--cycles", "729000000", "-"}, script);
  const std::string log = read_text(package.user / "game.log");
  EXPECT_EQ(run.status, 0) << log;
  int decisions = 0, ends = 0;
  for (const std::string& line : lines_of(log)) {
    if (line.starts_with("{\"launch_decision\"")) {
      ++decisions;
      EXPECT_NE(line.find("\"volume\":50"), std::string::npos) << line;
    }
    if (line.starts_with("{\"sablon_run\":\"end\"")) {
      ++ends;
      EXPECT_NE(line.find("\"reason\":\"hand-off\""), std::string::npos) << line;
    }
  }
  EXPECT_EQ(decisions, 2) << log;
  EXPECT_EQ(ends, 2) << log;
}

// A shell function: "settled_picture WINDOW PPM" pictures WINDOW until two pictures in a row agree (at most
// 60 are taken) and leaves the last in PPM; false when none agreed. The frame a paused run last presented
// may reach the display a moment after the pause, from the driver's own present thread.
const std::string kSettledPicture =
    "settled_picture() {\n"
    "  import -window \"$1\" -depth 8 \"ppm:$2\"\n"
    "  for _ in $(seq 2 60); do\n"
    "    mv \"$2\" \"$2.before\"\n"
    "    import -window \"$1\" -depth 8 \"ppm:$2\"\n"
    "    cmp -s \"$2.before\" \"$2\" && return 0\n"
    "    echo \"the window changed after the pause\"\n"
    "  done\n"
    "  return 1\n"
    "}\n";

// Runs `program` under the virtual display and takes a picture of its game window (named `name`, 1280
// pixels wide) into `picture` at the end of its field `field`: paused at its tenth field, once the window
// has its size, the mouse is put at the middle of that window, where it points at the middle of the
// picture; paused at `field`, the picture is taken. The field's frame is handed to the display by the
// driver's own present thread, which may not yet have sent it when the run pauses (a loaded machine
// shows the frame before it), so the window is captured until two captures in a row agree: with the
// run paused, nothing but that frame can still change the window. At most 60 captures are taken.
platform::ProcessResult picture_at_field(const std::string& program, const std::vector<std::string>& arguments,
                                         platform::ProcessOptions options, const std::string& name, u64 field,
                                         const fs::path& picture) {
  const fs::path pause = picture.parent_path() / (picture.stem().string() + "-pause");
  fs::create_directories(pause);
  const std::string script =
      kSettledPicture +
      "\"$@\" & run=$!\n"
      "wait_for() { while kill -0 \"$run\" 2>/dev/null && [ ! -e \"$PAUSE/paused-$1\" ]; do sleep 0.05; done; }\n"
      "game_window() {\n"
      "  for window in $(xdotool search --name \"$WINDOW_NAME\" 2>/dev/null); do\n"
      "    xdotool getwindowgeometry --shell \"$window\" 2>/dev/null | grep -q '^WIDTH=1280$' && echo \"$window\"\n"
      "  done\n"
      "}\n"
      "wait_for 10\n"
      "window=\n"
      "while kill -0 \"$run\" 2>/dev/null && [ -z \"$window\" ]; do window=$(game_window | head -n1); sleep 0.05; "
      "done\n"
      "echo \"game window $window\"\n"
      "[ -z \"$window\" ] || xdotool mousemove --window \"$window\" 640 480\n"
      "touch \"$PAUSE/resume-10\"\n"
      "wait_for \"$FIELD\"\n"
      "[ -n \"$window\" ] && settled_picture \"$window\" \"$PAUSE/last.ppm\" &&\n"
      "  convert \"ppm:$PAUSE/last.ppm\" \"png:$PICTURE\"\n"
      "touch \"$PAUSE/resume-$FIELD\"\n"
      "wait \"$run\"\n";
  options.environment.emplace_back("SABLON_HAND_PAUSE", pause.string());
  options.environment.emplace_back("SABLON_HAND_FIELDS", "10," + std::to_string(field));
  options.environment.emplace_back("PAUSE", pause.string());
  options.environment.emplace_back("FIELD", std::to_string(field));
  options.environment.emplace_back("PICTURE", picture.string());
  options.environment.emplace_back("WINDOW_NAME", name);
  return run_script(script, program, arguments, options);
}

// The texts of a JSON array of strings without escapes, as the launch-decision line lists the arguments.
std::vector<std::string> json_texts(const std::string& line, const std::string& member) {
  std::vector<std::string> texts;
  std::size_t at = line.find("\"" + member + "\":[");
  if (at == std::string::npos) return texts;
  at += member.size() + 4;
  while (at < line.size() && line[at] == '"') {
    const std::size_t end = line.find('"', at + 1);
    texts.push_back(line.substr(at + 1, end - at - 1));
    at = end + 2;
  }
  return texts;
}

TEST(LauncherStart, TheGameWindowShowsWhatADirectRunOfTheInstalledTitleShowsAtTheSameField) {
  TemporaryFolder root{"launcher-compare"};
  const LauncherPackage package{root.path()};
  const fs::path host = package.hand();
  fs::create_directories(package.user);
  // The game window at twice the console's picture: the size of a direct run's window.
  sablon::testing::write_text(package.user / "config.ini", "[Graphics]\nWindowScale=2\n");
  constexpr u64 kField = 90;
  const std::vector<std::string> cycles{"--cycles", "1458000000", "-"};
  std::vector<std::string> launcher{"--launcher"};
  launcher.insert(launcher.end(), cycles.begin(), cycles.end());
  const fs::path from_launcher = root.path() / "launcher.png", direct = root.path() / "direct.png";
  const auto started = picture_at_field(
      host.string(), launcher,
      package.options("media-key:" + package.key.string() + ";media:" + package.wad.string() + ";wait-ready;play",
                      false),
      kName, kField, from_launcher);
  const std::string log = read_text(package.user / "game.log");
  ASSERT_EQ(started.status, 0) << started.err << log;
  const auto lines = lines_of(log);
  const auto decision = std::find_if(lines.begin(), lines.end(),
                                     [](const std::string& line) { return line.starts_with("{\"launch_decision\""); });
  ASSERT_NE(decision, lines.end()) << log;

  // The same run from its command line, with the environment a launcher start gives it.
  const auto arguments = json_texts(*decision, "arguments");
  ASSERT_GE(arguments.size(), 4u) << *decision;
  platform::ProcessOptions options = package.options("", false);
  for (const auto& setting : std::vector<std::pair<std::string, std::string>>{{"SABLON_WINDOW", "1"},
                                                                              {"SABLON_WINDOW_TITLE", kName},
                                                                              {"GCN_WINDOW", "1"},
                                                                              {"GCN_AUDIO", "1"},
                                                                              {"GCN_AUDIO_VOLUME", "100"},
                                                                              {"MORVIK_RENDER_HIDDEN", "0"}})
    options.environment.push_back(setting);
  // Its window takes the launcher start's size through the renderer's export, as the start does.
  options.environment.emplace_back("SABLON_HAND_RESIZE", RENDERER_LIBRARY);
  const auto ran = picture_at_field(host.string(), arguments, options, kName, kField, direct);
  ASSERT_EQ(ran.status, 0) << ran.err;

  // ImageMagick finds no pixel that differs, and the picture is the demo's (not one flat colour).
  ASSERT_TRUE(fs::exists(from_launcher)) << started.out;
  ASSERT_TRUE(fs::exists(direct)) << ran.out;
  std::error_code error;
  const auto compared = platform::run_process(
      "/usr/bin/compare", {"-metric", "AE", from_launcher.string(), direct.string(), "null:"}, {}, error);
  ASSERT_TRUE(compared) << error.message();
  EXPECT_EQ(compared->status, 0) << compared->err;
  EXPECT_EQ(compared->err, "0") << "pixels that differ";
  const auto colours = platform::run_process("/usr/bin/identify", {"-format", "%k", from_launcher.string()}, {}, error);
  ASSERT_TRUE(colours && colours->status == 0);
  EXPECT_GT(std::stoi(colours->out), 100) << "colours in the picture";
}

// The demo's colour words: white until A is first pressed, then orange.
constexpr u32 kOrange = 0xFF8020;

TEST(LauncherStart, AVirtualGamepadChosenForPlayerOneDrivesRemoteOne) {
  TemporaryFolder root{"launcher-pad"};
  const LauncherPackage package{root.path()};
  const fs::path host = package.hand();
  const fs::path captures = root.path() / "captures";
  fs::create_directories(captures);
  const fs::path dump = root.path() / "mem1.bin";
  // The program chooses its pad for player 1, binds A to its left shoulder and presses Play; the script only sets the
  // key and the WAD, then waits (the end of a script closes the launcher). Three seconds of guest time.
  const std::string script =
      "media-key:" + package.key.string() + ";media:" + package.wad.string() + ";wait-ready;wait:5000";
  const auto run = run_capturing(host.string(), {"--launcher", "--cycles", "2187000000", dump.string()}, captures,
                                 package.options(script, false), kName);
  const std::string log = read_text(package.user / "game.log");
  ASSERT_EQ(run.status, 0) << run.err << log;
  const auto out = lines_of(run.out);
  ASSERT_FALSE(out.empty());
  const std::string guid = out[0];

  // The pad held its left shoulder once the launcher had closed: remote 1's A through the committed
  // binding (the renderer's own pad mapping gives no A for it), which turned the cube orange, in guest
  // memory and on the screen.
  const auto symbols = guest_symbols("demo");
  EXPECT_EQ(dump_word(read_dump(dump), symbols.at("demo_colour")), kOrange) << log;
  int orange = 0;
  for (const Screen& screen : captured_screens(captures)) {
    const Box box = lit_box(screen);
    if (box.width() < 320 || box.height() < 240) continue;
    const Rgb centre = screen.at(box.left + box.width() / 2, box.top + box.height() / 2);
    if (centre.r > 96 && centre.r > centre.b + 64 && centre.g > centre.b + 16) ++orange;
  }
  EXPECT_GE(orange, 1) << "pictures of the orange cube";
  // The page named its rows as the remote the host maps them to, and the row named A drove remote 1's A.
  EXPECT_NE(log.find("[hand] rows: Up|Down|Left|Right|1|2|+|-|A|B|HOME|Pointer up|Pointer down|Pointer left|"
                     "Pointer right\n"),
            std::string::npos)
      << log;

  // The choice was saved: player 1 on a gamepad, found again by this pad's GUID (a virtual pad has no
  // device path or serial, so the launcher keeps "manual" as its identity).
  std::error_code error;
  const auto ini = platform::run_process("/usr/bin/python3",
                                         {"-c",
                                          "import configparser, sys\n"
                                          "c = configparser.ConfigParser(interpolation=None)\n"
                                          "c.optionxform = str\n"
                                          "c.read(sys.argv[1])\n"
                                          "s = c['Controller']\n"
                                          "print(s.get('SourceP1'), s.get('GuidP1'), repr(s.get('IdentityP1', '')))\n",
                                          (package.user / "config.ini").string()},
                                         {}, error);
  ASSERT_TRUE(ini && ini->status == 0) << (ini ? ini->err : error.message());
  EXPECT_EQ(ini->out, "2 " + guid + " 'manual'\n") << read_text(package.user / "config.ini");
}

TEST(LauncherStart, AKeyboardPlayerTwoDrivesRemoteTwo) {
  TemporaryFolder root{"launcher-keys"};
  const LauncherPackage package{root.path()};
  fs::create_directories(package.user);
  // Player 2 on the keyboard, W on the remote's A; the recording of the remotes' input is on.
  sablon::testing::write_text(
      package.user / "config.ini",
      "[Controller]\nSourceP2=1\n\n[BindingsP2]\nKey" + std::to_string(static_cast<int>(launch::WiiRow::kA)) + "=26\n");
  sablon::testing::write_text(package.user / "diagnostics.cfg", "1\n");
  // Once the game's window (640 x 480) is up, W is held down in it until the run ends.
  const std::string script =
      "\"$@\" & run=$!\n"
      "held=\n"
      "while kill -0 \"$run\" 2>/dev/null; do\n"
      "  if [ -z \"$held\" ]; then\n"
      "    for window in $(xdotool search --name \"$WINDOW_NAME\" 2>/dev/null); do\n"
      "      if xdotool getwindowgeometry --shell \"$window\" 2>/dev/null | grep -q '^WIDTH=640$'; then\n"
      "        xdotool windowfocus --sync \"$window\" keydown w && held=1\n"
      "      fi\n"
      "    done\n"
      "  fi\n"
      "  sleep 0.1\n"
      "done\n"
      "wait \"$run\"; status=$?\n"
      "touch \"$SIGNAL/sampled\"; [ -z \"$sampler\" ] || wait \"$sampler\"\n"
      "xdotool keyup w\n"
      "exit $status\n";
  platform::ProcessOptions options = package.options(
      "media-key:" + package.key.string() + ";media:" + package.wad.string() + ";wait-ready;play", false);
  options.environment.emplace_back("WINDOW_NAME", kName);
  std::error_code error;
  const auto run = platform::run_process(
      "/bin/bash", {"-c", script, "keys", package.program().string(), "--launcher", "--cycles", "2187000000", "-"},
      options, error);
  ASSERT_TRUE(run) << error.message();
  const std::string log = read_text(package.user / "game.log");
  ASSERT_EQ(run->status, 0) << log;
  // The recording's samples: "I cycles controller buttons ...". Remote 2 (controller 1) is there and
  // pressed A; remote 1 never was.
  bool two_present = false, two_pressed = false, one_pressed = false;
  for (const auto& entry : fs::directory_iterator(package.user / "diagnostics")) {
    for (const std::string& line : lines_of(read_text(entry.path()))) {
      std::istringstream fields(line);
      std::string kind;
      u64 cycles = 0, controller = 0, buttons = 0, x = 0, y = 0, visible = 0, present = 0;
      if (!(fields >> kind >> cycles >> controller >> buttons >> x >> y >> visible >> present) || kind != "I") continue;
      if (controller == 1) {
        two_present |= present == 1;
        two_pressed |= (buttons & 0x0800) != 0;
      }
      if (controller == 0) one_pressed |= (buttons & 0x0800) != 0;
    }
  }
  EXPECT_TRUE(two_present) << log;
  EXPECT_TRUE(two_pressed) << log;
  EXPECT_FALSE(one_pressed);
}

// The RMS amplitude of a WAV file, as sox measures it.
double rms_of(const fs::path& wav) {
  std::error_code error;
  const auto stat = platform::run_process("/usr/bin/sox", {wav.string(), "-n", "stat"}, {}, error);
  EXPECT_TRUE(stat && stat->status == 0) << (stat ? stat->err : error.message());
  if (!stat) return 0;
  const std::size_t at = stat->err.find("RMS     amplitude:");
  EXPECT_NE(at, std::string::npos) << stat->err;
  return at == std::string::npos ? 0 : std::stod(stat->err.substr(at + 18));
}

TEST(LauncherStart, TheVolumeChosenInTheLauncherReachesTheSoundPlayed) {
  TemporaryFolder root{"launcher-volume"};
  const LauncherPackage package{root.path()};
  fs::create_directories(package.user);
  // Half a second of the demo's tune at the launcher's Volume 100, then at 50.
  double rms[2] = {};
  for (const int volume : {100, 50}) {
    sablon::testing::write_text(package.user / "config.ini", "[Sound]\nVolume=" + std::to_string(volume) + "\n");
    const fs::path wav = root.path() / ("tune-" + std::to_string(volume) + ".wav");
    platform::ProcessOptions options = package.options(
        "media-key:" + package.key.string() + ";media:" + package.wad.string() + ";wait-ready;play", true);
    options.environment.emplace_back("GCN_AUDIO_CAPTURE", wav.string());
    std::error_code error;
    const auto run =
        platform::run_process(package.program().string(), {"--launcher", "--cycles", "364500000", "-"}, options, error);
    ASSERT_TRUE(run) << error.message();
    const std::string log = read_text(package.user / "game.log");
    ASSERT_EQ(run->status, 0) << log;
    EXPECT_NE(log.find("\"volume\":" + std::to_string(volume)), std::string::npos) << log;
    rms[volume == 50 ? 1 : 0] = rms_of(wav);
  }
  ASSERT_GT(rms[0], 0.01) << "the tune is heard";
  EXPECT_NEAR(rms[1] / rms[0], 0.5, 0.01);
}

TEST(LauncherStart, LauncherSettingsOpensOnTheSettingsPage) {
  TemporaryFolder root{"launcher-view"};
  const LauncherPackage package{root.path()};
  const fs::path host = package.hand();
  for (const auto& [mode, view] :
       {std::pair{"--launcher", "[hand] view 0\n"}, {"--launcher-settings", "[hand] view 1\n"}}) {
    platform::ProcessOptions options = package.options("wait:5000", true);
    options.environment.emplace_back("SABLON_HAND", "view");
    std::error_code error;
    const auto run = platform::run_process(host.string(), {mode}, options, error);
    ASSERT_TRUE(run) << error.message();
    const std::string log = read_text(package.user / "game.log");
    EXPECT_EQ(run->status, 0) << mode << log;
    EXPECT_NE(log.find(view), std::string::npos) << mode << log;
  }
}

TEST(LauncherStart, DisableHomeMenuSwitchedOnOnTheModsPageReachesTheRun) {
  TemporaryFolder root{"launcher-mods"};
  const LauncherPackage package{root.path()};
  const fs::path host = package.hand();
  const std::string script =
      "media-key:" + package.key.string() + ";media:" + package.wad.string() + ";wait-ready;wait:5000";
  platform::ProcessOptions options = package.options(script, true);
  options.environment.emplace_back("SABLON_HAND", "mods");
  std::error_code error;
  const auto run = platform::run_process(host.string(), {"--launcher", "--cycles", "72900000", "-"}, options, error);
  ASSERT_TRUE(run) << error.message();
  const std::string log = read_text(package.user / "game.log");
  ASSERT_EQ(run->status, 0) << run->err << log;
  EXPECT_EQ(read_text(package.user / "gameplay-mods.cfg"), "disable-home-menu=1\n");
  EXPECT_NE(log.find("[input-mod] disable-home-menu=1"), std::string::npos) << log;
  EXPECT_NE(log.find("{\"launch_decision\""), std::string::npos) << log;
}

// Starts of the launcher on one user folder, as a person double-clicks it: while the first is open, two
// more started at once and a direct run of its managed profile (told of no user folder) end at once, each
// with one sentence, and leave the user folder as it was; killed outright, the first leaves the folder to
// the next start at once.
TEST(LauncherStart, WhileALauncherIsOpenOtherStartsOnItsUserFolderEndAtOnceAndAKilledOneHoldsNothing) {
  TemporaryFolder root{"launcher-owner"};
  const LauncherPackage package{root.path()};
  const fs::path profile = package.user / "nand" / "0001000153424c4e";
  fs::create_directories(profile);
  // The first, with no script, stays open; it is up once its model is built, its settings read and its
  // game.log written. The files of the user folder are listed before and after the other starts, all but
  // game.log, which the open launcher may add to, and which must still begin as it did.
  const std::string script =
      "\"$@\" --launcher & held=$!\n"
      "until grep -q 'tkui:model+binds_ready' \"$USER_FOLDER/game.log\" 2>/dev/null; do\n"
      "  kill -0 \"$held\" 2>/dev/null || exit 1\n"
      "  sleep 0.05\n"
      "done\n"
      "list() { find \"$USER_FOLDER\" ! -name game.log -exec stat -c '%n %s %a %Y' {} + | LC_ALL=C sort; }\n"
      "list >\"$ROOT/before.txt\"; head -c 200 \"$USER_FOLDER/game.log\" >\"$ROOT/log-before.txt\"\n"
      "\"$@\" --launcher >\"$ROOT/a.out\" 2>\"$ROOT/a.err\" & a=$!\n"
      "\"$@\" --launcher >\"$ROOT/b.out\" 2>\"$ROOT/b.err\" & b=$!\n"
      "wait \"$a\"; a_status=$?; wait \"$b\"; b_status=$?\n"
      "env -u SABLON_USER_DIR \"$@\" \"$DOL\" 1000 - 0 @hle @hle \"$PROFILE\" 0x1000 0x3031 >\"$ROOT/d.out\" "
      "2>\"$ROOT/d.err\"; d_status=$?\n"
      "list >\"$ROOT/after.txt\"; head -c 200 \"$USER_FOLDER/game.log\" >\"$ROOT/log-after.txt\"\n"
      "kill -KILL \"$held\"; wait \"$held\"\n"
      "ZAV_SCRIPT=quit \"$@\" --launcher; q_status=$?\n"
      "echo \"$a_status $b_status $d_status $q_status\"\n";
  platform::ProcessOptions options = package.options("", true);
  options.environment.emplace_back("ZAV_BOOT_TIMING", "1");
  options.environment.emplace_back("USER_FOLDER", package.user.string());
  options.environment.emplace_back("ROOT", root.path().string());
  options.environment.emplace_back("DOL", guest_dol("demo"));
  options.environment.emplace_back("PROFILE", profile.string());
  const auto run = run_script(script, package.program().string(), {}, options);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "2 2 2 0\n") << run.err;
  for (const char* start : {"a", "b"}) {
    EXPECT_EQ(read_text(root.path() / (std::string(start) + ".err")),
              std::string("sablon-native: ") + kName + " is already running.\n");
    EXPECT_EQ(read_text(root.path() / (std::string(start) + ".out")), "");
  }
  EXPECT_EQ(read_text(root.path() / "d.err"),
            "sablon-native: the NAND profile " + profile.string() + " is already in use by another run.\n");
  EXPECT_EQ(read_text(root.path() / "after.txt"), read_text(root.path() / "before.txt"));
  EXPECT_EQ(read_text(root.path() / "log-after.txt"), read_text(root.path() / "log-before.txt"));
  EXPECT_NE(read_text(root.path() / "before.txt"), "");
}

// "Skip launcher on boot", ticked and confirmed on the dashboard, holds at the next start with no argument:
// the installed demo boots straight in, its picture in the game's window and no launcher window opened on
// the way; a start with "--launcher" opens the launcher again.
TEST(LauncherStart, SkipLauncherOnBootBootsTheInstalledGameAtTheNextStartAndLauncherBringsItBack) {
  TemporaryFolder root{"launcher-skip"};
  const LauncherPackage package{root.path()};
  package.install();
  const HandRun ticked = run_hand(package, "skip", {});
  ASSERT_EQ(ticked.run.status, 0) << ticked.log;
  EXPECT_EQ(ticked.notes, std::vector<std::string>{"confirmed"}) << ticked.log;
  EXPECT_NE(read_text(package.user / "config.ini").find("SkipLauncher"), std::string::npos);

  // The next start, with no argument, is looked at once its tenth field is presented, then interrupted.
  const fs::path pause = root.path() / "pause", picture = root.path() / "game.ppm";
  fs::create_directories(pause);
  const std::string script =
      kSettledPicture +
      "\"$@\" & run=$!\n"
      "while kill -0 \"$run\" 2>/dev/null && [ ! -e \"$PAUSE/paused-10\" ]; do sleep 0.05; done\n"
      "window=$(xdotool search --onlyvisible --pid \"$run\" 2>/dev/null | head -n 1)\n"
      "[ -n \"$window\" ] && settled_picture \"$window\" \"$PICTURE\"\n"
      "kill -INT \"$run\" 2>/dev/null\n"
      "touch \"$PAUSE/resume-10\"\n"
      "wait \"$run\"\n";
  platform::ProcessOptions options = hand_options(package, "view", false,
                                                  {{"SABLON_HAND_PAUSE", pause.string()},
                                                   {"SABLON_HAND_FIELDS", "10"},
                                                   {"PAUSE", pause.string()},
                                                   {"PICTURE", picture.string()}});
  run_script(script, package.hand().string(), {}, options);
  const std::string log = read_text(package.user / "game.log");
  EXPECT_NE(log.find("{\"launch_decision\""), std::string::npos) << log;
  EXPECT_EQ(log.find("[hand] view"), std::string::npos) << "the launcher opened:\n" << log;
  EXPECT_EQ(log.find("[launcher] SDL runtime"), std::string::npos) << "a launcher window opened:\n" << log;
  const auto screen = read_ppm(picture);
  ASSERT_TRUE(screen) << "no game window was pictured\n" << log;
  EXPECT_TRUE(near(screen->at(screen->width / 10, screen->height / 10), kClearColour, 4))
      << "the demo's clear colour is not in the game's window";

  // "--launcher" opens the launcher, on its dashboard, with the setting kept.
  const HandRun opened = run_hand(package, "view", {"--launcher"});
  EXPECT_EQ(opened.run.status, 0) << opened.log;
  EXPECT_NE(opened.log.find("[hand] view 0\n"), std::string::npos) << opened.log;
  EXPECT_EQ(opened.log.find("{\"launch_decision\""), std::string::npos) << opened.log;

  // And so does a start with no argument, as from a desktop icon, with Shift held as it starts (a game
  // booted in its place instead is stopped after a minute).
  const platform::ProcessResult shifted =
      run_script("xdotool keydown shift\ntimeout 60 \"$@\"\nstatus=$?\nxdotool keyup shift\nexit $status\n",
                 package.hand().string(), {}, hand_options(package, "view", true, {}));
  const std::string shifted_log = read_text(package.user / "game.log");
  EXPECT_EQ(shifted.status, 0) << shifted_log;
  EXPECT_NE(shifted_log.find("[hand] view 0\n"), std::string::npos) << "no launcher:\n" << shifted_log;
  EXPECT_EQ(shifted_log.find("{\"launch_decision\""), std::string::npos) << shifted_log;
}

}  // namespace
}  // namespace sablon::end_to_end

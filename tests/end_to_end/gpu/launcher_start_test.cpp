// A launcher start of the real program under the virtual display: a game package beside a copy of the
// program, the demo packed into a WAD under a key made for the test, and a launcher script that sets the
// key, imports the WAD and presses Play, as a person would with the game panel's controls, or the same
// done by clicks on the window. The game then runs in the same process; a second start finds the WAD
// remembered.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "end_to_end/gpu/window_capture.hpp"
#include "end_to_end/program_runner.hpp"
#include "import/aes128.hpp"
#include "import/hex_text.hpp"
#include "launch/wii_bindings.hpp"
#include "platform/random.hpp"
#include "support/permission_bits.hpp"
#include "support/temporary_folder.hpp"

namespace sablon::end_to_end {
namespace {

namespace fs = std::filesystem;
using sablon::testing::TemporaryFolder;

constexpr const char* kName = "Sablon Launcher Demo";
// The launcher's OpenGL driver is unloaded with its window as well, so it is kept too.
const std::pair<std::string, std::string> kXlibKept{
    "LD_PRELOAD", "libX11.so.6 libGLX_mesa.so.0 /usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"};

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

struct LauncherPackage {
  explicit LauncherPackage(const fs::path& root, const std::string& guest = "demo")
      : root(root), folder(root / "package"), user(root / "user"), key(root / "key.txt"), wad(root / "demo.wad") {
    fs::create_directories(folder);
    fs::copy_file(SABLON_PROGRAM, program());
    sablon::testing::write_text(folder / "game.ini",
                                std::string("[Game]\nBoot=0001000153424c4e\nGraphics=") + RENDERER_LIBRARY +
                                    "\nDspRom=@hle\nDspCoef=@hle\nUid=0x1000\nGid=0x3031\nIos=37\nImport=wad\n"
                                    "Name=" +
                                    kName + "\n");
    import::AesKey bytes;
    platform::fill_random(bytes);
    key_hex = import::encode_hex(bytes);
    sablon::testing::write_text(key, key_hex + "\n");
    std::error_code error;
    const auto made = platform::run_process(
        MAKE_WAD, {"0001000153424c4e", "3031", key.string(), wad.string(), guest_dol(guest)}, {}, error);
    EXPECT_TRUE(made && made->status == 0) << (made ? made->err : error.message());
  }
  fs::path program() const { return folder / "sablon-native"; }
  // The program that drives its own launcher by hand, copied beside the package.
  fs::path hand() const {
    const fs::path copy = folder / "sablon-launcher-hand";
    fs::copy_file(LAUNCHER_HAND, copy, fs::copy_options::overwrite_existing);
    return copy;
  }
  platform::ProcessOptions options(const std::string& script, bool hidden) const {
    platform::ProcessOptions options;
    options.environment = {{"SABLON_USER_DIR", user.string()},
                           {"ZAV_SCRIPT", script},
                           {"SABLON_SYNC_CYCLES", "20000000"},
                           {"SDL_AUDIO_DRIVER", "dummy"},
                           kXlibKept};
    if (hidden) options.environment.emplace_back("MORVIK_RENDER_HIDDEN", "1");
    return options;
  }
  platform::ProcessResult run(const std::vector<std::string>& arguments, const std::string& script,
                              bool hidden = true) const {
    std::error_code error;
    auto result = platform::run_process(program().string(), arguments, options(script, hidden), error);
    EXPECT_TRUE(result) << error.message();
    return result.value_or(platform::ProcessResult{});
  }
  // The key and the WAD set and imported by a launcher script, as by an earlier start.
  void install() const {
    const auto imported = run({}, "media-key:" + key.string() + ";media:" + wad.string() + ";wait-ready");
    ASSERT_EQ(imported.status, 0) << read_text(user / "game.log");
  }
  fs::path starts() const { return user / "nand/0001000153424c4e/title/00010001/53424c4e/data/starts"; }
  std::string starts_hex() const {
    std::error_code error;
    const auto xxd = platform::run_process("/usr/bin/xxd", {"-p", starts().string()}, {}, error);
    EXPECT_TRUE(xxd) << error.message();
    return xxd ? xxd->out : "";
  }
  fs::path root, folder, user, key, wad;
  std::string key_hex;
};

// The demo's clear colour and its cube, as the demo's window test reads them.
bool near(const Rgb& a, const Rgb& b, int within) {
  return std::abs(a.r - b.r) <= within && std::abs(a.g - b.g) <= within && std::abs(a.b - b.b) <= within;
}
bool grey(const Rgb& p) {
  return std::abs(p.r - p.g) <= 10 && std::abs(p.g - p.b) <= 10 && std::min({p.r, p.g, p.b}) > 24;
}
constexpr Rgb kClearColour{16, 32, 64};

// A launcher start's JSON lines in game.log: the launch decision, naming the key's file only, then the
// run's end line with status 0 last (the renderer's own reports of its stop follow that on standard error).
void expect_played(const std::string& log) {
  const auto lines = lines_of(log);
  std::vector<std::string> json;
  std::copy_if(lines.begin(), lines.end(), std::back_inserter(json),
               [](const std::string& line) { return line.starts_with("{"); });
  ASSERT_FALSE(json.empty()) << log;
  EXPECT_TRUE(json.back().starts_with("{\"sablon_run\":\"end\"")) << json.back();
  EXPECT_NE(json.back().find("\"status\":0"), std::string::npos) << json.back();
  const auto decision = std::find_if(json.begin(), json.end(),
                                     [](const std::string& line) { return line.starts_with("{\"launch_decision\""); });
  ASSERT_NE(decision, json.end()) << log;
  EXPECT_NE(decision->find("\"common_key\":\"wii-common-key.bin\""), std::string::npos) << *decision;
}

// A run of the launcher hand in one of its modes, with no script: HOME is the test's folder, the built-in
// browser's start, which holds the WAD and the key files; no desktop bus, so that no desktop picker is
// reachable. With `captures` named, the display is pictured all along into it.
// The hand's count of the launcher's frames: it looked at some, and every one of them was drawn.
void expect_every_frame_drawn(const std::string& log) {
  const std::string prefix = "[hand] frames shown: ";
  const auto at = log.rfind(prefix);
  ASSERT_NE(at, std::string::npos) << "the hand noted no count of frames";
  int shown = 0, undrawn = -1;
  std::sscanf(log.c_str() + at + prefix.size(), "%d, undrawn: %d", &shown, &undrawn);
  EXPECT_GT(shown, 0);
  EXPECT_EQ(undrawn, 0) << "frames shown with nothing drawn in them, of " << shown;
}

platform::ProcessOptions hand_options(const LauncherPackage& package, const std::string& mode, bool hidden,
                                      const std::vector<std::pair<std::string, std::string>>& more) {
  platform::ProcessOptions options = package.options("", hidden);
  options.environment.emplace_back("SABLON_HAND", mode);
  options.environment.emplace_back("HOME", package.root.string());
  options.environment.emplace_back("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (package.root / "no-bus").string());
  options.environment.insert(options.environment.end(), more.begin(), more.end());
  return options;
}
struct HandRun {
  platform::ProcessResult run;
  std::string log;                 // the user folder's game.log
  std::vector<std::string> notes;  // its "[hand] MODE: " lines, without that
};
HandRun hand_run(const LauncherPackage& package, const std::string& mode, platform::ProcessResult run) {
  HandRun hand{std::move(run), read_text(package.user / "game.log"), {}};
  const std::string prefix = "[hand] " + mode + ": ";
  for (const std::string& line : lines_of(hand.log))
    if (line.starts_with(prefix)) hand.notes.push_back(line.substr(prefix.size()));
  return hand;
}
HandRun run_hand(const LauncherPackage& package, const std::string& mode, const std::vector<std::string>& arguments,
                 const fs::path& captures = {}, const std::vector<std::pair<std::string, std::string>>& more = {}) {
  const platform::ProcessOptions options = hand_options(package, mode, captures.empty(), more);
  if (!captures.empty())
    return hand_run(package, mode, run_capturing(package.hand().string(), arguments, captures, options, kName));
  std::error_code error;
  const auto run = platform::run_process(package.hand().string(), arguments, options, error);
  EXPECT_TRUE(run) << error.message();
  return hand_run(package, mode, run.value_or(platform::ProcessResult{}));
}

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

// A first run of the game package by hand, with clicks on the real launcher of the program: the WAD
// chosen in the built-in browser before the key, a file that holds no key refused, the right key starting
// the import, the key cleared and chosen again, then Play, which runs the demo in the same process.
TEST(LauncherStart, AFirstRunByHandImportsTheWadOnceTheKeyIsChosenAndPlaysIt) {
  TemporaryFolder root{"launcher-first-run"};
  const LauncherPackage package{root.path()};
  const fs::path short_key = root.path() / "short.bin";
  sablon::testing::write_text(short_key, std::string(15, '\x5a'));
  const fs::path dump = root.path() / "mem1.bin";
  // Only the clicks drive the window.
  const HandRun hand = run_hand(package, "first-run", {"--launcher", "--cycles", "729000000", dump.string()});
  const std::string& log = hand.log;
  ASSERT_EQ(hand.run.status, 0) << hand.run.err << log;
  const std::vector<std::string>& seen = hand.notes;
  const std::vector<std::string> expected{
      // What comes first is written on the page: the key, where it is chosen, then the WAD.
      "dashboard: \"Game WAD\" yes, \"Not selected\" yes, \"Import game WAD\" enabled yes, first steps \"First "
      "choose the Wii common key in Settings, then import the game WAD here.\"",
      "WAD browser lists: demo.wad",
      // The waiting WAD's help is written out in its own words, said once.
      "WAD chosen: job no, \"demo.wad\" yes, key hint yes, first steps \"Select the common key in Settings to "
      "finish importing this WAD.\"",
      "key block: \"Wii common key\" yes, \"Not selected\" yes, \"Required\" yes",
      "key browser lists: key.txt short.bin",
      "rejected: job no, tooltip \"The common key " + short_key.string() +
          " holds 15 bytes, neither a 16-byte key nor 32 hexadecimal digits.\"",
      "import started: yes, \"File rejected\" no",
      // The key's row names the file chosen, not the copy the user folder keeps, and tells of the import the
      // key began.
      "imported: error \"\", \"Ready\" yes, \"wii-common-key.bin\" no, \"key.txt\" yes, told \"demo.wad was "
      "imported with this key.\", PLAY enabled yes",
      "cleared: \"File rejected\" no, \"Not selected\" yes, kept key no, PLAY enabled no",
      "key again: job no, kept key yes",
  };
  EXPECT_EQ(seen, expected) << log;

  // Play ran the imported demo in the launcher's process, as a scripted start does.
  expect_played(log);
  EXPECT_EQ(static_cast<s32>(dump_word(read_dump(dump), guest_symbols("demo").at("demo_error"))), 0);
  EXPECT_EQ(package.starts_hex(), "00000001\n");
  sablon::testing::expect_permission_bits(package.user / "wii-common-key.bin", 0600u);
  EXPECT_EQ(log.find(package.key_hex), std::string::npos);
}

// The whole first run without the mouse, once by keys alone (xdotool) and once by the virtual pad alone,
// each in a fresh user folder: a wrong 16-byte key, the WAD (whose import fails), the right key (which
// imports it), then Play, which shows the demo's cube. Pictures of the display are taken all along; with
// SABLON_TEST_CAPTURES naming a folder, some are kept there as PNG files.
TEST(LauncherStart, TheWholeFirstRunGoesByKeysAloneAndByThePadAlone) {
  for (const std::string mode : {"keys", "pad"}) {
    SCOPED_TRACE(mode);
    TemporaryFolder root{"launcher-" + mode};
    const LauncherPackage package{root.path()};
    import::AesKey wrong;
    platform::fill_random(wrong);
    sablon::testing::write_text(root.path() / "wrong.bin", std::string(wrong.begin(), wrong.end()));
    const fs::path captures = root.path() / "captures";
    fs::create_directories(captures);
    const fs::path dump = root.path() / "mem1.bin";
    const HandRun hand = run_hand(package, mode, {"--launcher", "--cycles", "1458000000", dump.string()}, captures);
    const std::string& log = hand.log;
    ASSERT_EQ(hand.run.status, 0) << hand.run.err << log;
    const std::vector<std::string>& seen = hand.notes;
    const std::vector<std::string> expected{
        "dashboard: \"Not selected\" yes",
        "wrong key: \"Ready\" yes",
        "wrong key's import: failed yes, the panel names the key yes",
        "key row after the failure: Does not open the chosen game WAD",
        "right key: import started yes",
        "key row after the right key: Ready",
        "imported: error \"\", \"demo.wad\" yes, \"Not selected\" no, PLAY enabled yes",
    };
    EXPECT_EQ(seen, expected) << log;
    expect_played(log);
    EXPECT_EQ(static_cast<s32>(dump_word(read_dump(dump), guest_symbols("demo").at("demo_error"))), 0);
    EXPECT_EQ(package.starts_hex(), "00000001\n");
    // Accepting a file in the browser, which starts an import, never shows a frame with nothing in it.
    expect_every_frame_drawn(log);

    // The demo's cube on its clear colour, in the game window that followed the launcher's.
    int pictures = 0, first_picture = -1, n = 0;
    for (const Screen& screen : captured_screens(captures)) {
      const Box box = lit_box(screen);
      if (box.width() >= 320 && box.height() >= 240 &&
          near(screen.at(box.left + box.width() / 10, box.top + box.height() / 10), kClearColour, 4) &&
          grey(screen.at(box.left + box.width() / 2, box.top + box.height() / 2))) {
        if (pictures++ == 0) first_picture = n;
      }
      ++n;
    }
    EXPECT_GE(pictures, 1) << "pictures of the demo's cube";
    if (const char* keep = std::getenv("SABLON_TEST_CAPTURES"); keep != nullptr && keep[0] != '\0') {
      for (const int k : {0, n / 4, n / 2, (3 * n) / 4, first_picture}) {
        if (k < 0 || k >= n) continue;
        std::error_code error;
        platform::run_process("/usr/bin/convert",
                              {(captures / ("screen-" + std::to_string(k) + ".ppm")).string(),
                               (fs::path(keep) / (mode + "-run-" + std::to_string(k) + ".png")).string()},
                              {}, error);
      }
    }
  }
}

// A person at the pad, from outside the process: button names written into the hand's pipe, one a line,
// each pressed on its virtual pad once the one before has been taken; keys the same way. With the WAD
// installed, the home page's PLAY has the focus and shows its ring from the first frame, and the first Tab
// goes on from it (round to the header's first button) as the ring leads a person to expect; then the pad
// walks the page in its reading order (up to the player column's last row, down to the footer's first item,
// right to PLAY) and presses PLAY, which runs the demo.
TEST(LauncherStart, APadWhoseButtonsAreNamedInAPipeWalksTheLauncherAndPlays) {
  TemporaryFolder root{"launcher-pad-pipe"};
  const LauncherPackage package{root.path()};
  package.install();
  const fs::path pad = root.path() / "pad", shots = root.path() / "shots", dump = root.path() / "mem1.bin";
  fs::create_directories(shots);
  // Each line waits for the hand's note of the one before; the last, A on PLAY, ends the launcher.
  const std::string script =
      "mkfifo \"$PAD\" || exit 3\n"
      "\"$@\" & run=$!\n"
      "exec 3<>\"$PAD\"\n"
      "n=0\n"
      "say() {\n"
      "  echo \"$1\" >&3; n=$((n + 1))\n"
      "  while kill -0 \"$run\" 2>/dev/null &&\n"
      "        [ \"$(grep -c '^\\[hand\\] pad-pipe: ' \"$LOG\" 2>/dev/null)\" -lt $n ]; do\n"
      "    sleep 0.05\n"
      "  done\n"
      "}\n"
      "say 'key Tab'; say 'key shift+Tab'; say up; say down; say right; say 'shot home'; say a; say close\n"
      "exec 3>&-\n"
      "wait \"$run\"\n";
  platform::ProcessOptions options = hand_options(package, "pad-pipe", true,
                                                  {{"SABLON_HAND_PAD", pad.string()},
                                                   {"SABLON_HAND_SHOTS", shots.string()},
                                                   {"PAD", pad.string()},
                                                   {"LOG", (package.user / "game.log").string()}});
  const HandRun hand = hand_run(
      package, "pad-pipe",
      run_script(script, package.hand().string(), {"--launcher", "--cycles", "729000000", dump.string()}, options));
  ASSERT_EQ(hand.run.status, 0) << hand.run.err << hand.log;
  ASSERT_GE(hand.notes.size(), 6u) << hand.log;
  const std::vector<std::string> walk(hand.notes.begin(), hand.notes.begin() + 6);
  const std::vector<std::string> expected{"key Tab -> Settings", "key shift+Tab -> PLAY##play",
                                          "up -> Configure",     "down -> Skip launcher on boot",
                                          "right -> PLAY##play", "shot home"};
  EXPECT_EQ(walk, expected) << hand.log;
  std::error_code error;
  const auto size =
      platform::run_process("/usr/bin/identify", {"-format", "%wx%h", (shots / "home.png").string()}, {}, error);
  EXPECT_TRUE(size && size->status == 0 && size->out != "0x0");
  expect_played(hand.log);
  EXPECT_EQ(static_cast<s32>(dump_word(read_dump(dump), guest_symbols("demo").at("demo_error"))), 0);
}

// The Wii host's own pages with the WAD installed: every arrow key's and every d-pad button's move, from
// every item of the dashboard, Settings, the controller page, Mods and a dialog, in each of the four
// directions, lands on an item that shows and can be used, also on a wander of moves one after another;
// and down from the key's "(?)" is the row under it, from its first button.
TEST(LauncherStart, EveryArrowAndDpadMoveOnTheWiiPagesLandsOnAVisibleItem) {
  TemporaryFolder root{"launcher-walk"};
  const LauncherPackage package{root.path()};
  package.install();
  const HandRun hand = run_hand(package, "walk", {"--launcher"});
  ASSERT_EQ(hand.run.status, 0) << hand.run.err << hand.log;
  int moves = 0;
  std::string faults;
  std::vector<std::string> key_help_down;
  for (const std::string& note : hand.notes) {
    if (note.starts_with("moves ")) moves = std::stoi(note.substr(6));
    if (note.starts_with("fault ")) faults += note.substr(6) + "\n";
    if (note.find("settings: (?)##The Wii common key") != std::string::npos &&
        note.find(" -down-> ") != std::string::npos)
      key_help_down.push_back(note.substr(note.find(" -down-> ") + 9));
  }
  EXPECT_GT(moves, 200) << hand.log;
  EXPECT_EQ(faults, "");
  ASSERT_EQ(key_help_down.size(), 2u) << hand.log;  // by the arrows and by the d-pad
  for (const std::string& to : key_help_down) EXPECT_EQ(to, "Select key file...");
  // The moves a person met that did not follow the page's reading order, by the arrows and by the d-pad:
  // up from the game's "(?)" is the header's row, not a player tab; down from the import stays in the game
  // column, not the other column's Configure; down from Volume goes on below it to the common key, not to
  // the other column's Fullscreen.
  struct Read {
    std::string at;  // "PAGE: FROM -DIR-> ", FROM's start only
    bool (*fits)(const std::string& to);
  };
  const Read kReads[] = {
      {"dashboard: (?)## -up-> ", [](const std::string& to) { return to.ends_with("##title"); }},
      {"dashboard: Import game WAD -down-> ", [](const std::string& to) { return !to.empty() && to != "Configure"; }},
      {"settings: -##volume -down-> ", [](const std::string& to) { return to.starts_with("(?)##The Wii common key"); }},
  };
  for (const Read& read : kReads) {
    const std::string page = read.at.substr(0, read.at.find(": ") + 2);
    const std::string from = read.at.substr(page.size(), read.at.find(" -") - page.size());
    const std::string dir = read.at.substr(read.at.find(" -"));
    int seen = 0;
    for (const std::string& note : hand.notes) {
      const std::size_t p = note.find(page), d = note.find(dir);
      if (p == std::string::npos || d == std::string::npos || note.compare(p + page.size(), from.size(), from) != 0)
        continue;
      ++seen;
      EXPECT_TRUE(read.fits(note.substr(d + dir.size()))) << note;
    }
    EXPECT_EQ(seen, 2) << read.at << "\n" << hand.log;  // by the arrows and by the d-pad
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
      "if [ -n \"$window\" ]; then\n"
      "  import -window \"$window\" -depth 8 \"ppm:$PAUSE/last.ppm\"\n"
      "  for _ in $(seq 2 60); do\n"
      "    mv \"$PAUSE/last.ppm\" \"$PAUSE/before.ppm\"\n"
      "    import -window \"$window\" -depth 8 \"ppm:$PAUSE/last.ppm\"\n"
      "    cmp -s \"$PAUSE/before.ppm\" \"$PAUSE/last.ppm\" && break\n"
      "    echo \"the window changed after the pause\"\n"
      "  done\n"
      "  cmp -s \"$PAUSE/before.ppm\" \"$PAUSE/last.ppm\" && convert \"ppm:$PAUSE/last.ppm\" \"png:$PICTURE\"\n"
      "fi\n"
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

// The start of a script that runs its program under a window manager, as on a desktop: openbox, once it
// has taken the display.
constexpr const char* kWindowManagerStart =
    "openbox --sm-disable >/dev/null 2>&1 & manager=$!\n"
    "for i in $(seq 200); do\n"
    "  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break\n"
    "  sleep 0.05\n"
    "done\n";

// Runs the program under a window manager, as on a desktop, while xdotool lists the sizes of its windows
// named `name` every tenth of a second.
std::set<std::string> window_sizes_during(const LauncherPackage& package, const std::vector<std::string>& arguments,
                                          const platform::ProcessOptions& options, const std::string& name) {
  const std::string script = std::string(kWindowManagerStart) +
                             "\"$@\" & run=$!\n"
                             "while kill -0 \"$run\" 2>/dev/null; do\n"
                             "  for window in $(xdotool search --name \"$WINDOW_NAME\" 2>/dev/null); do\n"
                             "    xdotool getwindowgeometry --shell \"$window\" 2>/dev/null | tr '\\n' ' '; echo\n"
                             "  done\n"
                             "  sleep 0.1\n"
                             "done\n"
                             "wait \"$run\"; status=$?\n"
                             "touch \"$SIGNAL/sampled\"; [ -z \"$sampler\" ] || wait \"$sampler\"\n"
                             "kill \"$manager\"; wait \"$manager\" 2>/dev/null\n"
                             "exit $status\n";
  std::vector<std::string> shell{"-c", script, "watch", package.program().string()};
  shell.insert(shell.end(), arguments.begin(), arguments.end());
  platform::ProcessOptions watching = options;
  watching.environment.emplace_back("WINDOW_NAME", name);
  std::error_code error;
  const auto run = platform::run_process("/bin/bash", shell, watching, error);
  EXPECT_TRUE(run && run->status == 0) << (run ? run->err : error.message());
  std::set<std::string> sizes;
  for (const std::string& line : lines_of(run ? run->out : "")) {
    const auto width = line.find("WIDTH="), height = line.find("HEIGHT=");
    if (width == std::string::npos || height == std::string::npos) continue;
    sizes.insert(line.substr(width + 6, line.find(' ', width) - width - 6) + "x" +
                 line.substr(height + 7, line.find(' ', height) - height - 7));
  }
  return sizes;
}

TEST(LauncherStart, WindowScaleAndFullscreenReachTheGameWindow) {
  TemporaryFolder root{"launcher-window"};
  const LauncherPackage package{root.path()};
  fs::create_directories(package.user);
  struct Case {
    const char* graphics;
    const char* size;  // of the game window on the 1280 x 1024 display
  };
  bool imported = false;
  for (const Case c : {Case{"WindowScale=2\n", "1280x960"}, {"WindowScale=1\nFullscreen=1\n", "1280x1024"}}) {
    sablon::testing::write_text(package.user / "config.ini", std::string("[Graphics]\n") + c.graphics);
    const std::string media =
        imported ? "" : "media-key:" + package.key.string() + ";media:" + package.wad.string() + ";";
    // Three seconds of guest time, paced to the clock, in which the window takes its size.
    const auto sizes = window_sizes_during(package, {"--launcher", "--cycles", "2187000000", "-"},
                                           package.options(media + "wait-ready;play", false), kName);
    imported = true;
    std::string seen;
    for (const std::string& size : sizes) seen += size + " ";
    EXPECT_TRUE(sizes.contains(c.size)) << c.graphics << "sizes seen: " << seen;
  }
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

// Every file below the folder with its SHA-256, as find and sha256sum list them.
std::string tree_of(const fs::path& folder) {
  std::error_code error;
  const auto listing = platform::run_process(
      "/bin/sh",
      {"-c", "cd \"$1\" && find . | sort && find . -type f -print0 | sort -z | xargs -0 sha256sum", "tree",
       folder.string()},
      {}, error);
  EXPECT_TRUE(listing && listing->status == 0) << (listing ? listing->err : error.message());
  return listing ? listing->out : "";
}

TEST(LauncherStart, TheGamePanelShowsWhyAWadIsRefusedAndTheProfileStaysAsItWas) {
  TemporaryFolder root{"launcher-refusals"};
  const LauncherPackage package{root.path()};
  const fs::path host = package.hand();
  auto hand = [&](const std::string& script) {
    platform::ProcessOptions options = package.options(script + ";wait:5000", true);
    options.environment.emplace_back("SABLON_HAND", "panel");
    std::error_code error;
    const auto run = platform::run_process(host.string(), {"--launcher"}, options, error);
    EXPECT_TRUE(run && run->status == 0) << (run ? run->err : error.message());
    return read_text(package.user / "game.log");
  };
  // A first import fills the profile.
  const auto first = package.run(
      {"--launcher"}, "media-key:" + package.key.string() + ";media:" + package.wad.string() + ";wait-ready;quit");
  ASSERT_EQ(first.status, 0) << read_text(package.user / "game.log");
  const fs::path profile = package.user / "nand";
  const std::string before = tree_of(profile);
  ASSERT_NE(before.find("content/00000000.app"), std::string::npos) << before;

  const fs::path kept_key = package.user / "wii-common-key.bin";
  const std::string kept = read_text(kept_key);
  ASSERT_EQ(kept.size(), 16u);

  // A well-formed key that does not open the installed game is refused with its sentence, which the key's
  // row on the Settings page holds; the good one stays, and nothing else changes.
  const fs::path wrong_key = root.path() / "wrong-key.txt";
  import::AesKey other_key;
  platform::fill_random(other_key);
  sablon::testing::write_text(wrong_key, import::encode_hex(other_key) + "\n");
  {
    const std::string log = hand("media-key:" + wrong_key.string() + ";view:settings;wait-ready");
    std::vector<std::string> shown;
    for (const std::string& line : lines_of(log)) {
      if (line.starts_with("[hand] panel: ") &&
          line.find("This common key does not open the installed game") != std::string::npos)
        shown.push_back(line);
    }
    ASSERT_EQ(shown.size(), 1u) << log;
    // Whole, though the folders' paths are long: it names the WAD by its file name.
    EXPECT_EQ(shown[0],
              "[hand] panel: This common key does not open the installed game (demo.wad), so it is not the console's "
              "common key and the key kept before stays as it was.");
    EXPECT_EQ(read_text(kept_key), kept);
    EXPECT_EQ(tree_of(profile), before);
  }

  // The refused WADs: one packed under another key, one cut short, another title's, one with a flipped byte.
  const fs::path other_key_wad = root.path() / "other-key.wad", truncated = root.path() / "truncated.wad",
                 other = root.path() / "other.wad", flipped = root.path() / "flipped.wad";
  fs::copy_file(package.wad, truncated);
  fs::resize_file(truncated, fs::file_size(truncated) - 5000);
  for (const auto& [title, key, wad] :
       {std::tuple{"0001000153424c4e", wrong_key, other_key_wad}, std::tuple{"0001000148414241", package.key, other}}) {
    std::error_code error;
    const auto made =
        platform::run_process(MAKE_WAD, {title, "3031", key.string(), wad.string(), guest_dol("demo")}, {}, error);
    ASSERT_TRUE(made && made->status == 0) << wad;
  }
  auto bytes = read_dump(package.wad);
  bytes[bytes.size() - 100] ^= 1;
  sablon::testing::write_text(flipped, std::string(bytes.begin(), bytes.end()));
  struct Case {
    fs::path wad;
    std::string reason;
  };
  const Case cases[] = {
      // The kept key opens the installed game, so the WAD is not asked to have another one.
      {other_key_wad,
       "does not open with the common key that opens the installed game: the WAD is damaged, or it belongs to "
       "another key."},
      {truncated, "is truncated"},
      {other, "holds title 00010001-48414241, not this game's 00010001-53424c4e"},
      {flipped, "is damaged: copy it again from where it came."},
  };
  for (const Case& c : cases) {
    const std::string log = hand("media:" + c.wad.string() + ";wait-ready");
    std::vector<std::string> shown;
    for (const std::string& line : lines_of(log)) {
      if (line.starts_with("[hand] panel: ") && line.find(c.wad.string()) != std::string::npos) shown.push_back(line);
    }
    ASSERT_EQ(shown.size(), 1u) << c.wad << log;
    EXPECT_NE(shown[0].find(c.reason), std::string::npos) << shown[0];
    // One sentence: its only full stop, once the file's name is taken out, is its last character.
    std::string words = shown[0];
    words.erase(words.find(c.wad.string()), c.wad.string().size());
    EXPECT_EQ(words.find('.'), words.size() - 1) << shown[0];
    EXPECT_EQ(tree_of(profile), before) << c.wad;
    EXPECT_EQ(read_text(kept_key), kept) << c.wad;
  }
}

// The wrong-key road by hand, with clicks on the real launcher: a well-formed wrong key is taken, the WAD
// imported under it is refused with a sentence the panel writes out, and the import's bar never moves
// back; the right key imports the same WAD by itself, and the panel names it at once; a WAD cut short is
// then refused beside the installed game, which Play runs.
TEST(LauncherStart, TheWrongKeyRoadEndsWithTheRightKeyAndTheDemo) {
  TemporaryFolder root{"launcher-wrong-key"};
  const LauncherPackage package{root.path()};
  import::AesKey wrong;
  platform::fill_random(wrong);
  sablon::testing::write_text(root.path() / "wrong.bin", std::string(wrong.begin(), wrong.end()));
  fs::copy_file(package.wad, root.path() / "truncated.wad");
  fs::resize_file(root.path() / "truncated.wad", fs::file_size(package.wad) - 5000);
  const fs::path shots = root.path() / "shots", captures = root.path() / "captures";
  fs::create_directories(shots);
  fs::create_directories(captures);
  const fs::path dump = root.path() / "mem1.bin";
  const HandRun hand = run_hand(package, "wrong-key", {"--launcher", "--cycles", "1458000000", dump.string()}, captures,
                                {{"SABLON_HAND_SHOTS", shots.string()}});
  const std::string& log = hand.log;
  ASSERT_EQ(hand.run.status, 0) << hand.run.err << log;
  const std::vector<std::string>& seen = hand.notes;
  const std::vector<std::string> expected{
      "start: names demo.wad no, \"Not selected\" yes, \"No game installed\" no, failure \"\", reason written out "
      "no, PLAY enabled no",
      "wrong key taken: yes",
      "bar forward only: yes, moved yes",
      // A refused WAD is named by its failure, and the game row says that nothing is installed.
      "refused: names demo.wad yes, \"Not selected\" no, \"No game installed\" yes, failure \"Import failed: "
      "demo.wad\", reason written out yes, PLAY enabled no",
      "key row after the refusal: Does not open the chosen game WAD",
      // Settings, where the right key was chosen, tells of the import it began.
      "right key: imports 2, error \"\", key row Ready, told yes",
      "imported: names demo.wad yes, \"Not selected\" no, \"No game installed\" no, failure \"\", reason written "
      "out no, PLAY enabled yes",
      "cut short: names demo.wad yes, \"Not selected\" no, \"No game installed\" no, failure \"Import failed: "
      "truncated.wad\", reason written out yes, PLAY enabled yes",
  };
  ASSERT_GE(seen.size(), 4u) << log;
  std::vector<std::string> facts = seen;
  facts.erase(facts.begin() + 4);  // the reason, read below
  EXPECT_EQ(facts, expected) << log;
  // The sentence itself is the import's, in words a person can act on; the panel writes it out whole.
  EXPECT_EQ(seen[4], "reason: The WAD does not open with this common key. Choose the key that belongs to it.");

  // Play ran the installed demo, in the launcher's process, and its picture reached the screen.
  expect_played(log);
  EXPECT_EQ(static_cast<s32>(dump_word(read_dump(dump), guest_symbols("demo").at("demo_error"))), 0);
  EXPECT_EQ(package.starts_hex(), "00000001\n");
  int pictures = 0;
  for (const Screen& screen : captured_screens(captures)) {
    const Box box = lit_box(screen);
    if (box.width() < 320 || box.height() < 240) continue;
    if (near(screen.at(box.left + box.width() / 10, box.top + box.height() / 10), kClearColour, 4)) ++pictures;
  }
  EXPECT_GE(pictures, 1) << "pictures of the demo";
  // The window's frames at each note, as pictures that outside tools read.
  for (const char* name :
       {"start", "wrong-key", "held", "refused", "key-refused", "right-key", "imported", "cut-short"}) {
    std::error_code error;
    const auto size = platform::run_process(
        "/usr/bin/identify", {"-format", "%wx%h", (shots / (std::string(name) + ".png")).string()}, {}, error);
    ASSERT_TRUE(size && size->status == 0) << name;
    EXPECT_NE(size->out, "0x0") << name;
    if (const char* keep = std::getenv("SABLON_TEST_CAPTURES"); keep != nullptr && keep[0] != '\0')
      fs::copy_file(shots / (std::string(name) + ".png"), fs::path(keep) / ("wrong-key-" + std::string(name) + ".png"),
                    fs::copy_options::overwrite_existing);
  }
}

// A WAD imported an hour after it was made keeps its identity; changed since (one byte, the same size), Play
// finds it out and imports it again, which refuses it, and nothing runs; put back as it was under a new time
// stamp, Play reads it, knows it and runs the installed title without importing it again.
TEST(LauncherStart, AWadChangedSinceItsImportIsFoundOutBeforePlayRunsIt) {
  TemporaryFolder root{"launcher-changed-wad"};
  const LauncherPackage package{root.path()};
  fs::last_write_time(package.wad, fs::last_write_time(package.wad) - std::chrono::hours(1));
  const auto imported = package.run(
      {"--launcher"}, "media-key:" + package.key.string() + ";media:" + package.wad.string() + ";wait-ready;quit");
  ASSERT_EQ(imported.status, 0) << read_text(package.user / "game.log");
  const fs::path identity = package.user / "wad-identity.cfg";
  ASSERT_TRUE(fs::exists(identity));
  const std::string kept = read_text(identity);
  const fs::path boot_record = package.user / "boot.cfg";
  const auto recorded = fs::last_write_time(boot_record);

  const std::string bytes = read_text(package.wad);
  std::string changed = bytes;
  changed[changed.size() - 100] ^= 1;
  sablon::testing::write_text(package.wad, changed);
  const auto refused = package.run({"--launcher", "--cycles", "72900000", "-"}, "wait-ready;play");
  EXPECT_EQ(refused.status, 2);
  const std::string refused_log = read_text(package.user / "game.log");
  EXPECT_NE(refused_log.find("is damaged: copy it again from where it came."), std::string::npos) << refused_log;
  EXPECT_EQ(refused_log.find("launch_decision"), std::string::npos) << refused_log;
  EXPECT_EQ(fs::last_write_time(boot_record), recorded);

  sablon::testing::write_text(package.wad, bytes);
  fs::last_write_time(package.wad, fs::last_write_time(package.wad) - std::chrono::minutes(30));
  const auto played = package.run({"--launcher", "--cycles", "72900000", "-"}, "wait-ready;play");
  EXPECT_EQ(played.status, 0) << read_text(package.user / "game.log");
  expect_played(read_text(package.user / "game.log"));
  EXPECT_EQ(fs::last_write_time(boot_record), recorded) << "the WAD was imported again";
  EXPECT_NE(read_text(identity), kept) << "kept with its new time stamp";
  EXPECT_EQ(package.starts_hex(), "00000001\n");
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

// A window as the display reports it: its client area's place and size, and whether it is on the screen.
struct Placed {
  int x = 0, y = 0, width = 0, height = 0;
  bool viewable = false;
  int centre_x() const { return x + width / 2; }
  int centre_y() const { return y + height / 2; }
};

// The lines "NAME X Y WIDTH HEIGHT MAP-STATE" that the hand-over script below writes, by name.
std::map<std::string, Placed> placements(const fs::path& file) {
  std::map<std::string, Placed> placed;
  for (const std::string& line : lines_of(read_text(file))) {
    std::istringstream fields(line);
    std::string name, state;
    Placed p;
    if (fields >> name >> p.x >> p.y >> p.width >> p.height >> state) {
      p.viewable = state == "IsViewable";
      placed[name] = p;
    }
  }
  return placed;
}

#ifndef WINDOW_SAMPLER
#define WINDOW_SAMPLER ""
#endif
constexpr const char* kWindowSampler = WINDOW_SAMPLER;

// The display watcher's report: it pictured the window, and none of its pictures was undrawn.
void expect_all_drawn(const fs::path& report) {
  std::istringstream samples(read_text(report));
  std::string word;
  long pictures = 0, undrawn = -1;
  samples >> word >> pictures >> word >> undrawn;
  EXPECT_GE(pictures, 1) << read_text(report);
  EXPECT_EQ(undrawn, 0) << read_text(report);
}

// Runs the launcher hand in its place mode under a window manager, as on a desktop. Each launcher window
// is moved to MOVE_X, MOVE_Y (the first one only) and its place noted as "launcher-N" in
// `signal`/placed.txt; then Play is pressed, or after the second window the launcher is closed. The game's
// window is noted as "game-F" at each field F of `fields`, where the run waits, and pictured at the last
// of them into `signal`/game.ppm. With fields to wait at, the game's window is also pictured over and over
// from Play to the last of them, whenever it is mapped, and the count of its pictures and of those still
// undrawn (black) is written to `signal`/samples.txt. Every wait ends when the run does.
platform::ProcessResult hand_over(const LauncherPackage& package, const std::vector<std::string>& arguments,
                                  platform::ProcessOptions options, const fs::path& signal, const std::string& fields) {
  const std::string script =
      std::string(kWindowManagerStart) +
      "\"$@\" & run=$!\n"
      // A run that goes wrong is ended rather than waited for.
      "(sleep 600; kill \"$run\") >/dev/null 2>&1 & guard=$!\n"
      "wait_for() { while kill -0 \"$run\" 2>/dev/null && [ ! -e \"$SIGNAL/$1\" ]; do sleep 0.05; done; "
      "[ -e \"$SIGNAL/$1\" ]; }\n"
      "note() {\n"
      "  xwininfo -id \"$2\" | awk -v name=\"$1\" '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}\n"
      "    /Width:/ {w = $2} /Height:/ {h = $2} /Map State:/ {m = $3} END {print name, x, y, w, h, m}' "
      ">>\"$SIGNAL/placed.txt\"\n"
      "}\n"
      "game_window() {\n"
      "  for window in $(xdotool search --pid \"$run\" --name \"$WINDOW_NAME\" 2>/dev/null); do\n"
      "    [ \"$window\" = \"$launcher\" ] || { echo \"$window\"; break; }\n"
      "  done\n"
      "}\n"
      "n=1; sampler=\n"
      "while wait_for launcher; do\n"
      "  launcher=$(cat \"$SIGNAL/launcher\")\n"
      "  [ \"$n\" = 1 ] && xdotool windowmove --sync \"$launcher\" \"$MOVE_X\" \"$MOVE_Y\"\n"
      "  note \"launcher-$n\" \"$launcher\"\n"
      "  if [ \"$n\" = 2 ]; then touch \"$SIGNAL/quit\"; break; fi\n"
      // From Play on, the game's window is pictured whenever the server has it mapped, until the last field.
      "  if [ \"$n\" = 1 ] && [ -n \"$SAMPLER\" ]; then\n"
      "    \"$SAMPLER\" \"$WINDOW_NAME\" \"$launcher\" \"$SIGNAL/sampled\" \"$SIGNAL/samples.txt\" & sampler=$!\n"
      "  fi\n"
      "  touch \"$SIGNAL/play\"\n"
      "  while kill -0 \"$run\" 2>/dev/null && [ -e \"$SIGNAL/launcher\" ]; do sleep 0.05; done\n"
      "  for field in $FIELDS; do\n"
      "    wait_for \"paused-$field\" || break\n"
      "    game=$(game_window)\n"
      "    note \"game-$field\" \"$game\"\n"
      "    if [ \"$field\" = \"${FIELDS##* }\" ]; then\n"
      "      import -window \"$game\" -depth 8 \"ppm:$SIGNAL/game.ppm\"\n"
      "      touch \"$SIGNAL/sampled\"; [ -z \"$sampler\" ] || wait \"$sampler\"; sampler=\n"
      "    fi\n"
      "    touch \"$SIGNAL/resume-$field\"\n"
      "  done\n"
      "  n=$((n + 1))\n"
      "done\n"
      "wait \"$run\"; status=$?\n"
      "touch \"$SIGNAL/sampled\"; [ -z \"$sampler\" ] || wait \"$sampler\"\n"
      "kill \"$guard\" \"$manager\"; wait \"$manager\" 2>/dev/null\n"
      "exit $status\n";
  options.environment.emplace_back("SABLON_HAND", "place");
  options.environment.emplace_back("SABLON_HAND_SIGNAL", signal.string());
  options.environment.emplace_back("SIGNAL", signal.string());
  options.environment.emplace_back("WINDOW_NAME", kName);
  options.environment.emplace_back("MOVE_X", "60");
  options.environment.emplace_back("MOVE_Y", "60");
  options.environment.emplace_back("FIELDS", fields);
  if (!fields.empty()) {
    options.environment.emplace_back("SAMPLER", kWindowSampler);
    options.environment.emplace_back("SABLON_HAND_PAUSE", signal.string());
    std::string listed = fields;
    std::replace(listed.begin(), listed.end(), ' ', ',');
    options.environment.emplace_back("SABLON_HAND_FIELDS", listed);
  }
  return run_script(script, package.hand().string(), arguments, options);
}

// The launcher at its smallest, so that it can be moved well away from the middle of the display.
void small_launcher(const LauncherPackage& package) {
  fs::create_directories(package.user);
  sablon::testing::write_text(package.user / "launcher-window.ini", "logical_width=820\nlogical_height=600\n");
}

// In one process the game appears where the person was looking: its window takes the place of the
// launcher's, which the person had moved, at the Window scale, and stays off the screen until it has its
// first picture; the launcher comes back where the game's window was.
TEST(LauncherStart, TheGameWindowTakesTheLaunchersPlaceAndTheLauncherComesBackThere) {
  TemporaryFolder root{"launcher-place"};
  // At Window scale 2 the game's window, twice the picture, does not fit around the launcher's place and
  // is kept 12 pixels inside the 1280 x 1024 display.
  for (const int scale : {1, 2}) {
    SCOPED_TRACE("Window scale " + std::to_string(scale));
    const LauncherPackage package{root.path() / ("scale-" + std::to_string(scale))};
    small_launcher(package);
    sablon::testing::write_text(package.user / "config.ini", "[Graphics]\nWindowScale=" + std::to_string(scale) + "\n");
    const fs::path signal = root.path() / ("signal-" + std::to_string(scale));
    fs::create_directories(signal);
    const std::string script =
        "media-key:" + package.key.string() + ";media:" + package.wad.string() + ";wait-ready;wait:100000";
    // Two seconds of guest time: the demo's first picture comes some fields after the first.
    const auto run = hand_over(package, {"--launcher", "--cycles", "1458000000", "-"}, package.options(script, false),
                               signal, "1 40");
    const std::string log = read_text(package.user / "game.log");
    ASSERT_EQ(run.status, 0) << run.err << log;
    auto placed = placements(signal / "placed.txt");
    ASSERT_TRUE(placed.contains("launcher-1") && placed.contains("game-1") && placed.contains("game-40"))
        << read_text(signal / "placed.txt") << log;
    const Placed launcher = placed["launcher-1"], before = placed["game-1"], game = placed["game-40"];
    // The person moved the launcher well away from the middle of the 1280 x 1024 display, where it opened.
    EXPECT_GT(std::abs(launcher.centre_x() - 640), 100) << launcher.x << "," << launcher.y;
    EXPECT_GT(std::abs(launcher.centre_y() - 512), 100) << launcher.x << "," << launcher.y;
    const int centre_x = scale == 1 ? launcher.centre_x() : 12 + 640;
    const int centre_y = scale == 1 ? launcher.centre_y() : 12 + 480;
    for (const auto& [name, window] : {std::pair{"first field", before}, {"fortieth field", game}}) {
      EXPECT_EQ(std::pair(window.width, window.height), std::pair(640 * scale, 480 * scale)) << name;
      // Off the screen, the window at scale 2 may still be where it would be around the launcher.
      if (!window.viewable && scale != 1) continue;
      EXPECT_NEAR(window.centre_x(), centre_x, 1) << name;
      EXPECT_NEAR(window.centre_y(), centre_y, 1) << name;
    }
    EXPECT_FALSE(before.viewable) << "the game's window was on the screen before its first picture";
    EXPECT_TRUE(game.viewable);
    // Nor was it ever on the screen without its picture: every picture of it taken while it was mapped,
    // from its first moment there, shows the demo's, none the black of a window nothing was drawn into.
    ASSERT_NE(std::string(kWindowSampler), "") << "the display watcher was not built";
    expect_all_drawn(signal / "samples.txt");
    const auto picture = read_ppm(signal / "game.ppm");
    ASSERT_TRUE(picture) << "no picture of the game's window";
    // The demo's clear colour in the corner and its cube, wherever the pointer has taken it.
    EXPECT_TRUE(near(picture->at(picture->width / 10, picture->height / 10), kClearColour, 4));
    int cube = 0;
    for (int y = 0; y < picture->height; ++y)
      for (int x = 0; x < picture->width; ++x) cube += grey(picture->at(x, y));
    EXPECT_GT(cube, picture->width * picture->height / 100) << "pixels of the cube";
  }
  // The guest goes back to the System Menu: the launcher opens again where the game's window was. At Window
  // scale 1 that is where the person had put the launcher, not the middle of the display; at scale 2 the
  // game's window, twice the picture, does not fit around that place and is kept 12 pixels inside the
  // 1280 x 1024 display, so the launcher comes back centred on it there, not where it was before.
  struct Return {
    int scale;
    bool where_it_was;
  };
  for (const Return& back : {Return{1, true}, Return{2, false}}) {
    const std::string name = "return-" + std::to_string(back.scale);
    const LauncherPackage package{root.path() / name, "e2e_menu_return"};
    small_launcher(package);
    sablon::testing::write_text(package.user / "config.ini",
                                "[Graphics]\nWindowScale=" + std::to_string(back.scale) + "\n");
    const fs::path signal = root.path() / (name + "-signal");
    fs::create_directories(signal);
    const std::string script =
        "media:" + package.wad.string() + ";media-key:" + package.key.string() + ";wait-ready;wait:100000";
    const auto run =
        hand_over(package, {"--launcher", "--cycles", "729000000", "-"}, package.options(script, false), signal, "");
    const std::string log = read_text(package.user / "game.log");
    ASSERT_EQ(run.status, 0) << name << run.err << log;
    auto placed = placements(signal / "placed.txt");
    ASSERT_TRUE(placed.contains("launcher-1") && placed.contains("launcher-2"))
        << name << read_text(signal / "placed.txt");
    const Placed first = placed["launcher-1"], again = placed["launcher-2"];
    EXPECT_EQ(std::pair(again.width, again.height), std::pair(first.width, first.height)) << name;
    const int centre_x = back.where_it_was ? first.centre_x() : 12 + 640;
    const int centre_y = back.where_it_was ? first.centre_y() : 12 + 480;
    EXPECT_NEAR(again.centre_x(), centre_x, 1) << name;
    EXPECT_NEAR(again.centre_y(), centre_y, 1) << name;
  }
}

}  // namespace
}  // namespace sablon::end_to_end

namespace sablon::end_to_end {
namespace {

// The launcher's window is never on the screen without a drawn page: pictured over and over from the moment
// the server maps it (under a window manager, as on a desktop) until Play can be pressed, no picture shows
// the black of a window nothing has been drawn into. The WAD is installed first, so that the page is the
// home page a person meets on every later start.
TEST(LauncherStart, TheLaunchersWindowShowsItsPageFromItsFirstMoment) {
  TemporaryFolder root{"launcher-first-moment"};
  const LauncherPackage package{root.path()};
  package.install();
  const fs::path signal = root.path() / "signal";
  fs::create_directories(signal);
  ASSERT_NE(std::string(kWindowSampler), "") << "the display watcher was not built";
  const std::string script =
      std::string(kWindowManagerStart) +
      "\"$SAMPLER\" \"$WINDOW_NAME\" 0 \"$SIGNAL/sampled\" \"$SIGNAL/samples.txt\" & sampler=$!\n"
      "\"$@\" & run=$!\n"
      "while kill -0 \"$run\" 2>/dev/null && [ ! -e \"$SIGNAL/launcher\" ]; do sleep 0.05; done\n"
      "touch \"$SIGNAL/sampled\"; wait \"$sampler\"\n"
      "touch \"$SIGNAL/quit\"\n"
      "wait \"$run\"; status=$?\n"
      "kill \"$manager\"; wait \"$manager\" 2>/dev/null\n"
      "exit $status\n";
  platform::ProcessOptions options = package.options("", false);
  options.environment.insert(options.environment.end(), {{"SABLON_HAND", "place"},
                                                         {"SABLON_HAND_SIGNAL", signal.string()},
                                                         {"SIGNAL", signal.string()},
                                                         {"SAMPLER", kWindowSampler},
                                                         {"WINDOW_NAME", kName}});
  const auto run = run_script(script, package.hand().string(), {"--launcher"}, options);
  ASSERT_EQ(run.status, 0) << run.err << read_text(package.user / "game.log");
  expect_all_drawn(signal / "samples.txt");
}

}  // namespace
}  // namespace sablon::end_to_end

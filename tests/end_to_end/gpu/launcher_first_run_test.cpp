// A new user's first run of the launcher, as a person goes through it: by clicks, by keys alone, by the
// virtual pad alone and by a pad whose buttons are named from outside; and every arrow's and d-pad's move
// on the Wii host's pages.
#include <gtest/gtest.h>

#include "end_to_end/gpu/launcher_start.hpp"

namespace sablon::end_to_end {
namespace {

using namespace launcher_start;

// A first run of the game package by hand, with clicks on the real launcher of the program: the WAD
// chosen in the built-in browser before the key, a file that holds no key refused, the right key starting
// the import, the key cleared and chosen again, then Play, which runs the demo in the same process.
TEST(LauncherStart, AFirstRunByHandImportsTheWadOnceTheKeyIsChosenAndPlaysIt) {
  TemporaryFolder root{"launcher-first-run"};
  const LauncherPackage package{root.path()};
  const fs::path short_key = root.path() / "short.bin";
  sablon::testing::write_text(short_key, std::string(15, '\x5a'));
  const fs::path dump = root.path() / "mem1.bin";
  // The package can build its game again here, as a package built on this computer can: Settings then
  // offers the optimisation in its own section under the key's.
  sablon::testing::write_text(package.folder / "rebuild.cfg",
                              "translate=/bin/true\nprogram=" + guest_dol("demo") + "\ncompiler=/bin/true\n");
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
      // key began; at the window's first size the page still fits it without a scroll bar.
      "imported: error \"\", \"Ready\" yes, \"wii-common-key.bin\" no, \"key.txt\" yes, told \"demo.wad was "
      "imported with this key.\", PLAY enabled yes, the page scrolls at 1100x880 no",
      "cleared: \"File rejected\" no, \"Not selected\" yes, kept key no, PLAY enabled no",
      "key again: job no, kept key yes",
  };
  EXPECT_EQ(seen, expected) << log;

  // Play ran the imported demo in the launcher's process, as a scripted start does.
  expect_demo_ran(log, dump);
  EXPECT_EQ(package.starts_hex(), "00000001\n");
  sablon::testing::expect_permission_bits(package.user / "wii-common-key.bin", 0600u);
  EXPECT_EQ(log.find(package.key_hex), std::string::npos);
}

// The whole first run without the mouse, once by keys alone (xdotool) and once by the virtual pad alone,
// each in a fresh user folder: a wrong 16-byte key, the WAD (whose import fails), the right key (which
// imports it), then Play, which shows the demo's cube. Pictures of the display are taken all along, and
// the window's own frames at the steps a reader follows: the browser with the WAD chosen, the home page
// with the failed import and its "(?)", whose whole sentence is read from the drawn items, Settings saying
// the wrong key does not open the WAD, Settings with the right key set, the home page after the import,
// read on that frame to name demo.wad. Each of those and
// the demo's picture is drawn (a blank one is a fault); with SABLON_TEST_CAPTURES naming a folder, they
// are kept there as PNG files.
TEST(LauncherStart, TheWholeFirstRunGoesByKeysAloneAndByThePadAlone) {
  for (const std::string mode : {"keys", "pad"}) {
    SCOPED_TRACE(mode);
    TemporaryFolder root{"launcher-" + mode};
    const LauncherPackage package{root.path()};
    import::AesKey wrong;
    platform::fill_random(wrong);
    sablon::testing::write_text(root.path() / "wrong.bin", std::string(wrong.begin(), wrong.end()));
    const fs::path captures = root.path() / "captures", shots = root.path() / "shots";
    fs::create_directories(captures);
    fs::create_directories(shots);
    const fs::path dump = root.path() / "mem1.bin";
    const HandRun hand = run_hand(package, mode, {"--launcher", "--cycles", "1458000000", dump.string()}, captures,
                                  {{"SABLON_HAND_SHOTS", shots.string()}});
    const std::string& log = hand.log;
    ASSERT_EQ(hand.run.status, 0) << hand.run.err << log;
    const std::vector<std::string>& seen = hand.notes;
    const std::vector<std::string> expected{
        "dashboard: \"Not selected\" yes",
        "wrong key: \"Ready\" yes",
        "wrong key's import: \"Import failed: demo.wad\" yes, the panel's (?) says \"The WAD does not open "
        "with this common key. Choose the key that belongs to it.\"",
        "key row after the failure: Does not open the chosen game WAD",
        "right key: import started yes",
        "key row after the right key: Ready",
        "imported: error \"\", \"demo.wad\" yes, \"Not selected\" no, PLAY enabled yes",
    };
    EXPECT_EQ(seen, expected) << log;
    // On its first visit each page, and the browser, took the run's first key or tap with its first frames.
    EXPECT_EQ(hand_run(package, "first frame", hand.run).notes,
              (std::vector<std::string>{"dashboard", "settings", "browser"}))
        << log;
    expect_demo_ran(log, dump);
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
    std::vector<std::pair<std::string, fs::path>> kept;
    for (const char* name : {"wad-chosen", "import-failed", "key-refused", "key-set", "home-imported"})
      kept.emplace_back(name, shots / (std::string(name) + ".png"));
    if (first_picture >= 0) {
      const fs::path demo = shots / "demo.png";
      std::error_code error;
      platform::run_process("/usr/bin/convert",
                            {(captures / ("screen-" + std::to_string(first_picture) + ".ppm")).string(), demo.string()},
                            {}, error);
      kept.emplace_back("demo", demo);
    }
    const char* keep = std::getenv("SABLON_TEST_CAPTURES");
    for (const auto& [name, picture] : kept) {
      // A page, or the demo's cube on its clear colour: more than the one or two of a frame with nothing drawn.
      EXPECT_GT(colours_of(picture), 2) << name << " is blank";
      if (keep != nullptr && keep[0] != '\0' && fs::exists(picture))
        fs::copy_file(picture, fs::path(keep) / (mode + "-run-" + name + ".png"), fs::copy_options::overwrite_existing);
    }
  }
}

// A shell script that starts the hand (its command line follows the script) and writes `lines` into its
// pipe, each once the hand has noted the one before, as a person at the pad waits for the window.
std::string pipe_script(const std::string& lines) {
  return "mkfifo \"$PAD\" || exit 3\n"
         "\"$@\" & run=$!\n"
         "exec 3<>\"$PAD\"\n"
         "n=0\n"
         "say() {\n"
         "  echo \"$1\" >&3; n=$((n + 1))\n"
         "  while kill -0 \"$run\" 2>/dev/null &&\n"
         "        [ \"$(grep -c '^\\[hand\\] pad-pipe: ' \"$LOG\" 2>/dev/null)\" -lt $n ]; do\n"
         "    sleep 0.05\n"
         "  done\n"
         "}\n" +
         lines +
         "\n"
         "exec 3>&-\n"
         "wait \"$run\"\n";
}

// The hand's options for a pipe run: the pipe, the folder of its shots and the log the script watches.
platform::ProcessOptions pipe_options(const LauncherPackage& package, const fs::path& pad, const fs::path& shots,
                                      std::vector<std::pair<std::string, std::string>> more = {}) {
  more.insert(more.end(), {{"SABLON_HAND_PAD", pad.string()},
                           {"SABLON_HAND_SHOTS", shots.string()},
                           {"PAD", pad.string()},
                           {"LOG", (package.user / "game.log").string()}});
  return hand_options(package, "pad-pipe", true, more);
}

// A pipe run of `script` with the launcher on a small screen (704 x 664 usable), where Settings and the
// home page reach below the fold.
HandRun small_screen_pipe_run(const LauncherPackage& package, const fs::path& pad, const fs::path& shots,
                              const std::string& script) {
  return hand_run(package, "pad-pipe",
                  run_script(script, package.hand().string(), {"--launcher"},
                             pipe_options(package, pad, shots, {{"ZAV_FORCE_USABLE_BOUNDS", "704x664"}})));
}

// A person at the pad, from outside the process: button names written into the hand's pipe, one a line,
// each pressed on its virtual pad once the one before has been taken; keys the same way. With the WAD
// installed, the home page's PLAY has the focus and shows its ring from the first frame, and the first Tab
// goes on from it (round to the header's first button) as the ring leads a person to expect; then the pad
// walks the page in its reading order (up the player column, down to the footer's first item, right to
// PLAY), where player 1's input list is named by its current choice, and presses PLAY, which runs the demo.
TEST(LauncherStart, APadWhoseButtonsAreNamedInAPipeWalksTheLauncherAndPlays) {
  TemporaryFolder root{"launcher-pad-pipe"};
  const LauncherPackage package{root.path()};
  package.install();
  const fs::path pad = root.path() / "pad", shots = root.path() / "shots", dump = root.path() / "mem1.bin";
  fs::create_directories(shots);
  // Each line waits for the hand's note of the one before; the last, A on PLAY, ends the launcher.
  const std::string script = pipe_script(
      "say 'key Tab'; say 'key shift+Tab'; say up; say up; say down; say down; say right; say 'shot home'; "
      "say a; say close");
  const HandRun hand =
      hand_run(package, "pad-pipe",
               run_script(script, package.hand().string(), {"--launcher", "--cycles", "729000000", dump.string()},
                          pipe_options(package, pad, shots)));
  ASSERT_EQ(hand.run.status, 0) << hand.run.err << hand.log;
  ASSERT_GE(hand.notes.size(), 8u) << hand.log;
  const std::vector<std::string> walk(hand.notes.begin(), hand.notes.begin() + 8);
  // A list is noted by what it shows, its current choice, as a button by its caption. The moves go in the
  // page's reading order: down from the player column's last row is the footer's first item.
  const std::vector<std::string> expected{
      "key Tab -> Settings", "key shift+Tab -> PLAY##play",   "up -> Configure",     "up -> Keyboard + Mouse##src",
      "down -> Configure",   "down -> Skip launcher on boot", "right -> PLAY##play", "shot home"};
  EXPECT_EQ(walk, expected) << hand.log;
  std::error_code error;
  const auto size =
      platform::run_process("/usr/bin/identify", {"-format", "%wx%h", (shots / "home.png").string()}, {}, error);
  EXPECT_TRUE(size && size->status == 0 && size->out != "0x0");
  expect_demo_ran(hand.log, dump);
}

// A new user told on the home page to choose the key in Settings, in a window of 640 by 600: the Settings
// page opens with the key's row in view (its "Required" drawn in the page's body, above the footer),
// though the page's other boxes come first. Who came by keys or by the pad finds the focus on the key's
// "Select key file...", its ring showing, and Tab goes on from there; who came by the mouse is given no
// focus they cannot see, and their first Tab goes to the page's first item after Back.
TEST(LauncherStart, SettingsWithoutAKeyOpensOnTheKeysButtonInView) {
  struct Arrival {
    const char* name;
    const char* lines;  // the way to Settings, as pipe lines
    const char* focus;  // the focus once the page has settled
    const char* tab;    // where the first Tab goes from there
  };
  const Arrival kArrivals[] = {
      // The home page, PLAY greyed out, opens with the focus on its first item: Settings.
      {"keys", "say 'key Return'", "focus -> Select key file..., ring yes", "key Tab -> Restore Defaults"},
      {"pad", "say a", "focus -> Select key file..., ring yes", "key Tab -> Restore Defaults"},
      {"mouse", "say 'click Settings'", "focus -> < Back, ring no", "key Tab -> 1x##Window scale"},
  };
  for (const Arrival& arrival : kArrivals) {
    SCOPED_TRACE(arrival.name);
    TemporaryFolder root{"launcher-key-first"};
    const LauncherPackage package{root.path()};
    const fs::path pad = root.path() / "pad", shots = root.path() / "shots";
    fs::create_directories(shots);
    // The key's row is in view once the page has settled; Shift alone moves nothing.
    const std::string script = pipe_script(std::string(arrival.lines) +
                                           "; say 'key shift'; say focus; say 'shot settings'; say 'key Tab'; "
                                           "echo close >&3");
    const HandRun hand = small_screen_pipe_run(package, pad, shots, script);
    ASSERT_EQ(hand.run.status, 0) << hand.run.err << hand.log;
    ASSERT_GE(hand.notes.size(), 4u) << hand.log;
    const std::size_t end = hand.notes.size();
    EXPECT_EQ(hand.notes[end - 3], arrival.focus) << hand.log;
    EXPECT_EQ(hand.notes[end - 1], arrival.tab) << hand.log;
    // The warning colour of "Required", between the header's rule and the footer's.
    std::error_code error;
    const auto required = platform::run_process(
        "/usr/bin/convert",
        {(shots / "settings.png").string(), "-crop", "100%x68%+0+76", "+repage", "-fuzz", "10%", "-fill", "black",
         "+opaque", "#F5B23C", "-fill", "white", "-opaque", "#F5B23C", "-format", "%[fx:round(mean*w*h)]", "info:"},
        {}, error);
    ASSERT_TRUE(required && required->status == 0) << error.message();
    EXPECT_GT(std::stoi(required->out), 20) << "warning-coloured pixels in the page's body";
  }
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
  // up from the game's "(?)" is the header's first button, Settings (not a player tab, nor the page's title,
  // which is plain text); down from the import, the game column's last item, goes on to the first item of
  // the next column, the Player 1 tab, as Tab goes (not the other column's Configure); down from Volume goes
  // on below it to the common key, not to the other column's Fullscreen.
  struct Read {
    std::string at;  // "PAGE: FROM -DIR-> ", FROM's start only
    bool (*fits)(const std::string& to);
  };
  const Read kReads[] = {
      {"dashboard: (?)## -up-> ", [](const std::string& to) { return to == "Settings"; }},
      {"dashboard: Import game WAD -down-> ", [](const std::string& to) { return to == "##tab"; }},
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

// The pixels of `colour` (within `fuzz`) in the `crop` (ImageMagick's geometry) of a shot.
int colour_pixels(const fs::path& shot, const char* crop, const char* colour, const char* fuzz) {
  std::error_code error;
  const auto count =
      platform::run_process("/usr/bin/convert",
                            {shot.string(), "-crop", crop, "+repage", "-fuzz", fuzz, "-fill", "black", "+opaque",
                             colour, "-fill", "white", "-opaque", colour, "-format", "%[fx:round(mean*w*h)]", "info:"},
                            {}, error);
  EXPECT_TRUE(count && count->status == 0) << error.message();
  return count && count->status == 0 ? std::stoi(count->out) : -1;
}
// The warning colour in the controller page's binding grid, in a shot of the 1100 x 880 window.
int grid_warn_pixels(const fs::path& shot) { return colour_pixels(shot, "1052x190+24+340", "#F5B23C", "10%"); }

// Rebinding by the pad alone: the B row's button, pressed with A, listens, and the next button pressed is
// its new binding, whichever it is (B, A, Y, X, and the minus and shoulder buttons the page names select
// and l1, by those names); the page stays, the focus stays on the row, and a button now bound to two rows is marked
// as a key bound twice is. With the keyboard as the source, the row listens for a key, and the pad's B
// ends that without leaving the page.
TEST(LauncherStart, APadRebindsARowWithAnyButtonAndStaysOnIt) {
  TemporaryFolder root{"launcher-pad-bind"};
  const LauncherPackage package{root.path()};
  package.install();
  const fs::path pad = root.path() / "pad", shots = root.path() / "shots";
  fs::create_directories(shots);
  // Configure, the input list (the pad is its third entry), then down to the B row.
  std::string lines = "say up; say a; say down; say a; say down; say down; say a; ";
  lines += "say down; say down; say down; say down; say down; say focus; ";
  // Two by the names the page shows them by, not SDL's "back" and "leftshoulder".
  const char* const kButtons[] = {"b", "a", "y", "select", "l1", "x"};
  for (const char* button : kButtons) {
    lines += std::string("say a; say fits; say ") + button + "; say focus; ";
    if (button == std::string("b")) lines += "say 'shot unique'; ";
  }
  lines += "say 'shot shared'; ";
  // The keyboard as the source, and the B row listening for a key.
  lines += "say up; say up; say up; say up; say up; say a; say up; say a; ";
  lines += "say down; say down; say down; say down; say down; say a; say b; say focus; say close";
  const HandRun hand = hand_run(
      package, "pad-pipe",
      run_script(pipe_script(lines), package.hand().string(), {"--launcher"}, pipe_options(package, pad, shots)));
  ASSERT_EQ(hand.run.status, 0) << hand.run.err << hand.log;
  std::vector<std::string> focus;
  for (const std::string& note : hand.notes)
    if (note.starts_with("focus -> ")) focus.push_back(note.substr(9));
  const std::vector<std::string> expected{
      "b###B##bind9_0, ring yes", "b###B##bind9_0, ring yes",      "a###B##bind9_0, ring yes",
      "y###B##bind9_0, ring yes", "select###B##bind9_0, ring yes", "l1###B##bind9_0, ring yes",
      "x###B##bind9_0, ring yes", "Z###B##bind9_0, ring yes",
  };
  EXPECT_EQ(focus, expected) << hand.log;
  // The row's button, listening, holds the whole of "[ press a button... ]".
  EXPECT_EQ(std::count(hand.notes.begin(), hand.notes.end(), "fits -> [ press a button... ] yes"), 6) << hand.log;
  EXPECT_EQ(grid_warn_pixels(shots / "unique.png"), 0);
  EXPECT_GT(grid_warn_pixels(shots / "shared.png"), 20) << "x is bound to the 1 row and the B row";
}

// A row listening for the pad is left by the pad alone: giving the row's own input keeps it and ends the
// listening, a stick's push as a button's press, and the page says which input in words a person reads.
TEST(LauncherStart, APadLeavesAListeningRowByGivingItsOwnInputWhichThePageNamesInWords) {
  TemporaryFolder root{"launcher-pad-keep"};
  const LauncherPackage package{root.path()};
  package.install();
  const fs::path pad = root.path() / "pad", shots = root.path() / "shots";
  fs::create_directories(shots);
  struct Row {
    const char* moves;  // from the row before (from the input source for the first)
    const char* says;
    const char* input;
    const char* kept;  // the row's focused button once the input is taken
  };
  const Row rows[] = {
      {"say down; say down; ", "On the controller, press the d-pad up (dpup) to keep it.", "up", "dpup###Up##bind0_0"},
      {"say down; say down; say down; ", "On the controller, press b to keep it.", "b", "b###B##bind9_0"},
      {"say down; ", "On the controller, push the right stick down (righty+) to keep it.", "righty+",
       "righty+###Pointer down##bind12_0"},
  };
  // Configure, then the pad as the input source (the list's third entry).
  std::string lines = "say up; say a; say down; say a; say down; say down; say a; ";
  for (const Row& row : rows)
    lines += std::string(row.moves) + "say a; say 'shows " + row.says + "'; say " + row.input + "; say focus; ";
  lines += "say close";
  const HandRun hand = hand_run(
      package, "pad-pipe",
      run_script(pipe_script(lines), package.hand().string(), {"--launcher"}, pipe_options(package, pad, shots)));
  ASSERT_EQ(hand.run.status, 0) << hand.run.err << hand.log;
  std::vector<std::string> seen, expected;
  for (const std::string& note : hand.notes)
    if (note.starts_with("shows ") || note.starts_with("focus -> ")) seen.push_back(note);
  for (const Row& row : rows) {
    expected.push_back(std::string("shows ") + row.says + " -> yes");
    expected.push_back(std::string("focus -> ") + row.kept + ", ring yes");
  }
  EXPECT_EQ(seen, expected) << hand.log;
}

// The focus ring's colour in the page's body (between the header's rule and the footer's), in a shot of the
// 640 x 600 window: as drawn, and dimmed under the backdrop's scan lines (one row in three), where a ring's
// rows may all fall, as the page is scrolled.
int body_ring_pixels(const fs::path& shot) {
  return colour_pixels(shot, "100%x390+0+110", "#38E1E6", "6%") +
         colour_pixels(shot, "100%x390+0+110", "#2EB8BD", "6%");
}

// Settings, opened without a key by the pad's A or by Return on the home page's Settings, and the next press
// coming at once (with a picture of the window taken between, as a person's script takes one, or without):
// the page opens on the key's "Select key file...", its ring in the page's body, not on the header's
// "< Back", and Down goes one item on from it, to the footer's Restore Defaults, however soon it comes.
TEST(LauncherStart, SettingsOpenedWithoutAKeyTakesTheFirstDownFromTheKeysButton) {
  struct Road {
    const char* name;
    const char* press;  // the pipe's line that opens the page
    const char* down;   // and the one of the Down after it
    bool shot;          // a picture taken between
  };
  const Road kRoads[] = {
      {"pad", "a", "down", false},
      {"pad, a picture between", "a", "down", true},
      {"keys", "key Return", "key Down", false},
      {"keys, a picture between", "key Return", "key Down", true},
  };
  for (const Road& road : kRoads) {
    SCOPED_TRACE(road.name);
    TemporaryFolder root{"launcher-key-down"};
    const LauncherPackage package{root.path()};
    const fs::path pad = root.path() / "pad", shots = root.path() / "shots";
    fs::create_directories(shots);
    const std::string between = road.shot ? "say 'shot opened'; " : "";
    const std::string script =
        pipe_script("say '" + std::string(road.press) + "'; " + between + "say '" + road.down + "'; echo close >&3");
    const HandRun hand =
        hand_run(package, "pad-pipe",
                 run_script(script, package.hand().string(), {"--launcher"}, pipe_options(package, pad, shots)));
    ASSERT_EQ(hand.run.status, 0) << hand.run.err << hand.log;
    std::vector<std::string> expected{std::string(road.press) + " -> Select key file..."};
    if (road.shot) expected.emplace_back("shot opened");
    expected.push_back(std::string(road.down) + " -> Restore Defaults");
    EXPECT_EQ(hand.notes, expected) << hand.log;
    // The ring's colour in the page's body, between the header's rule and the footer's.
    if (road.shot) {
      EXPECT_GT(colour_pixels(shots / "opened.png", "100%x560+0+110", "#38E1E6", "6%"), 100);
    }
  }
}

// In a window of 640 by 600, Configure lies below the fold of the home page. Opened by keys or the pad and
// left again (Escape, Return on "< Back", the pad's B), the home page comes back with the focus on
// Configure, scrolled into view with its ring showing, and Tab goes on from it.
TEST(LauncherStart, BackFromThePageAnItemBelowTheFoldOpenedShowsThatItemFocused) {
  struct Road {
    const char* name;
    const char* lines;  // from the home page's first frame to the home page again
  };
  const Road kRoads[] = {
      {"escape", "say 'key shift+Tab'; say 'key shift+Tab'; say 'key Return'; say 'key Escape'"},
      {"back", "say 'key shift+Tab'; say 'key shift+Tab'; say 'key Return'; say 'key Return'"},
      {"pad", "say 'key shift+Tab'; say 'key shift+Tab'; say a; say b"},
  };
  for (const Road& road : kRoads) {
    SCOPED_TRACE(road.name);
    TemporaryFolder root{"launcher-back-below"};
    const LauncherPackage package{root.path()};
    package.install();
    const fs::path pad = root.path() / "pad", shots = root.path() / "shots";
    fs::create_directories(shots);
    const std::string script =
        pipe_script(std::string(road.lines) + "; say focus; say 'shot home'; say 'key Tab'; echo close >&3");
    const HandRun hand = small_screen_pipe_run(package, pad, shots, script);
    ASSERT_EQ(hand.run.status, 0) << hand.run.err << hand.log;
    ASSERT_GE(hand.notes.size(), 3u) << hand.log;
    const std::size_t end = hand.notes.size();
    EXPECT_EQ(hand.notes[end - 3], "focus -> Configure, ring yes") << hand.log;
    EXPECT_EQ(hand.notes[end - 1], "key Tab -> Skip launcher on boot") << hand.log;
    EXPECT_GT(body_ring_pixels(shots / "home.png"), 200) << "Configure's ring in view";
  }
}

}  // namespace
}  // namespace sablon::end_to_end

// The launcher's and the game's windows under a window manager, as on a desktop: the Window scale and
// fullscreen reach the game's window, the game appears where the launcher was, and the launcher's window
// never shows without a drawn page.
#include <gtest/gtest.h>

#include "end_to_end/gpu/launcher_start.hpp"

namespace sablon::end_to_end {
namespace {

using namespace launcher_start;

// The start of a script that runs its program under a window manager, as on a desktop: openbox, once it
// has taken the display; with WM_CONFIG set, with that configuration file.
constexpr const char* kWindowManagerStart =
    "openbox --sm-disable ${WM_CONFIG:+--config-file \"$WM_CONFIG\"} >/dev/null 2>&1 & manager=$!\n"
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
// undrawn (black) is written to `signal`/samples.txt. With POINTER set to "X Y" in `options`, the pointer
// is put there at the first field (the click on Play took it to Play) and its place noted as "pointer-F"
// at each field; PICTURE_FIELD pictures the window at that field in place of the last; KEY_FIELD and KEY
// press KEY there, once the window was noted and pictured. Every wait ends when the run does.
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
      "    [ -n \"$POINTER\" ] && [ \"$field\" = \"${FIELDS%% *}\" ] && xdotool mousemove --sync $POINTER\n"
      "    game=$(game_window)\n"
      "    note \"game-$field\" \"$game\"\n"
      "    [ -z \"$POINTER\" ] || xdotool getmouselocation --shell | awk -v name=\"pointer-$field\" -F= "
      "'/^X=/ {x = $2} /^Y=/ {y = $2} END {print name, x, y, 0, 0, \"-\"}' >>\"$SIGNAL/placed.txt\"\n"
      "    if [ \"$field\" = \"${PICTURE_FIELD:-${FIELDS##* }}\" ]; then\n"
      "      import -window \"$game\" -depth 8 \"ppm:$SIGNAL/game.ppm\"\n"
      "    fi\n"
      "    if [ \"$field\" = \"${FIELDS##* }\" ]; then\n"
      "      touch \"$SIGNAL/sampled\"; [ -z \"$sampler\" ] || wait \"$sampler\"; sampler=\n"
      "    fi\n"
      "    [ \"$field\" = \"$KEY_FIELD\" ] && xdotool key $KEY\n"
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
  // The launcher is moved to (60, 60) unless `options` name another place.
  const auto named = [&](const char* name) {
    return std::any_of(options.environment.begin(), options.environment.end(),
                       [&](const auto& entry) { return entry.first == name; });
  };
  if (!named("MOVE_X")) options.environment.insert(options.environment.end(), {{"MOVE_X", "60"}, {"MOVE_Y", "60"}});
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
void small_launcher(const LauncherPackage& package, int width = 820) {
  fs::create_directories(package.user);
  sablon::testing::write_text(package.user / "launcher-window.ini",
                              "logical_width=" + std::to_string(width) + "\nlogical_height=600\n");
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

// The demo's cube follows the remote's pointer, which is player 1's mouse over the picture. A game window
// set to open fullscreen is fullscreen from its first moment, where the launcher's window was moved away
// from the middle of the display: a still mouse at that middle stays there, and holds the cube in the
// middle of the picture, in either fullscreen. F11 then gives the window its windowed frame where the
// launcher was, wherever that was: in the display's corner too, where the borders that come back around
// the fullscreen place first put the picture a title bar below that corner, near the place asked for.
TEST(LauncherStart, AGameWindowThatOpensFullscreenLeavesAStillMouseAndTheCubeAtTheMiddle) {
  TemporaryFolder root{"launcher-fullscreen-pointer"};
  struct Case {
    const char* mode;
    const char* move;  // where the launcher's window is moved
    int width;         // of the launcher: in the corner, no wider than the game's window
    int title_font;    // the window manager's title font size, for a title bar far taller than usual; 0: its own
  };
  for (const Case c : {Case{"1", "60", 820, 0},
                       {"2", "60", 820, 0},
                       {"1", "0", 640, 0},
                       {"2", "0", 640, 0},
                       {"1", "0", 640, 48},
                       {"2", "0", 640, 48}}) {
    const std::string name = std::string(c.mode) + "-" + c.move + "-" + std::to_string(c.title_font);
    SCOPED_TRACE("Fullscreen=" + std::string(c.mode) + ", the launcher moved to " + c.move + "," + c.move +
                 ", title font " + std::to_string(c.title_font));
    const LauncherPackage package{root.path() / ("mode-" + name)};
    small_launcher(package, c.width);
    sablon::testing::write_text(package.user / "config.ini",
                                std::string("[Graphics]\nWindowScale=1\nFullscreen=") + c.mode + "\n");
    const fs::path signal = root.path() / ("signal-" + name);
    fs::create_directories(signal);
    platform::ProcessOptions options = package.options(
        "media-key:" + package.key.string() + ";media:" + package.wad.string() + ";wait-ready;wait:100000", false);
    // F11 at the sixtieth field: the window leaves fullscreen for the launcher's place.
    options.environment.insert(options.environment.end(), {{"MOVE_X", c.move},
                                                           {"MOVE_Y", c.move},
                                                           {"POINTER", "640 512"},
                                                           {"PICTURE_FIELD", "60"},
                                                           {"KEY_FIELD", "60"},
                                                           {"KEY", "F11"}});
    if (c.title_font != 0) {
      const fs::path config = root.path() / ("openbox-" + name + ".xml");
      const std::string font = "<size>" + std::to_string(c.title_font) + "</size>";
      sablon::testing::write_text(config,
                                  "<?xml version=\"1.0\"?>\n"
                                  "<openbox_config xmlns=\"http://openbox.org/3.4/rc\"><theme>\n"
                                  "  <font place=\"ActiveWindow\">" +
                                      font +
                                      "</font>\n"
                                      "  <font place=\"InactiveWindow\">" +
                                      font +
                                      "</font>\n"
                                      "</theme></openbox_config>\n");
      options.environment.emplace_back("WM_CONFIG", config.string());
    }
    // Three seconds of guest time: the cube has followed the pointer well before the sixtieth field.
    const auto run = hand_over(package, {"--launcher", "--cycles", "2187000000", "-"}, options, signal, "1 60 100");
    ASSERT_EQ(run.status, 0) << run.err << read_text(package.user / "game.log");
    auto placed = placements(signal / "placed.txt");
    ASSERT_TRUE(placed.contains("launcher-1") && placed.contains("game-1") && placed.contains("game-60") &&
                placed.contains("game-100") && placed.contains("pointer-1") && placed.contains("pointer-60"))
        << read_text(signal / "placed.txt");
    // The pointer was put at the middle while the game's window was not on the screen yet.
    EXPECT_FALSE(placed["game-1"].viewable);
    const Placed game = placed["game-60"];
    EXPECT_EQ(std::tuple(game.x, game.y, game.width, game.height), std::tuple(0, 0, 1280, 1024));
    for (const char* field : {"pointer-1", "pointer-60"}) {
      EXPECT_EQ(std::pair(placed[field].x, placed[field].y), std::pair(640, 512)) << field;
    }
    // F11 took it out of fullscreen to its own windowed frame, with its borders: the picture's size where
    // the launcher was.
    const Placed launcher = placed["launcher-1"], windowed = placed["game-100"];
    EXPECT_TRUE(windowed.viewable);
    EXPECT_EQ(std::pair(windowed.width, windowed.height), std::pair(640, 480));
    EXPECT_NEAR(windowed.centre_x(), launcher.centre_x(), 1);
    EXPECT_NEAR(windowed.centre_y(), launcher.centre_y(), 1);
    const auto picture = read_ppm(signal / "game.ppm");
    ASSERT_TRUE(picture) << "no picture of the game's window";
    // The 4:3 picture across the display's width, the demo's clear colour in its corner.
    const Box box = lit_box(*picture);
    ASSERT_GE(box.width(), picture->width - 4);
    ASSERT_TRUE(near(picture->at(box.left + box.width() / 20, box.top + box.height() / 20), kClearColour, 4));
    long sum_x = 0, sum_y = 0, count = 0;
    for (int y = box.top; y <= box.bottom; ++y) {
      for (int x = box.left; x <= box.right; ++x) {
        if (!grey(picture->at(x, y))) continue;
        sum_x += x;
        sum_y += y;
        ++count;
      }
    }
    ASSERT_GT(count, 0) << "no cube in the picture";
    EXPECT_NEAR(sum_x / count, box.left + box.width() / 2, box.width() / 12);
    EXPECT_NEAR(sum_y / count, box.top + box.height() / 2, box.height() / 12);
  }
}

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

// The Wii host's own launcher pages as a new user meets them: every page and dialog whole at the smallest
// window and at 1920 x 1080, each walked by Tab; and the window closed during an import.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "end_to_end/gpu/launcher_start.hpp"

namespace sablon::end_to_end {
namespace {

using namespace launcher_start;

// A PNG file's width and height, from its header.
std::pair<int, int> png_size(const fs::path& path) {
  const std::string bytes = read_text(path);
  if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
  const auto word = [&](std::size_t at) {
    return (static_cast<u8>(bytes[at]) << 24) | (static_cast<u8>(bytes[at + 1]) << 16) |
           (static_cast<u8>(bytes[at + 2]) << 8) | static_cast<u8>(bytes[at + 3]);
  };
  return {static_cast<int>(word(16)), static_cast<int>(word(20))};
}

// Pictures kept where SABLON_TEST_CAPTURES names a folder, under `prefix`.
void keep(const fs::path& shots, const std::string& prefix) {
  const char* keep = std::getenv("SABLON_TEST_CAPTURES");
  if (keep == nullptr || keep[0] == '\0') return;
  for (const auto& shot : fs::directory_iterator(shots))
    fs::copy_file(shot.path(), fs::path(keep) / (prefix + shot.path().filename().string()),
                  fs::copy_options::overwrite_existing);
}

// The package's first run by clicks: the dashboard with nothing installed, Settings with no key, the key's
// browser, a key refused, a wrong key taken, the WAD's browser, the import's window, the import refused, the
// right key importing it, the dashboard with it installed, the controller page, Mods, the skip dialog, and
// Settings' questions to restore the defaults and to optimize the game (offered as the package holds the
// tools of its rebuild).
// Each is walked by Tab and looked at at 1920 x 1080 and at the window's smallest; the launcher draws in
// the fonts the package holds.
TEST(LauncherPages, EveryWiiPageAndDialogIsWholeAtBothSizesAndTabReachesEachItemInReadingOrder) {
  TemporaryFolder root{"launcher-pages"};
  const LauncherPackage package{root.path()};
  sablon::testing::write_text(root.path() / "short.bin", std::string(15, '\x5a'));
  import::AesKey wrong;
  platform::fill_random(wrong);
  sablon::testing::write_text(root.path() / "wrong.bin", std::string(wrong.begin(), wrong.end()));
  // The compiler by name, as scripts/translate writes it where the build was given it so (the release
  // preset's g++): the launcher finds it on PATH.
  sablon::testing::write_text(package.folder / "rebuild.cfg",
                              "translate=/bin/true\ncompiler=g++\nprogram=" + package.program().string() + "\n");
  const fs::path shots = root.path() / "shots";
  fs::create_directories(shots);
  const HandRun hand = run_hand(package, "pages", {"--launcher"}, {}, {{"SABLON_HAND_SHOTS", shots.string()}});
  keep(shots, "pages-");
  ASSERT_FALSE(hand.notes.empty()) << hand.run.err << hand.log;
  EXPECT_TRUE(hand.notes.front().starts_with("font LatoLatin-Regular.ttf")) << hand.notes.front();
  EXPECT_EQ(hand.notes.back(), "done") << hand.log;
  std::string faults;
  for (const std::string& line : hand.notes) {
    if (line.starts_with("fault ")) faults += line + "\n";
    // Each page's Tab cycle, and the wheel's turns that bring an item back into sight, for a person to read.
    if (line.find(" tab cycle: ") != std::string::npos || line.find(" notches of the wheel") != std::string::npos)
      std::printf("%s\n", line.c_str());
  }
  EXPECT_EQ(faults, "");
  // The refused key's row, in sight when the page showed the refusal, is found again by the wheel at the
  // smallest size.
  EXPECT_NE(std::find_if(hand.notes.begin(), hand.notes.end(),
                         [](const std::string& line) {
                           return line.starts_with("settings-refused-key-") &&
                                  line.find(" in sight after ") != std::string::npos;
                         }),
            hand.notes.end())
      << hand.log;

  // Each scene pictured at both sizes, the large one whole, the small one at the window's smallest.
  const std::vector<std::string> scenes{"home-nothing-installed",
                                        "settings-no-key",
                                        "key-browser",
                                        "settings-refused-key",
                                        "settings-key",
                                        "wad-browser",
                                        "import-progress",
                                        "home-refused-import",
                                        "home-wad-imported",
                                        "controller",
                                        "mods",
                                        "skip-dialog",
                                        "restore-dialog",
                                        "optimize-dialog"};
  for (const std::string& scene : scenes) {
    SCOPED_TRACE(scene);
    EXPECT_EQ(png_size(shots / (scene + "-1920x1080.png")), std::make_pair(1920, 1080));
    std::vector<fs::path> small;
    for (const auto& shot : fs::directory_iterator(shots)) {
      const std::string name = shot.path().filename().string();
      if (name.starts_with(scene + "-") && !name.starts_with(scene + "-1920x1080") && !name.ends_with("-end.png"))
        small.push_back(shot.path());
    }
    ASSERT_EQ(small.size(), 1u);
    const auto [width, height] = png_size(small.front());
    EXPECT_TRUE(width > 0 && width < 1920 && height > 0 && height < 1080) << small.front();
    const auto cycle = std::find_if(hand.notes.begin(), hand.notes.end(), [&](const std::string& line) {
      return line.starts_with(scene + " tab cycle:") || line == scene + " has nothing to Tab to";
    });
    EXPECT_NE(cycle, hand.notes.end());
  }
}

// A window closed during an import stays open until the import ends and says so, then closes by itself,
// the WAD installed: the close is Alt+F4 through a window manager, as a person closes a window.
TEST(LauncherPages, AWindowClosedDuringAnImportSaysItWaitsThenClosesWithTheWadInstalled) {
  TemporaryFolder root{"launcher-close-wait"};
  const LauncherPackage package{root.path()};
  const fs::path shots = root.path() / "shots";
  fs::create_directories(shots);
  const std::string script =
      "openbox --sm-disable >/dev/null 2>&1 & manager=$!\n"
      "for i in $(seq 200); do\n"
      "  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break\n"
      "  sleep 0.05\n"
      "done\n"
      "\"$@\"; status=$?\n"
      "kill \"$manager\"; wait \"$manager\" 2>/dev/null\n"
      "exit $status\n";
  platform::ProcessOptions options = hand_options(package, "close-wait", true, {{"SABLON_HAND_SHOTS", shots.string()}});
  std::error_code error;
  const auto run = platform::run_process("/bin/bash", {"-c", script, "close", package.hand().string(), "--launcher"},
                                         options, error);
  ASSERT_TRUE(run) << error.message();
  const HandRun hand = hand_run(package, "close-wait", *run);
  keep(shots, "close-wait-");
  const std::vector<std::string> expected{
      "importing: asks not to close yes, the close's sign no",
      "close taken: window open yes, asks not to close no, the close's sign yes",
  };
  EXPECT_EQ(hand.notes, expected) << hand.run.err << hand.log;
  // The import went on to its end: the title is installed, and nothing was played.
  EXPECT_TRUE(fs::exists(package.user / "nand/0001000153424c4e/title/00010001/53424c4e/content/title.tmd")) << hand.log;
  EXPECT_EQ(hand.log.find("{\"sablon_run\":\"end\""), std::string::npos) << hand.log;
}

}  // namespace
}  // namespace sablon::end_to_end

// The game panel's refusals: a WAD the host refuses leaves the profile as it was, a wrong key's road ends
// with the right key and the demo, and a WAD changed since its import is found out before Play runs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "end_to_end/gpu/launcher_start.hpp"

namespace sablon::end_to_end {
namespace {

using namespace launcher_start;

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
  // Each ends with what a person can do: in its own sentence, or in the action's sentence after it.
  struct Case {
    fs::path wad;
    std::string reason;
    std::string action;
  };
  const Case cases[] = {
      // The kept key opens the installed game, so the WAD is not asked to have another one.
      {other_key_wad,
       "does not open with the common key that opens the installed game: the WAD is damaged, or it belongs to "
       "another key.",
       ""},
      {truncated, "is truncated", "The copy is incomplete: copy or download the WAD again."},
      {other, "holds title 00010001-48414241, not this game's 00010001-53424c4e", "Choose this game's WAD."},
      {flipped, "is damaged: copy it again from where it came.", ""},
  };
  for (const Case& c : cases) {
    const std::string log = hand("media:" + c.wad.string() + ";wait-ready");
    std::vector<std::string> shown;
    for (const std::string& line : lines_of(log)) {
      if (line.starts_with("[hand] panel: ") && line.find(c.wad.string()) != std::string::npos) shown.push_back(line);
    }
    ASSERT_EQ(shown.size(), 1u) << c.wad << log;
    EXPECT_NE(shown[0].find(c.reason), std::string::npos) << shown[0];
    // The refusal in one sentence, and the action, when it has one, in one more: once the file's name is
    // taken out, the first full stop ends the refusal, and the action follows it to the end.
    std::string words = shown[0];
    words.erase(words.find(c.wad.string()), c.wad.string().size());
    const std::size_t stop = words.find('.');
    ASSERT_NE(stop, std::string::npos) << shown[0];
    EXPECT_EQ(words.substr(stop + 1), c.action.empty() ? "" : " " + c.action) << shown[0];
    EXPECT_EQ(tree_of(profile), before) << c.wad;
    EXPECT_EQ(read_text(kept_key), kept) << c.wad;
  }
}

// Whether the picture shows a box's bottom border under the line that ends at `bottom` between `left` and
// `right`: a row within a few lines below it far brighter, across that width, than the darkest there (the
// page's background).
bool border_under(const fs::path& picture, int left, int right, int bottom) {
  constexpr int kRows = 40;
  std::error_code error;
  const auto rows = platform::run_process(
      "/usr/bin/convert",
      {picture.string(), "-crop",
       std::to_string(right - left) + "x" + std::to_string(kRows) + "+" + std::to_string(left) + "+" +
           std::to_string(bottom),
       "+repage", "-resize", "1x" + std::to_string(kRows) + "!", "-depth", "8", "-compress", "none", "ppm:-"},
      {}, error);
  if (!rows || rows->status != 0) return false;
  // A plain PPM: its header (P3, width, height, depth), then each row's mean red, green and blue.
  std::istringstream in(rows->out);
  std::string magic;
  int width = 0, height = 0, depth = 0;
  in >> magic >> width >> height >> depth;
  std::vector<int> brightness;
  for (int r = 0, g = 0, b = 0; in >> r >> g >> b;) brightness.push_back(r + g + b);
  if (brightness.size() != kRows) return false;
  const int darkest = *std::min_element(brightness.begin(), brightness.end());
  return std::any_of(brightness.begin(), brightness.end(), [&](int row) { return row > darkest + 40; });
}

// The wrong-key road by hand, with clicks on the real launcher: a well-formed wrong key is taken, the WAD
// imported under it is refused with a sentence the panel writes out, and the import's bar waits as a
// sweeping band, then shows the job's fraction and never moves back; the right key imports the same WAD
// by itself, and the panel names it at once; a WAD cut short is then refused beside the installed game,
// which Play runs.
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
      "no, in its (?) no, action \"\", still runs demo.wad no, PLAY enabled no",
      "wrong key taken: yes",
      "bar forward only: yes, moved yes, waiting shown as a band yes, fraction shown as it is yes",
      // A refused WAD is named by its failure, with what to do written under it; the game row keeps the one
      // wording for nothing to run.
      "refused: names demo.wad yes, \"Not selected\" yes, \"No game installed\" no, failure \"Import failed: "
      "demo.wad\", reason written out yes, in its (?) yes, action \"The WAD does not open with this common key. "
      "Choose the key that belongs to it.\", still runs demo.wad no, PLAY enabled no",
      "key row after the refusal: Does not open the chosen game WAD",
      // Settings, where the right key was chosen, tells of the import it began.
      "right key: imports 2, error \"\", key row Ready, told yes",
      "imported: names demo.wad yes, \"Not selected\" no, \"No game installed\" no, failure \"\", reason written "
      "out no, in its (?) no, action \"\", still runs demo.wad no, PLAY enabled yes",
      // The file's path and size stay in the "(?)"; the panel says what to do, and that Play runs the demo.
      "cut short: names demo.wad yes, \"Not selected\" no, \"No game installed\" no, failure \"Import failed: "
      "truncated.wad\", reason written out no, in its (?) yes, action \"The copy is incomplete: copy or download "
      "the WAD again.\", still runs demo.wad yes, PLAY enabled yes",
  };
  ASSERT_GE(seen.size(), 4u) << log;
  std::vector<std::string> facts = seen;
  facts.erase(facts.begin() + 4);  // the reason, read below
  EXPECT_EQ(facts, expected) << log;
  // The sentence itself is the import's, in words a person can act on; the panel shows it in its "(?)".
  EXPECT_EQ(seen[4], "reason: The WAD does not open with this common key. Choose the key that belongs to it.");

  // Play ran the installed demo, in the launcher's process, and its picture reached the screen.
  expect_demo_ran(log, dump);
  EXPECT_EQ(package.starts_hex(), "00000001\n");
  int pictures = 0;
  for (const Screen& screen : captured_screens(captures)) {
    const Box box = lit_box(screen);
    if (box.width() < 320 || box.height() < 240) continue;
    if (near(screen.at(box.left + box.width() / 10, box.top + box.height() / 10), kClearColour, 4)) ++pictures;
  }
  EXPECT_GE(pictures, 1) << "pictures of the demo";
  // Settings, shown again with the key's state on a line of its own under the buttons, draws the key's box
  // whole from the first frame that holds the line: its bottom border lies under it.
  const std::string line_at = "[hand] key state line: ";
  const auto line = log.find(line_at);
  ASSERT_NE(line, std::string::npos) << log;
  int left = 0, right = 0, bottom = 0;
  ASSERT_EQ(std::sscanf(log.c_str() + line + line_at.size(), "%d %d %d", &left, &right, &bottom), 3) << log;
  EXPECT_TRUE(border_under(shots / "key-refused.png", left, right, bottom))
      << "the key's box is cut under its state's line";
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

}  // namespace
}  // namespace sablon::end_to_end

// The Wii road of the game and system panels in a real window: the game WAD, the common key, the
// "Setup progress" modal and the DLC block, used with the mouse and keyboard through xdotool and read
// back from the item registry, the drawn texts and the test host's record of calls.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game_screen_fixture.hpp"
#include "launcher/screens/widgets/page_keys.hpp"
#include "launcher/shell/platform.hpp"
#include "platform/path_text.hpp"
#include "support/display_tools.hpp"
#include "virtual_gamepads.hpp"

namespace {

namespace fs = std::filesystem;
using sablon::testing::LauncherTestHost;
using sablon::testing::ModelHolder;
using sablon::testing::ScreenItem;
using sablon::testing::ScreenWindow;
using sablon::testing::TemporaryFolder;

// The host's key check as the Wii host does it: an accepted file's path lands in the host's key buffer,
// and only a rejected one gets a reason.
int (*g_recording_key_check)(const char*, char*, int, void*) = nullptr;
int key_check(const char* path, char* error, int error_size, void* model) {
  const int ok = g_recording_key_check(path, error, error_size, model);
  if (ok != 0) {
    if (error_size > 0) error[0] = '\0';
    LauncherTestHost* host = LauncherTestHost::current();
    std::snprintf(host->media_key_path, sizeof host->media_key_path, "%s", path);
  }
  return ok;
}

// A Wii game's first run: the user's folder holds their WAD and key; the dashboard's game panel
// and the Settings page's system panel are side by side, the built-in browser over them while it is open,
// and the progress modal over everything while a job runs.
class WiiScreens : public sablon::testing::GameScreenTest {
 protected:
  WiiScreens() : GameScreenTest("wii", "wii-screens") {}
  void SetUp() override {
    GameScreenTest::SetUp();
    // The Wii host names its game media "Game WAD" and its imported files "Game files".
    host_.config.media_name = "Game WAD";
    host_.config.media_label = "Game files";
    host_.config.media_help_text = "Select your original retail game WAD.";
    // It imports through its job with progress alone, as the Wii host's descriptor does.
    host_.config.disc_prepare = nullptr;
    g_recording_key_check = host_.config.media_key_set;
    host_.config.media_key_set = key_check;
  }
  void page(LauncherModel* m) override {
    if (browser_over_page(m)) return;
    columns("dashboard", [&] { panel_game_draw(m, &theme_); }, "settings", [&] { panel_system_draw(m, &theme_); });
  }
  // The Wii host has no first-run setup: only the progress modal ever covers its pages.
  void after_modals() override { EXPECT_FALSE(setup_shown_); }
  // Pixels of the right half, where the system panel is, within a small distance of a colour.
  int pixels_near(const ZavColor& c) {
    const auto shot = window_.capture();
    int n = 0;
    for (std::uint32_t y = 0; y < shot.height; ++y) {
      for (std::uint32_t x = shot.width / 2; x < shot.width; ++x) {
        const auto& p = shot.pixels[y * shot.width + x];
        if (std::abs(p.r - c.r * 255) < 24 && std::abs(p.g - c.g * 255) < 24 && std::abs(p.b - c.b * 255) < 24) ++n;
      }
    }
    return n;
  }
};

TEST_F(WiiScreens, FirstRunImportsTheWadOnceTheKeyIsAccepted) {
  touch(folder_.path() / "My Game.wad", std::string(64, '\0'));
  touch(folder_.path() / "common-key.bin", std::string(16, 'k'));
  touch(folder_.path() / "wrong.bin", std::string(3, 'k'));
  // The job waits in the host until the modal has been read.
  const std::string long_message =
      "Checking and importing game files from the original disc image into the console's storage; this may take "
      "several minutes on a slow drive, and the progress below moves as each content is decrypted and stored";
  host_.config.disc_prepare_busy_text = long_message.c_str();
  host_.hold("host.disc_prepare_progress");
  host_.answer("host.disc_prepare_progress", 1);
  host_.out_text("host.disc_prepare_progress", 0, folder_.file("My Game.wad"));
  // The Wii host checks the WAD in its own import; the launcher has no digests to hold it against.
  host_.config.has_expected_crc32 = 0;
  host_.config.expected_sha256_count = 0;
  host_.config.expected_sha1_count = 0;
  host_.config.accepted_image_count = 0;
  // Nor has it peripheral rows to apply first, and the launcher reads the imported WAD itself.
  host_.config.peripheral_count = 0;
  host_.config.image_load = nullptr;
  start();

  ASSERT_TRUE(shown("Import game WAD"));
  EXPECT_FALSE(launcher_model_can_launch(m_.get())) << "nothing imported, nothing to play";
  EXPECT_NE(text_.find("Game WAD"), std::string::npos);
  EXPECT_NE(text_.find("Not selected"), std::string::npos);
  EXPECT_TRUE(enabled("Import game WAD"));
  EXPECT_NE(text_.find("Wii common key"), std::string::npos);
  EXPECT_NE(text_.find("Required"), std::string::npos);
  // DLC waits for the key too, and says so while its button is hovered.
  EXPECT_FALSE(enabled("Add DLC packs..."));
  hover("Add DLC packs...");
  ASSERT_TRUE(reads("Select the common key in Settings first."));

  // A WAD picked before the key waits: no job, its name and the key hint.
  click("Import game WAD");
  pick_file("My Game.wad");
  ASSERT_TRUE(reads("My Game.wad"));
  EXPECT_FALSE(m_->job_busy);
  EXPECT_EQ(host_.count("host.disc_prepare_progress"), 0u);
  ASSERT_TRUE(shown("(?)##Select the common key in Settings to finish importing this WAD."));

  // The host turns the first key file down: "File rejected", with the host's words written under it (they
  // name no path) and in its "(?)".
  host_.answer_once("host.media_key_set", 0);
  host_.out_text("host.media_key_set", 0, "This is not a Wii common key.");
  click("Select key file...");
  pick_file("wrong.bin");
  ASSERT_TRUE(reads("File rejected"));
  EXPECT_GT(pixels_near(theme_.warn), 20) << "\"Required\" and \"File rejected\" are drawn in the warning colour";
  const std::size_t written = text_.find("This is not a Wii common key.");
  ASSERT_NE(written, std::string::npos) << "written under it";
  EXPECT_GT(written, text_.find("File rejected"));
  hover("(?)##This is not a Wii common key.");
  ASSERT_TRUE(reads("This is not a Wii common key."));
  EXPECT_FALSE(m_->job_busy);

  // The accepted key starts the waiting import by itself, and the modal covers the page.
  host_.answer_once("host.media_key_set", 1);
  click("Select key file...");
  pick_file("common-key.bin");
  ASSERT_TRUE(until([&] { return m_->job_busy; }));
  ASSERT_TRUE(until([&] { return progress_shown_; }));
  ASSERT_TRUE(reads("Import game WAD\n"));
  EXPECT_NE(text_.find("Please wait \xE2\x80\x94 "), std::string::npos);
  // The message is cut to two lines, between characters, and ends in "…".
  const std::size_t cut = text_.find(long_message.substr(0, 40));
  ASSERT_NE(cut, std::string::npos) << text_;
  EXPECT_EQ(text_.find(long_message), std::string::npos);
  const std::size_t ellipsis = text_.find("\xE2\x80\xA6", cut);
  ASSERT_NE(ellipsis, std::string::npos);
  // (Its lines break at its spaces.)
  std::string shown_message = text_.substr(cut, ellipsis - cut);
  std::replace(shown_message.begin(), shown_message.end(), '\n', ' ');
  EXPECT_TRUE(long_message.starts_with(shown_message)) << shown_message;
  EXPECT_GT(shown_message.size(), 80u) << "two lines of the 480-wide modal hold more than this";
  EXPECT_NE(text_.find("Ready"), std::string::npos) << "the key block shows the accepted key";
  EXPECT_NE(text_.find("common-key.bin"), std::string::npos);

  const auto key_calls = host_.calls("host.media_key_set");
  ASSERT_EQ(key_calls.size(), 2u);
  EXPECT_EQ(key_calls[1].args.at(0), (folder_.path() / "common-key.bin").string());
  host_.release("host.disc_prepare_progress");
  ASSERT_TRUE(until([&] { return !m_->job_busy && !progress_shown_; }));
  EXPECT_EQ(pixels_near(theme_.warn), 0);
  EXPECT_GT(pixels_near(theme_.good), 20) << "\"Ready\" in the good colour";
  const auto job = host_.calls("host.disc_prepare_progress");
  ASSERT_EQ(job.size(), 1u);
  EXPECT_EQ(job[0].args.at(0), (folder_.path() / "My Game.wad").string());
  // Imported: nothing failed, and the imported game is the one the launcher starts.
  EXPECT_EQ(text_.find("Import failed"), std::string::npos);
  EXPECT_TRUE(m_->rom_loaded);
  EXPECT_STREQ(m_->rom_path, folder_.file("My Game.wad").c_str());
  EXPECT_TRUE(launcher_model_can_launch(m_.get())) << "Play is enabled once the game is imported";
}

TEST_F(WiiScreens, DlcFromAFolderThenFromTickedFilesThenACancel) {
  const fs::path dlc = folder_.path() / "dlc";
  fs::create_directory(dlc);
  for (const char* name : {"b.wad", "A.WAD", "notes.txt"}) touch(dlc / name);
  std::snprintf(host_.media_key_path, sizeof host_.media_key_path, "%s", folder_.file("common-key.bin").c_str());
  host_.config.media_key_present = 1;
  host_.config.dlc_installed_count = nullptr;
  host_.config.dlc_source_path = "";
  host_.answer("host.dlc_import", 1);
  start();
  // The paths in one form of their separators: Windows takes either.
  const auto plain = [](const std::string& path) {
    return sablon::platform::path_to_utf8(sablon::platform::path_from_utf8(path).generic_u8string());
  };
  const auto imported = [&] {
    std::vector<std::string> paths;
    for (const auto& call : host_.calls("host.dlc_import")) paths.push_back(plain(call.args.at(1)));
    return paths;
  };
  const auto open_dlc_folder = [&] {
    click("Add DLC packs...");
    ASSERT_TRUE(until([] { return g_picker.open; }));
    if (fs::path(g_picker.dir) != dlc) click("[Folder] dlc##row");
    ASSERT_TRUE(shown("A.WAD##row"));
    EXPECT_EQ(window_.items().find("notes.txt##row"), nullptr) << "the browser lists only the host's patterns";
  };

  // The whole folder: its WAD files in byte order, as a C-locale sort has them.
  host_.hold("host.dlc_import");
  open_dlc_folder();
  click("Use this folder");
  // The import runs under the progress modal.
  ASSERT_TRUE(until([&] { return progress_shown_; }));
  ASSERT_TRUE(reads("Importing DLC"));
  host_.release("host.dlc_import");
  ASSERT_TRUE(until([&] { return host_.count("host.dlc_import") == 2 && !m_->job_busy && !progress_shown_; }));
  std::istringstream sorted(
      sablon::testing::display_output(
          "cd " + sablon::testing::shell_word(sablon::testing::display_path(sablon::platform::path_to_utf8(dlc))) +
          " && ls | grep -i '\\.wad$' | LC_ALL=C sort -u")
          .value_or(""));
  std::vector<std::string> expected;
  for (std::string name; std::getline(sorted, name);) {
    expected.push_back(plain(sablon::platform::path_to_utf8(dlc / sablon::platform::path_from_utf8(name))));
  }
  ASSERT_EQ(expected.size(), 2u);
  EXPECT_EQ(imported(), expected);
  ASSERT_TRUE(reads("2 files"));
  EXPECT_EQ(text_.find("Some files could not be added"), std::string::npos);

  // b.wad and A.WAD ticked, A.WAD unticked and ticked again: each reaches the host once, in byte order.
  host_.answer_once("host.dlc_import", 1);
  host_.answer_once("host.dlc_import", 0);
  host_.out_text("host.dlc_import", 0, "Title key does not match");
  open_dlc_folder();
  click("b.wad##row");
  for (int i = 0; i < 3; ++i) {
    // A little apart each time: a pointer moved to where it already is never reports arriving.
    const ScreenItem row = item("A.WAD##row");
    window_.click_at(row.x0 + 8 + 4 * i, row.centre_y());
    const std::size_t ticked = i == 1 ? 1 : 2;
    ASSERT_TRUE(until([&] { return g_picker.selected.size() == ticked; }));
  }
  click("Add selected");
  ASSERT_TRUE(until([&] { return host_.count("host.dlc_import") == 4 && !m_->job_busy; }));
  const std::vector<std::string> all = imported();
  EXPECT_EQ(std::vector<std::string>(all.begin() + 2, all.end()), expected);

  // The failure line, and the per-file lines while it is hovered.
  ASSERT_TRUE(reads("Some files could not be added"));
  EXPECT_EQ(text_.find("b.wad: Title key does not match"), std::string::npos);
  // The button is looked up once a frame lays it out: one that shows the line need not.
  ASSERT_TRUE(shown("Add DLC packs..."));
  const ScreenItem add = item("Add DLC packs...");
  hover_at(add.x0 + 40, add.y1 + ImGui::GetStyle().ItemSpacing.y + theme_.font_size / 2);
  ASSERT_TRUE(reads("b.wad: Title key does not match"));
  EXPECT_NE(text_.find("A.WAD: Installed"), std::string::npos);

  // Cancel changes nothing: no call, the same sentence and per-file report.
  const std::string status = m_->dlc_status, report = m_->dlc_report != nullptr ? m_->dlc_report : "(none)";
  open_dlc_folder();
  click("Cancel");
  ASSERT_TRUE(until([] { return !g_picker.open; }));
  ASSERT_TRUE(reads("Some files could not be added"));
  EXPECT_EQ(host_.count("host.dlc_import"), 4u);
  EXPECT_EQ(m_->dlc_status, status);
  ASSERT_NE(m_->dlc_report, nullptr);
  EXPECT_EQ(m_->dlc_report, report);
  EXPECT_TRUE(m_->dlc_failed);
}

// Pixels of the left half, where the game panel is, of exactly this colour.
int left_pixels_of(const sablon::testing::WindowCapture<sablon::testing::Rgb>& shot, int r, int g, int b) {
  int n = 0;
  for (std::uint32_t y = 0; y < shot.height; ++y) {
    for (std::uint32_t x = 0; x < shot.width / 2; ++x) {
      const auto& p = shot.pixels[y * shot.width + x];
      if (p.r == r && p.g == g && p.b == b) ++n;
    }
  }
  return n;
}

TEST_F(WiiScreens, TheHostedMenuWithoutBoxArtDrawsItsPictureAndSystemFiles) {
  host_.config.media_key_required = 0;
  host_.config.system_title_session = 1;
  host_.config.media_standalone = 1;
  host_.config.media_label = "Wii system files";
  host_.config.media_status_text = "";
  host_.config.media_help_text = "Import the console's own NAND backup.";
  start();
  ASSERT_TRUE(shown("Import extracted folder..."));
  ASSERT_TRUE(reads("Wii system files"));
  EXPECT_NE(text_.find("System files have not been imported."), std::string::npos);
  EXPECT_NE(text_.find("Import the console's own NAND backup."), std::string::npos);
  EXPECT_TRUE(enabled("Import NAND backup..."));
  EXPECT_TRUE(enabled("Import extracted folder..."));
  // The optional console keys sit in a closed tree below the imports.
  ASSERT_TRUE(shown("Wii common key"));
  EXPECT_EQ(window_.items().find("Select keys backup..."), nullptr);

  // The drawn menu: its frame, the twelve tiles and their outlines, and the inner rectangles whose colour
  // steps with the column and the row.
  const auto shot = window_.capture();
  EXPECT_GT(left_pixels_of(shot, 207, 221, 228), 2000) << "the menu's frame";
  EXPECT_GT(left_pixels_of(shot, 239, 246, 249), 2000) << "the tiles";
  EXPECT_GT(left_pixels_of(shot, 54, 183, 221), 100) << "the outlines, the ring and the dot";
  for (const auto& [column, row] : {std::pair{1, 0}, std::pair{3, 0}, std::pair{0, 2}, std::pair{3, 2}}) {
    EXPECT_GT(left_pixels_of(shot, 126 + 20 * column, 180 + 15 * row, 208 + 8 * column), 50)
        << "the inner rectangle of column " << column << ", row " << row;
  }

  // The extracted folder goes to the host's import as chosen; the host's reason for refusing it, which
  // names no path, is written whole under "Import failed" as what to do, and its "(?)" holds it too.
  host_.answer("host.disc_prepare_progress", 0);
  host_.out_text("host.disc_prepare_progress", 1, "The folder holds no system title.");
  fs::create_directory(folder_.path() / "nand");
  click("Import extracted folder...");
  ASSERT_TRUE(until([] { return g_picker.open; }));
  EXPECT_STREQ(g_picker.title, "Select extracted system folder");
  click("[Folder] nand##row");
  click("Use this folder");
  ASSERT_TRUE(until([&] { return host_.count("host.disc_prepare_progress") == 1 && !m_->job_busy; }));
  EXPECT_EQ(host_.calls("host.disc_prepare_progress")[0].args.at(0), (folder_.path() / "nand").string());
  ASSERT_TRUE(reads("Import failed"));
  EXPECT_TRUE(reads("The folder holds no system title."));
  hover("(?)##The folder holds no system title.");
  ASSERT_TRUE(reads("The folder holds no system title."));
}

TEST_F(WiiScreens, TheSystemOptionsSwitchShowsTheOriginalSystemData) {
  host_.config.media_standalone = 1;
  host_.config.set_advanced = nullptr;
  host_.advanced_flag = 0;
  start();
  // An imported game whose file details only the switch brings out.
  m_->rom_loaded = true;
  std::snprintf(m_->rom_path, sizeof m_->rom_path, "%s", folder_.file("imported/title.wad").c_str());
  ASSERT_TRUE(shown("Show original system options"));
  EXPECT_EQ(window_.items().find("Import system backup..."), nullptr);
  EXPECT_EQ(window_.items().find("System file details"), nullptr);
  click("Show original system options");
  ASSERT_TRUE(shown("Import system backup..."));
  EXPECT_EQ(host_.advanced_flag, 1);
  EXPECT_NE(text_.find("Original system data"), std::string::npos);
  EXPECT_TRUE(enabled("Import extracted folder..."));
  // The details start closed and open on the game's full path.
  ASSERT_TRUE(shown("System file details"));
  EXPECT_EQ(text_.find(m_->rom_path), std::string::npos);
  click("System file details");
  ASSERT_TRUE(reads(m_->rom_path));

  // The backup picker asks for the console's nand.bin.
  click("Import system backup...");
  ASSERT_TRUE(until([] { return g_picker.open; }));
  EXPECT_STREQ(g_picker.title, "Select original system NAND backup");
  click("Cancel");
  ASSERT_TRUE(until([] { return !g_picker.open; }));

  // Over a running game every import and the switch are held back.
  m_->in_game = true;
  ASSERT_TRUE(until([&] {
    const ScreenItem* backup = window_.items().find("Import system backup...");
    return backup != nullptr && (backup->item_flags & ImGuiItemFlags_Disabled) != 0;
  }));
  EXPECT_FALSE(enabled("Import game WAD"));
  EXPECT_FALSE(enabled("Show original system options"));
  EXPECT_FALSE(enabled("Select key file..."));
  m_->in_game = false;
  ASSERT_TRUE(until([&] { return enabled("Show original system options"); }));
  click("Show original system options");
  ASSERT_TRUE(until([&] { return window_.items().find("Import system backup...") == nullptr; }));
  EXPECT_EQ(host_.advanced_flag, 0);
}

// The host's own optimisation: drawn only with its words, held back without a game, asked first and run
// as the host's job.
TEST_F(WiiScreens, TheHostsOptimizationAsksFirstAndRunsItsJob) {
  start();
  ASSERT_TRUE(shown("Select key file..."));
  EXPECT_EQ(window_.items().find("Optimize for this computer"), nullptr) << "a job without its words";
  EXPECT_EQ(window_.items().find("Optimize FMV Playback"), nullptr);
  m_->pgo_words = {"Optimize for this computer", "Builds the game again for this computer.",
                   "This builds a training copy first.", "Expect several minutes."};
  ASSERT_TRUE(shown("Optimize..."));
  // A section of its own under the key's: its heading with its button at the right, then its note.
  ASSERT_TRUE(reads("Builds the game again for this computer."));
  const std::size_t key = text_.find("Select key file..."), heading = text_.find("Optimize for this computer"),
                    note = text_.find("Builds the game again for this computer."), button = text_.find("Optimize...");
  EXPECT_LT(key, heading);
  EXPECT_LT(heading, button);
  EXPECT_LT(button, note);
  EXPECT_FALSE(enabled("Optimize...")) << "no game yet";
  m_->rom_loaded = true;
  std::snprintf(m_->rom_path, sizeof m_->rom_path, "%s", folder_.file("My Game.wad").c_str());
  ASSERT_TRUE(until([&] { return enabled("Optimize..."); }));
  click("Optimize...");
  ASSERT_TRUE(until([&] { return m_->pgo_confirm_open; }));
  // Accepted as the question's button accepts it; the job runs under the host's title.
  host_.hold("host.pgo_optimize");
  launcher_model_pgo_confirm_accept(m_.get());
  host_.wait_for_calls("host.pgo_optimize", 1);
  EXPECT_STREQ(m_->job_title, "Optimize for this computer");
  host_.release("host.pgo_optimize");
  ASSERT_TRUE(until([&] { return !m_->job_busy; }));
  EXPECT_EQ(host_.count("host.pgo_optimize"), 1u);
}

// The optimisation's outcome is said under its button, where it was started: a failure with the host's
// reason, never as the import's failure beside the game, and a success once, in place of that failure.
TEST_F(WiiScreens, TheOptimizationsOutcomeIsSaidWhereItWasStarted) {
  start();
  m_->pgo_words = {"Optimize for this computer", "Builds the game again for this computer.",
                   "This builds a training copy first.", "Expect several minutes."};
  m_->rom_loaded = true;
  std::snprintf(m_->rom_path, sizeof m_->rom_path, "%s", folder_.file("My Game.wad").c_str());
  std::snprintf(m_->media_source, sizeof m_->media_source, "%s", folder_.file("My Game.wad").c_str());
  ASSERT_TRUE(until([&] { return enabled("Optimize..."); }));
  const char* reason = "The training copy of the game could not be built. The file optimize.log says why.";
  const auto optimize = [&] {
    click("Optimize...");
    ASSERT_TRUE(until([&] { return m_->pgo_confirm_open; }));
    launcher_model_pgo_confirm_accept(m_.get());
    ASSERT_TRUE(until([&] { return !m_->job_busy; }));
  };

  host_.answer_once("host.pgo_optimize", 0);
  host_.out_text("host.pgo_optimize", 1, reason);
  optimize();
  ASSERT_TRUE(reads(reason));
  const std::size_t heading = text_.find("Optimize for this computer"), failed = text_.find("Not optimized");
  EXPECT_NE(failed, std::string::npos);
  EXPECT_LT(heading, failed) << "said in the optimisation's own section";
  EXPECT_EQ(text_.find("Import failed"), std::string::npos) << "the game panel took it for the import's failure";
  EXPECT_EQ(text_.find(reason), text_.rfind(reason)) << "said once";

  host_.answer_once("host.pgo_optimize", 1);
  host_.out_text("host.pgo_optimize", 0, folder_.file("sablon-native"));
  optimize();
  ASSERT_TRUE(reads("Optimized"));
  EXPECT_EQ(text_.find("Not optimized"), std::string::npos);
  EXPECT_EQ(text_.find(reason), std::string::npos);
  EXPECT_GT(text_.find("Optimized"), text_.find("Optimize for this computer"));
  EXPECT_EQ(text_.find("Optimized"), text_.rfind("Optimized")) << "said once";
}

TEST_F(WiiScreens, TheKeyboardReachesTheHelpMarkersAndTheImport) {
  start();
  launcher_model_start_prepare_disc(m_.get(), folder_.file("My Game.wad").c_str());
  ASSERT_TRUE(shown("Import game WAD"));
  const auto tab_to = [&](std::string_view label) {
    return navigate_to(label, [&](bool enter) { window_.key(enter ? "space" : "Tab"); });
  };

  // A help marker that has the focus shows its help as a hovered one does.
  ASSERT_TRUE(tab_to("(?)##Select the common key in Settings to finish importing this WAD."));
  ASSERT_TRUE(reads("Select the common key in Settings to finish importing this WAD."));

  ASSERT_TRUE(tab_to("Import game WAD"));
  window_.key("space");
  ASSERT_TRUE(until([] { return g_picker.open; }));
  EXPECT_STREQ(g_picker.title, "Select original game WAD");
}

TEST_F(WiiScreens, AGamepadReachesTheImportAndOpensItsPicker) {
  Pad pad(*this);
  start();
  ASSERT_TRUE(pad.ready());
  ASSERT_TRUE(pad.activate("Import game WAD"));
  ASSERT_TRUE(until([] { return g_picker.open; }));
  EXPECT_STREQ(g_picker.title, "Select original game WAD");
}

// Pixels of a capture within a small distance of a colour.
int pixels_like(const sablon::testing::WindowCapture<sablon::testing::Rgb>& shot, const ImVec4& c) {
  int n = 0;
  for (const auto& p : shot.pixels) {
    if (std::abs(p.r - c.x * 255) < 24 && std::abs(p.g - c.y * 255) < 24 && std::abs(p.b - c.z * 255) < 24) ++n;
  }
  return n;
}

// Pixels like a colour in one of two captures of one size and not in the other.
int changed_like(const sablon::testing::WindowCapture<sablon::testing::Rgb>& a,
                 const sablon::testing::WindowCapture<sablon::testing::Rgb>& b, const ImVec4& c) {
  const auto like = [&](const sablon::testing::Rgb& p) {
    return std::abs(p.r - c.x * 255) < 24 && std::abs(p.g - c.y * 255) < 24 && std::abs(p.b - c.z * 255) < 24;
  };
  int n = 0;
  for (std::size_t i = 0; i < std::min(a.pixels.size(), b.pixels.size()); ++i)
    n += like(a.pixels[i]) != like(b.pixels[i]);
  return n;
}

TEST_F(WiiScreens, AWarningJobMessageAndABarThatCyclesWithoutProgress) {
  host_.config.disc_prepare_busy_text = "DO NOT remove the drive while the game files are copied";
  host_.config.media_key_present = 1;
  std::snprintf(host_.media_key_path, sizeof host_.media_key_path, "%s", folder_.file("common-key.bin").c_str());
  host_.hold("host.disc_prepare_progress");
  start();
  ASSERT_TRUE(shown("Import game WAD"));
  const int warn_before = pixels_like(window_.capture(), ImVec4(theme_.warn.r, theme_.warn.g, theme_.warn.b, 1));
  launcher_model_start_prepare_disc(m_.get(), folder_.file("My Game.wad").c_str());
  ASSERT_TRUE(until([&] { return progress_shown_; }));
  ASSERT_TRUE(reads("DO NOT remove the drive"));
  // A steady frame, then the same ten frames between two captures: the worker reports no progress, so
  // the bar shows its waiting band, a fifth of the bar and no fill of it, which has moved on by about a
  // quarter of the bar's width.
  window_.frames_until([&] { draw(); }, [] { return false; }, 4);
  const auto first = window_.capture();
  window_.frames_until([&] { draw(); }, [] { return false; }, 10);
  const auto second = window_.capture();
  EXPECT_GT(pixels_like(first, ImVec4(theme_.warn.r, theme_.warn.g, theme_.warn.b, 1)), warn_before + 50)
      << "the message is drawn in the warning colour";
  const ImVec4 fill = ImGui::GetStyle().Colors[ImGuiCol_PlotHistogram];
  constexpr int kBar = 14 * 480;  // the bar's pixels, about
  for (const auto* shot : {&first, &second}) EXPECT_LE(pixels_like(*shot, fill), kBar / 4) << "a band, not a fill";
  const int moved = changed_like(first, second, fill);
  EXPECT_GT(moved, kBar / 5 / 2) << "the band moved over " << moved << " pixels";
  // A close of the window waits for the job, and the window says it was taken.
  EXPECT_EQ(text_.find("The window closes when this finishes."), std::string::npos);
  set_window_close_waiting(true);
  EXPECT_TRUE(reads("The window closes when this finishes."));
  set_window_close_waiting(false);
  host_.release("host.disc_prepare_progress");
  ASSERT_TRUE(until([&] { return !m_->job_busy && !progress_shown_; }));
}

// The game panel sizes itself to its content, as the home page draws it in a narrow window: a message
// that grows it (an import's refusal, as the job's end writes it) is drawn whole on the very frame it
// comes, as many of its pixels in the warning colour as once the panel has settled, none of them cut off.
TEST_F(WiiScreens, AMessageThatGrowsTheGamePanelIsWholeOnItsFirstFrame) {
  g_game_fill_h = false;
  start();
  ASSERT_TRUE(shown("Import game WAD"));
  settle();
  const ImVec4 warn(theme_.warn.r, theme_.warn.g, theme_.warn.b, 1);
  const int before = pixels_like(window_.capture(), warn);
  std::snprintf(m_->error_text, sizeof m_->error_text, "%s",
                "The WAD does not open with this common key. Choose the key that belongs to it.");
  window_.frame([&] { draw(); });
  const int first = pixels_like(window_.capture(), warn);
  settle();
  const int settled = pixels_like(window_.capture(), warn);
  EXPECT_GT(settled, before + 50) << "the message is drawn in the warning colour";
  EXPECT_EQ(first, settled) << "the panel cut the message on the frame it came";
}

// The system panel of consoles that need a BIOS rather than a key, in a window of its own.
struct BiosRow {
  const char* console;
  bool named;
  const char* value;
  const char* button;
  const char* picker_title;
};

class BiosSection : public ::testing::TestWithParam<BiosRow> {
 protected:
  void SetUp() override {
    builtin_picker_reset();
    // Away from where the last window's button was: a pointer moved to where it already is never
    // reports arriving.
    ASSERT_EQ(sablon::testing::display_command("xdotool mousemove 1279 1023"), 0);
  }
  void TearDown() override { builtin_picker_reset(); }
  void draw() {
    ImGui::LogToBuffer(0);
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(640, 480));
    ImGui::Begin("##settings", nullptr, ImGuiWindowFlags_NoDecoration);
    if (g_picker.open) {
      draw_builtin_rom_picker_contents(m_.get(), theme_, false);
    } else {
      panel_system_draw(m_.get(), &theme_);
    }
    ImGui::End();
    text_ = sablon::testing::plain_line_ends(GImGui->LogBuffer.c_str());
    ImGui::LogFinish();
  }
  bool until(const std::function<bool()>& done) {
    return window_.frames_until([&] { draw(); }, done);
  }
  ModelHolder m_;
  ScreenWindow window_{640, 480};
  LauncherTheme theme_ = plain_theme();
  std::string text_;
};

TEST_P(BiosSection, TheRowItsButtonAndItsPicker) {
  const BiosRow& row = GetParam();
  LauncherTestHost host(row.console);
  if (!row.named) host.config.named_bios_file = nullptr;
  m_.init(&host.settings, &host.config);
  ASSERT_TRUE(until([&] { return window_.items().find(row.button) != nullptr; }));
  ASSERT_TRUE(until([&] { return text_.find(row.value) != std::string::npos; })) << text_;
  EXPECT_EQ(window_.items().find("Clear"), nullptr) << "nothing chosen, nothing to clear";
  if (std::strcmp(row.console, "psx") == 0 && !row.named) {
    const ScreenItem* use = window_.items().find("Use OpenBIOS");
    ASSERT_NE(use, nullptr);
    EXPECT_NE(use->item_flags & ImGuiItemFlags_Disabled, 0);
  }
  window_.click(row.button);
  ASSERT_TRUE(until([] { return g_picker.open; }));
  EXPECT_STREQ(g_picker.title, row.picker_title);
}

INSTANTIATE_TEST_SUITE_P(Consoles, BiosSection,
                         ::testing::Values(BiosRow{"psx", true, "Not selected", "Select BIOS...",
                                                   "Select scph1001.bin"},
                                           BiosRow{"psx", false, "OpenBIOS", "Browse", "Select BIOS file"},
                                           BiosRow{"gba", false, "Retail GBA BIOS required", "Browse",
                                                   "Select Game Boy Advance BIOS (gba_bios.bin)"}),
                         [](const ::testing::TestParamInfo<BiosRow>& param) {
                           return std::string(param.param.console) + (param.param.named ? "_named" : "_generic");
                         });

}  // namespace

// The game panel's variant choice, the system-media variant's texts for the Wii road, and the browse
// captions and picker titles of the single-image variant.
#include "launcher/screens/game/game_panel_text.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "../model/model_fixture.hpp"
#include "launcher_host/launcher_host.hpp"
#include "temporary_folder.hpp"

namespace {

namespace panel = launcher_game_panel;
using sablon::testing::LauncherTestHost;
using sablon::testing::ModelHolder;

// The launcher's own translation: every text as it stands.
const char* same(const char* text) { return text; }

// A translation of the panel's and the key row's words, and of a host sentence, standing for a language.
const char* french(const char* text) {
  static const std::map<std::string, std::string, std::less<>> words = {
      {"Play still runs %s.", "Play lance toujours %s."},
      {"Choose the %s in Settings: Play needs it to run the game.",
       "Choisissez la %s dans Réglages : Play en a besoin."},
      {"First choose the %s in Settings, then import the %s here.",
       "Choisissez d'abord la %s dans Réglages, puis importez le %s ici."},
      {"Select the common key in Settings to finish importing this WAD.",
       "Choisissez la clé commune dans Réglages pour finir d'importer ce WAD."},
      {"Import the %s first.", "Importez d'abord le %s."},
      {"Wii common key", "clé commune Wii"},
      {"game WAD", "WAD du jeu"},
      {"Copy the WAD again.", "Copiez le WAD à nouveau."},
      {"The common key k.bin holds 5 bytes.", "La clé commune k.bin tient 5 octets."},
  };
  const auto found = words.find(std::string_view(text));
  return found == words.end() ? text : found->second.c_str();
}

// The Wii game's texts, each distinct, so that one read in another's place shows.
void wii_texts(LauncherTestHost& host) {
  host.config.media_label = "Game files";  // labels the imported game files: picks the variant
  host.config.media_name = "Game WAD";     // the heading of the game-file line
  host.config.media_import_button = "Import game WAD";
  host.config.media_help_text = "Choose your WAD.";
  host.config.media_key_present = 0;
}

// Each test starts from the Wii game's panel: its host's texts and a model built over them.
class GamePanelText : public ::testing::Test {
 protected:
  GamePanelText() {
    wii_texts(host);
    host.config.media_key_title = "Wii common key";
  }
  void SetUp() override { m.init(&host.settings, &host.config); }

  LauncherTestHost host{"wii"};
  ModelHolder m;
};

TEST_F(GamePanelText, TheVariantFollowsTheHostsGameFilesLabelNotItsMediaName) {
  EXPECT_EQ(panel::variant(*m.get()), panel::Variant::SystemMedia);
  EXPECT_STREQ(panel::game_file_heading(*m.get()), "Game WAD");

  // A host that names its media but labels no game files has nothing to import.
  LauncherTestHost psx("psx");
  psx.config.media_label = nullptr;
  psx.config.media_name = "Disc";
  psx.config.rom_sources = nullptr;
  m.init(&psx.settings, &psx.config);
  EXPECT_EQ(panel::variant(*m.get()), panel::Variant::SingleImage);

  LauncherTestHost ps2("ps2");
  ps2.config.media_label = nullptr;
  ps2.config.rom_sources = nullptr;
  m.init(&ps2.settings, &ps2.config);
  EXPECT_EQ(panel::variant(*m.get()), panel::Variant::Ps2Facts);
}

TEST_F(GamePanelText, TheWiiGameFileLineThroughTheKeyWait) {
  m->media_source[0] = '\0';
  panel::FileLine line = panel::game_file_line(*m.get());
  EXPECT_EQ(line.text, "Not selected");
  EXPECT_EQ(line.tone, panel::Tone::Muted);
  EXPECT_STREQ(panel::import_button(*m.get()), "Import game WAD");
  EXPECT_STREQ(panel::game_file_help(*m.get()), "Choose your WAD.");
  EXPECT_TRUE(panel::import_enabled(*m.get()));

  // A WAD chosen before the key: no job, and the line shows the file with its path as tooltip.
  launcher_model_start_prepare_disc(m.get(), "/games/My Game\\v2.wad");
  EXPECT_FALSE(m->job_busy);
  ASSERT_TRUE(panel::waiting_for_key(*m.get()));
  line = panel::game_file_line(*m.get());
#ifdef _WIN32
  EXPECT_EQ(line.text, "v2.wad");  // either slash separates there
#else
  EXPECT_EQ(line.text, "My Game\\v2.wad");
#endif
  EXPECT_EQ(line.tooltip, "/games/My Game\\v2.wad");
  EXPECT_EQ(host.count("host.disc_prepare"), 0u);

  // A file remembered from an earlier run shows when nothing waits.
  m->pending_disc_path[0] = '\0';
  std::strcpy(m->media_source, "/old/game.wad");
  EXPECT_EQ(panel::game_file_line(*m.get()).text, "game.wad");
  EXPECT_EQ(panel::game_file_problem(*m.get()), nullptr);
  // It has gone since: the line says why, as Play stays off.
  launcher_model_set_rom(m.get(), "/old/game.wad");
  ASSERT_NE(panel::game_file_problem(*m.get()), nullptr);
  EXPECT_STREQ(panel::game_file_problem(*m.get()), m->rom_message);
  EXPECT_EQ(m->rom_verdict, kRomUnreadable);
  EXPECT_FALSE(launcher_model_can_launch(m.get()));

  m->in_game = true;
  EXPECT_FALSE(panel::import_enabled(*m.get()));
  m->in_game = false;
  // Either of the host's two import jobs does, as the Wii host offers only the one with progress.
  m->disc_prepare = nullptr;
  EXPECT_TRUE(panel::import_enabled(*m.get()));
  m->disc_prepare_progress = nullptr;
  EXPECT_FALSE(panel::import_enabled(*m.get()));
}

// "Import failed" names the refused file only while the error shown is that import's own failure: a later
// job's or command's error stands under the bare heading, in the heading's translated word.
TEST_F(GamePanelText, TheImportFailureNamesOnlyItsOwnFile) {
  constexpr const char* kRefusal = "The WAD does not open with this common key.";
  const struct {
    const char* failed_path;
    const char* error;
    std::string heading;
  } cases[] = {
      {"", "", ""},
      {"/games/bad.wad", "", ""},
      {"/games/bad.wad", kRefusal, "Import failed: bad.wad"},
      {"/games/bad.wad", "The training run stopped.", "Import failed"},
      {"/games/bad.wad", "Select a ROM before rebuilding.", "Import failed"},
      {"", kRefusal, "Import failed"},
  };
  for (const auto& c : cases) {
    std::snprintf(m->failed_disc_path, sizeof m->failed_disc_path, "%s", c.failed_path);
    std::snprintf(m->failed_disc_error, sizeof m->failed_disc_error, "%s", c.failed_path[0] ? kRefusal : "");
    std::snprintf(m->error_text, sizeof m->error_text, "%s", c.error);
    EXPECT_EQ(panel::import_failure(*m.get(), "Import failed"), c.heading) << c.failed_path << " / " << c.error;
  }
  std::snprintf(m->failed_disc_path, sizeof m->failed_disc_path, "/games/bad.wad");
  std::snprintf(m->failed_disc_error, sizeof m->failed_disc_error, "%s", kRefusal);
  std::snprintf(m->error_text, sizeof m->error_text, "%s", kRefusal);
  EXPECT_EQ(panel::import_failure(*m.get(), "Échec de l'import"), "Échec de l'import: bad.wad");
}

// Under the failure's heading the panel writes what to do: a sentence that names no path stands whole;
// of one that names the file by its path, the action after its first sentence, or, without one, the
// sentence with the file's name for its path.
TEST_F(GamePanelText, AFailureSaysWhatToDo) {
  const struct {
    const char* error;
    std::string action;
  } cases[] = {
      {"", ""},
      {"The WAD does not open with this common key. Choose the key that belongs to it.",
       "The WAD does not open with this common key. Choose the key that belongs to it."},
      {"The game WAD /games/cut.wad is truncated: its contents end past the end of its 5000 bytes. The copy is "
       "incomplete: copy or download the WAD again.",
       "The copy is incomplete: copy or download the WAD again."},
      {"The game WAD /games/cut.wad is damaged: copy it again from where it came.",
       "The game WAD cut.wad is damaged: copy it again from where it came."},
  };
  std::snprintf(m->failed_disc_path, sizeof m->failed_disc_path, "%s", "/games/cut.wad");
  for (const auto& c : cases) {
    std::snprintf(m->error_text, sizeof m->error_text, "%s", c.error);
    EXPECT_EQ(panel::failure_action(*m.get(), same), c.action) << c.error;
  }
}

// An install the failure left in place is named as Play's only while Play is lit, by the button's own
// rule, and runs that install.
TEST_F(GamePanelText, AFailureSaysPlayStillRunsTheInstallOnlyWhenPlayIsLitForIt) {
  // A Wii host whose game needs nothing but its key and its file.
  TrelkLauncherCConfig host = sablon::testing::bare_wii_host();
  host.media_label = "Game files";
  char key_path[64] = "wii-common-key.bin";
  host.media_key_path = key_path;
  host.media_key_path_size = sizeof key_path;
  host.media_key_required = 1;
  host.media_key_present = 1;
  ModelHolder m;
  m.init(nullptr, &host, nullptr);
  sablon::testing::TemporaryFolder folder("still-runs");
  const std::string installed = folder.file("demo.wad"), other = folder.file("other.wad");
  std::ofstream(installed, std::ios::binary) << "installed";
  std::ofstream(other, std::ios::binary) << "other";
  constexpr const char* kDamaged = "The game WAD /games/cut.wad is damaged: copy it again from where it came.";
  const struct {
    const char* why;
    const char* error;
    bool key;
    bool busy;
    const std::string* runs;
    std::string keeps;
  } cases[] = {
      {"lit for the install", kDamaged, true, false, &installed, "Play still runs demo.wad."},
      {"no failure", "", true, false, &installed, ""},
      {"no key", kDamaged, false, false, &installed, ""},
      {"a job runs", kDamaged, true, true, &installed, ""},
      {"Play runs another file", kDamaged, true, false, &other, ""},
  };
  for (const auto& c : cases) {
    std::snprintf(m->media_source, sizeof m->media_source, "%s", installed.c_str());
    m->media_key_present = c.key;
    launcher_model_set_rom(m.get(), c.runs->c_str());
    m->job_busy = c.busy;
    std::snprintf(m->error_text, sizeof m->error_text, "%s", c.error);
    EXPECT_EQ(panel::failure_keeps_game(*m.get(), same), c.keeps) << c.why;
    EXPECT_EQ(!c.keeps.empty() || c.error[0] == '\0' || *c.runs != installed, launcher_model_play_enabled(m.get()))
        << c.why;
  }
  launcher_model_set_rom(m.get(), installed.c_str());
  m->media_key_present = true;
  std::snprintf(m->error_text, sizeof m->error_text, "%s", kDamaged);
  EXPECT_EQ(panel::failure_keeps_game(*m.get(), french), "Play lance toujours demo.wad.");
  m->job_busy = false;
}

// Why Play cannot run is written on the page where the panel has no sentence of its own: the key, while it
// is missing. A file waiting for the key gets the words of its own help, not a second wording.
TEST_F(GamePanelText, TheFirstStepsSayEachThingOnce) {
  const struct {
    bool key;
    const char* pending;
    const char* installed;
    std::string steps;
  } cases[] = {
      {false, "", "", "First choose the Wii common key in Settings, then import the game WAD here."},
      {false, "/games/demo.wad", "", panel::waiting_help()},
      {true, "", "", ""},
      {true, "", "/user/demo.wad", ""},
      // The key cleared after an install: Play is greyed out, and the page says why.
      {false, "", "/user/demo.wad", "Choose the Wii common key in Settings: Play needs it to run the game."},
  };
  for (const auto& c : cases) {
    m->media_key_present = c.key;
    std::snprintf(m->pending_disc_path, sizeof m->pending_disc_path, "%s", c.pending);
    std::snprintf(m->media_source, sizeof m->media_source, "%s", c.installed);
    EXPECT_EQ(panel::first_steps(*m.get(), same), c.steps) << c.key << c.pending << c.installed;
  }
  EXPECT_STREQ(panel::waiting_help(), "Select the common key in Settings to finish importing this WAD.");
}

// Each text the panel and the key row build for a person is built from translated forms and words; a
// name or a path filled in is taken as text, never as a form.
TEST_F(GamePanelText, TheTextsItWritesComeTranslated) {
  m->media_key_present = false;
  m->media_source[0] = '\0';
  EXPECT_EQ(panel::first_steps(*m.get(), french),
            "Choisissez d'abord la clé commune Wii dans Réglages, puis importez le WAD du jeu ici.");
  std::snprintf(m->media_source, sizeof m->media_source, "%s", "/user/demo.wad");
  EXPECT_EQ(panel::first_steps(*m.get(), french), "Choisissez la clé commune Wii dans Réglages : Play en a besoin.");
  std::snprintf(m->pending_disc_path, sizeof m->pending_disc_path, "%s", "/games/demo.wad");
  EXPECT_EQ(panel::first_steps(*m.get(), french),
            "Choisissez la clé commune dans Réglages pour finir d'importer ce WAD.");
  m->pending_disc_path[0] = '\0';

  std::snprintf(m->failed_disc_path, sizeof m->failed_disc_path, "%s", "/games/cut.wad");
  std::snprintf(m->error_text, sizeof m->error_text, "%s",
                "The game WAD /games/cut.wad is truncated. Copy the WAD again.");
  EXPECT_EQ(panel::failure_action(*m.get(), french), "Copiez le WAD à nouveau.");

  m->rom_loaded = false;
  EXPECT_EQ(launcher_system_media::optimize_blocked(*m.get(), french), "Importez d'abord le WAD du jeu.");
  std::snprintf(m->media_key_error, sizeof m->media_key_error, "%s", "The common key /keys/k.bin holds 5 bytes.");
  std::snprintf(m->media_key_error_path, sizeof m->media_key_error_path, "%s", "/keys/k.bin");
  EXPECT_EQ(launcher_system_media::key_refusal_action(*m.get(), french), "La clé commune k.bin tient 5 octets.");

  EXPECT_EQ(launcher_system_media::fill(french("Play still runs %s."), {"100%s %d.wad"}),
            "Play lance toujours 100%s %d.wad.");
}

TEST_F(GamePanelText, OriginalSystemDataNeedsAStandalonePackageAndTheSwitch) {
  const struct {
    bool standalone;
    int flag;
    bool shown;
  } cases[] = {{true, 1, true}, {true, 0, false}, {false, 1, false}};
  for (const auto& c : cases) {
    m->media_standalone = c.standalone;
    host.advanced_flag = c.flag;
    EXPECT_EQ(panel::system_data_shown(*m.get()), c.shown) << c.standalone << c.flag;
  }
  m->advanced_flag = nullptr;
  m->media_standalone = true;
  EXPECT_FALSE(panel::system_data_shown(*m.get()));
  m->media_status_text = "";
  EXPECT_STREQ(panel::system_files_status(*m.get()), "System files have not been imported.");
}

TEST_F(GamePanelText, BrowseCaptionsAndPickerTitles) {
  const struct {
    const char* noun;
    int disc;
    bool sbi;
    const char* caption;
    const char* title;
  } cases[] = {
      {"Disc", 2, false, "Browse For Disc 2", "Select Disc 2"},
      {"Disc", 2, true, "Browse For Disc 2 / SBI", "Select Disc 2"},
      {"Disc", 0, true, "Browse For Disc / SBI", "Select Disc / SBI"},
      {"", 0, false, "Browse For ROM", ""},
      {nullptr, -1, false, "Browse For ROM", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(panel::browse_caption("Browse For", c.noun, c.disc, c.sbi), c.caption);
    EXPECT_EQ(panel::browse_title(c.noun, c.disc, c.sbi), c.title);
  }
  // Long nouns are held to the caption's and title's room, never cutting a character.
  std::string noun;
  for (int i = 0; i < 40; ++i) noun += "\xC3\xA9";
  const std::string caption = panel::browse_caption("Browse For", noun.c_str(), 3, true);
  EXPECT_LE(caption.size(), 47u);
  EXPECT_EQ(caption.size() % 2, 1u);  // "Browse For " is 11 bytes, each character 2
  EXPECT_LE(panel::browse_title(noun.c_str(), 3, false).size(), 63u);
}

// The artwork gets what the page leaves after everything below it, and none when that is too little.
TEST_F(GamePanelText, ArtworkRoomOfTheSingleImageLayout) {
  panel::SingleImageRoom plain;
  // A dashboard 400 high with 8 of window padding: 400 - 16 - 198 = 186.
  EXPECT_FLOAT_EQ(panel::single_image_artwork(400, 8, panel::single_image_reserved(plain)), 186);
  EXPECT_FLOAT_EQ(panel::single_image_artwork(1200, 8, panel::single_image_reserved(plain)), 368);
  EXPECT_FLOAT_EQ(panel::single_image_artwork(309, 8, panel::single_image_reserved(plain)), 0) << "95 is too little";
  EXPECT_FLOAT_EQ(panel::single_image_artwork(310, 8, panel::single_image_reserved(plain)), 96);

  const struct {
    bool gallery;
    int discs;
    bool tabbed;
    float reserved;
  } bases[] = {{false, 1, false, 198},
               {false, 2, false, 260},
               {true, 1, true, 372},
               {true, 3, false, 434},
               {true, 3, true, 464}};
  for (const auto& b : bases) {
    panel::SingleImageRoom room;
    room.gallery = b.gallery;
    room.discs = b.discs;
    room.tabbed = b.tabbed;
    EXPECT_FLOAT_EQ(panel::single_image_reserved(room), b.reserved) << b.gallery << " " << b.discs << " " << b.tabbed;
  }

  panel::SingleImageRoom full;
  full.dlc = full.dlc_file = true;
  full.line_height = 21;
  full.dlc_status_height = 34;
  full.native_save = full.password = full.bios_missing = full.msu1 = full.builtin_picker = true;
  full.error_height = 25;
  full.detail_height = 17;
  EXPECT_FLOAT_EQ(panel::single_image_reserved(full), 198 + 88 + 21 + 34 + 96 + 96 + 110 + 198 + 84 + 25 + 17 + 40);
  // The gallery's verdict block holds the detail itself.
  full.gallery = true;
  EXPECT_FLOAT_EQ(panel::single_image_reserved(full), 372 + 88 + 21 + 34 + 96 + 96 + 110 + 198 + 84 + 25);
}

TEST_F(GamePanelText, ArtworkRoomOfTheSeveralImagesLayout) {
  // 720 high, no message: 720 - 280 = 440, held to 320; the working desktop picker gives back 70.
  EXPECT_FLOAT_EQ(panel::sources_artwork(720, 0, false, false, true), 320);
  EXPECT_FLOAT_EQ(panel::sources_artwork(500, 20, false, false, true), 200);
  EXPECT_FLOAT_EQ(panel::sources_artwork(500, 20, false, false, false), 270);
  EXPECT_FLOAT_EQ(panel::sources_artwork(500, 20, false, true, true), 110);
  // With a save import below, 64 is enough; without, 96.
  EXPECT_FLOAT_EQ(panel::sources_artwork(452, 20, true, false, true), 64);
  EXPECT_FLOAT_EQ(panel::sources_artwork(451, 20, true, false, true), 0);
  EXPECT_FLOAT_EQ(panel::sources_artwork(395, 20, false, false, true), 0) << "95 is too little";
}

TEST_F(GamePanelText, SourceLinesAndCounts) {
  EXPECT_EQ(panel::source_line("", 1).text, "Original game image verified");
  EXPECT_EQ(panel::source_line(nullptr, 2).text, "This game image is not supported");
  EXPECT_EQ(panel::source_line("", 0).text, "Choose this game image");
  EXPECT_EQ(panel::source_line("", 7).tone, panel::SourceTone::Muted);
  const panel::SourceLine own = panel::source_line("Needs the 1.1 update", 2);
  EXPECT_EQ(own.text, "Needs the 1.1 update");
  EXPECT_EQ(own.tone, panel::SourceTone::Refused);
  EXPECT_EQ(panel::source_line("", 1).tone, panel::SourceTone::Good);
  for (const auto& [count, shown] :
       {std::pair{-1, 0}, std::pair{0, 0}, std::pair{1, 1}, std::pair{8, 8}, std::pair{9, 0}}) {
    EXPECT_EQ(panel::shown_sources(count), shown) << count;
  }
}

}  // namespace

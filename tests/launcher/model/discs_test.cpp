// Disc sets: following the game image, finding the sibling discs, disc.cfg across runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "launcher/model/model.hpp"
#include "launcher/model/model_internal.hpp"
#include "launcher_host/launcher_host.hpp"
#include "model_fixture.hpp"
#include "temporary_folder.hpp"

namespace {

using sablon::testing::LauncherTestHost;
using sablon::testing::ModelHolder;
using sablon::testing::read_text;
using sablon::testing::TemporaryFolder;

// Runs in a folder of its own, and removes what the sidecars leave beside the program.
struct InFolder {
  TemporaryFolder folder{"discs"};
  // Set while the members are being initialised, before the constructor body changes the current
  // folder.
  std::filesystem::path previous = std::filesystem::current_path();
  InFolder() { std::filesystem::current_path(folder.path()); }
  ~InFolder() {
    // The destructor body runs before the members are destroyed, so the process has left the
    // temporary folder by the time it is removed.
    std::filesystem::current_path(previous);
    // Files beside the program are shared by the tests in this binary, and a leftover one would
    // give the next test an image it did not choose.
    for (const char* name : {"rom.cfg", "disc.cfg", "bios.cfg"}) {
      std::filesystem::remove(std::filesystem::path(lm_executable_folder()) / name);
    }
  }
};

TEST(LauncherDiscs, AThreeDiscSetFillsItsSiblingsAndIsFoundAgainNextRun) {
  InFolder here;
  const auto games = here.folder.path() / "games";
  std::filesystem::create_directories(games);
  std::string paths[3];
  for (int i = 0; i < 3; ++i) {
    paths[i] = (games / ("Game (Disc " + std::to_string(i + 1) + ").cue")).string();
    std::ofstream(paths[i]) << "FILE";
  }
  // The config keeps a pointer to this array, so it must live as long as the models do. The second
  // entry has no label, so its text is made from the number: "Disc 2".
  const TrelkLauncherCDiscEntry set[3] = {
      {1, "Disc 1", "suggested1.cue"}, {2, nullptr, "suggested2.cue"}, {3, "", "suggested3.cue"}};
  LauncherTestHost host("psx");
  host.config.disc_set = set;
  host.config.disc_set_count = 3;
  // The host does not keep the selection itself, so the model has to write the sidecar files.
  host.config.host_persists_selection = 0;
  host.config.rom_cfg_path = "";
  ModelHolder m;
  m.init(&host.settings, &host.config);
  EXPECT_EQ(launcher_model_disc_count(m.get()), 3);
  EXPECT_STREQ(launcher_model_disc_label(m.get(), 1), "Disc 2");
  launcher_model_set_rom(m.get(), paths[0].c_str());
  EXPECT_EQ(launcher_model_disc_selected(m.get()), 0);
  // Only disc 1 was chosen; the other two are found beside it by their names, and the result
  // counts just those two.
  EXPECT_EQ(launcher_model_autofill_sibling_discs(m.get()), 2);
  EXPECT_STREQ(launcher_model_disc_path(m.get(), 1), paths[1].c_str());
  EXPECT_STREQ(launcher_model_disc_path(m.get(), 2), paths[2].c_str());
  EXPECT_EQ(launcher_model_discs_ready_count(m.get()), 3);
  launcher_model_select_disc(m.get(), 2);
  EXPECT_STREQ(m->rom_path, paths[2].c_str());
  // The index starts at 0 but the boot number comes from the disc's entry, so index 2 gives number
  // 3.
  EXPECT_EQ(m->settings.boot_disc_number, 3);
  // Back to disc 1, since the next run is expected to start with its path.
  launcher_model_select_disc(m.get(), 0);
  lm_persist_setup_sidecars(m.get());
  // The name is relative, so this reads the copy in the temporary folder that InFolder made
  // current.
  EXPECT_EQ(read_text("disc.cfg"), paths[0] + "\n" + paths[1] + "\n" + paths[2] + "\n");
  // Only disc.cfg is left to find the image by.
  std::filesystem::remove("rom.cfg");
  // The other copy, beside the program, has to go too, or the next model could find the image
  // through it.
  std::filesystem::remove(std::filesystem::path(lm_executable_folder()) / "rom.cfg");
  ModelHolder next;
  next.init(&host.settings, &host.config);
  EXPECT_STREQ(next->rom_path, paths[0].c_str());
}

TEST(LauncherDiscs, DiscCfgFillsTheDiscsTheUserLeftWithTheirSuggestions) {
  InFolder here;
  const std::string chosen = here.folder.file("mine (Disc 2).cue");
  std::ofstream(chosen) << "FILE";
  const TrelkLauncherCDiscEntry set[3] = {{1, "", "a.cue"}, {2, "", "b.cue"}, {3, "", "c.cue"}};
  LauncherTestHost host("psx");
  host.config.disc_set = set;
  host.config.disc_set_count = 3;
  host.config.host_persists_selection = 0;
  ModelHolder m;
  m.init(&host.settings, &host.config);
  // The user picks only the disc at index 1, under a name that differs from its suggestion.
  launcher_model_set_disc_path(m.get(), 1, chosen.c_str());
  lm_persist_setup_sidecars(m.get());
  // There is one line per disc, and the line's position tells which disc it belongs to. The unset
  // discs get their suggestions, so the chosen path stays on the second line.
  EXPECT_EQ(read_text("disc.cfg"), "a.cue\n" + chosen + "\nc.cue\n");
}

TEST(LauncherDiscs, SbiFilesAttachToADiscThroughTheHost) {
  const TrelkLauncherCDiscEntry set[2] = {{1, "", "a.cue"}, {2, "", ""}};
  LauncherTestHost host("psx");
  host.config.disc_set = set;
  host.config.disc_set_count = 2;  // the second entry suggests nothing, so the set has one disc
  host.answer("host.sbi_lookup", 1);
  // The host's lookup answers with the path of the disc image to use in place of the SBI file.
  host.out_text("host.sbi_lookup", 0, "a-with-sbi.cue");
  ModelHolder m;
  m.init(&host.settings, &host.config);
  EXPECT_EQ(launcher_model_disc_count(m.get()), 1);
  // The ending is recognised in capitals too, and the slot gets the disc image from the host, not
  // the SBI file itself.
  launcher_model_set_disc_path(m.get(), 0, "fix.SBI");
  EXPECT_STREQ(launcher_model_disc_path(m.get(), 0), "a-with-sbi.cue");
  host.config.sbi_lookup = nullptr;
  // Initialised again after the hook is removed, so the model starts afresh from a config without
  // a lookup. An SBI file then ends in an error text.
  m.init(&host.settings, &host.config);
  launcher_model_set_disc_path(m.get(), 0, "fix.sbi");
  EXPECT_STREQ(m->error_text, "Select a supported disc first, then select its matching SBI file.");
}

}  // namespace

// The files a mod feature needs: switching the feature on by a click asks for each required file that is
// still unset, one picker after another, with the desktop's dialogs replaced by the test's answers.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "launcher/api/mod_provider.hpp"
#include "launcher/model/model.hpp"
#include "launcher/model/model_record.hpp"
#include "launcher/screens/settings/settings_pages.hpp"
#include "launcher/screens/widgets/pickers.hpp"
#include "launcher_host/hosted_model.hpp"
#include "launcher_host/one_feature_mods.hpp"
#include "launcher_screen/screen_window.hpp"
#include "native_dialogs.hpp"
#include "page_window.hpp"

namespace {

using sablon::testing::Dialogs;

// A feature whose resources are all required and unset; the provider accepts every path in place, or
// only imports (without `resource_set_path`).
struct ResourceMods : sablon::testing::OneFeatureMods<ResourceMods> {
  // The text pointers are not owned and must outlive the record; the tests pass string literals.
  // Only `path` owns its text.
  struct Resource {
    const char* id;
    const char* name;
    const char* mode;
    bool importable;
    // Empty means unset. `set_path` does not write it, so a resource still reads as unset after
    // its file was accepted, and the expected asks still name each resource once.
    std::string path;
  };
  std::vector<Resource> resources;
  bool import_only = false;
  // One "id=path" entry per accepted call, in call order, with repeats kept, so the tests can
  // check order as well as content.
  std::vector<std::string> stored;

  ResourceMods() {
    id = "pack";
    name = "Texture pack";
  }
  static int resource_count(void* context, const char*, const char*) {
    return static_cast<int>(of(context)->resources.size());
  }
  // The package and feature ids are ignored, as there is one feature. An index outside the list
  // returns 0 and leaves `out` untouched.
  static int resource_get(void* context, const char*, const char*, int index, TrelkLauncherCModResource* out) {
    const auto& list = of(context)->resources;
    if (index < 0 || index >= static_cast<int>(list.size())) return 0;
    const Resource& r = list[index];
    std::snprintf(out->id, sizeof out->id, "%s", r.id);
    std::snprintf(out->name, sizeof out->name, "%s", r.name);
    std::snprintf(out->mode, sizeof out->mode, "%s", r.mode);
    std::snprintf(out->current_path, sizeof out->current_path, "%s", r.path.c_str());
    // The stray commas are deliberate input: splitting gives empty pieces around "*.bin" and
    // "*.img". The tests expect the picker to get "[*.bin *.img]", so the empty pieces must be
    // dropped.
    std::snprintf(out->extensions, sizeof out->extensions, "%s", ",*.bin,,*.img,");
    out->required = 1;
    out->importable = r.importable ? 1 : 0;
    return 1;
  }
  static int set_path(void* context, const char*, const char*, const char* resource, const char* path) {
    of(context)->stored.push_back(std::string(resource) + "=" + path);
    return 1;
  }
  // Reports success without touching a file. The fixture drops a queued import, so the tests look
  // at the queueing and not at the result.
  static int import(void*, const char*, const char*, const char*, const char*, const char*, TrelkLauncherCProgressFn,
                    void*, char*, int) {
    return 1;
  }

  TrelkLauncherCModProvider table() {
    TrelkLauncherCModProvider p = feature_table();
    p.resource_count = resource_count;
    p.resource_get = resource_get;
    // A null callback is how the table says that paths cannot be set in place, which leaves
    // importing as the way to supply a file.
    if (!import_only) p.resource_set_path = set_path;
    p.resource_import = import;
    return p;
  }
};

class ModResources : public sablon::testing::WithTestDialogs {
 protected:
  // Opens the Mods view's features in a window and switches the feature on by its box.
  void switch_on(ResourceMods& mods) {
    // Stored in the fixture because the model's config keeps its address. The model lives only
    // inside this call, so a later call may overwrite the table.
    table = mods.table();
    sablon::testing::HostedModel hosted("wii",
                                        [&](sablon::testing::LauncherTestHost& h) { h.config.mod_provider = &table; });
    LauncherModel* m = hosted.model.get();
    std::snprintf(m->rom_path, sizeof m->rom_path, "%s", "/games/game.wad");
    sablon::testing::ScreenWindow window;
    const auto draw = sablon::testing::page_window("mods", ImVec2(900, 600), [&] { draw_mods(m, nullptr); });
    ASSERT_TRUE(window.frames_until(draw, [&] { return window.items().find("##enabled") != nullptr; }));
    window.click("##enabled");
    ASSERT_TRUE(window.frames_until(draw, [&] { return mods.enabled == 1; }));
    window.frame(draw);
    // The note and the job flag are copied out because the model is destroyed when this function
    // returns, before the tests compare them.
    note = m->mod_note;
    job_queued = m->job_busy;
    // Drops the queued import so that it is not left pending when the model goes away. The flag
    // was saved above, before this call can change it.
    if (m->job_busy) launcher_model_drop_pending_mod_import(m);
    EXPECT_EQ(window.imgui_errors(), 0) << window.last_imgui_error();
  }

  TrelkLauncherCModProvider table{};
  std::string note;
  bool job_queued = false;
};

// A directory between two files makes the walk switch dialogs: "directory" is expected to open the
// folder picker, recorded as "[folder]", and "file" the one with patterns.
std::vector<ResourceMods::Resource> three() {
  return {{"first", "Game data", "file", false, ""},
          {"second", "Texture folder", "directory", false, ""},
          {"third", "Sound bank", "file", false, ""}};
}

TEST_F(ModResources, EnablingAFeatureAsksForEachUnsetRequiredFileInTurn) {
  struct Case {
    std::deque<std::string> answers;
    std::vector<std::string> asked;
    std::vector<std::string> stored;
    std::string note;
  };
  // In the first case three answers give three asks, three stores and a note about the last
  // resource. In the second, the empty answer makes the dialog return 0 after one store, so "Sound
  // bank" is not asked for.
  const std::vector<Case> cases = {
      {{"/data/game.bin", "/data/tex", "/data/sound.img"},
       {"Game data [*.bin *.img]", "Texture folder [folder]", "Sound bank [*.bin *.img]"},
       {"first=/data/game.bin", "second=/data/tex", "third=/data/sound.img"},
       "Sound bank verified. Changes apply on PLAY."},
      // Cancelling the second stops the walk and names what is missing.
      {{"/data/game.bin", ""},
       {"Game data [*.bin *.img]", "Texture folder [folder]"},
       {"first=/data/game.bin"},
       "Texture folder not selected. Select it under Files before PLAY."},
  };
  for (const Case& c : cases) {
    ResourceMods mods;
    mods.resources = three();
    Dialogs::answers = c.answers;
    // The fixture's set-up runs once per test, not once per case, so the shared record must be
    // emptied here. Otherwise the second case would also hold the first one's three asks.
    Dialogs::asked.clear();
    switch_on(mods);
    EXPECT_EQ(Dialogs::asked, c.asked);
    EXPECT_EQ(mods.stored, c.stored);
    EXPECT_EQ(note, c.note);
  }
}

TEST_F(ModResources, AnImportableFileQueuesTheModelsImportAndEndsTheWalk) {
  ResourceMods mods;
  mods.import_only = true;
  mods.resources = {{"disc", "Game disc", "file", true, ""}, {"extra", "Extra", "file", true, ""}};
  // Two answers are queued although one ask is expected. If the walk went on to "extra", it would
  // find an answer and the extra title would appear in `asked`.
  Dialogs::answers = {"/data/disc.iso", "/data/extra.bin"};
  switch_on(mods);
  EXPECT_EQ(Dialogs::asked, std::vector<std::string>{"Game disc [*.bin *.img]"});
  EXPECT_TRUE(job_queued) << "the import runs on the model's worker job";
  // With no callback for setting a path, the chosen file goes to the import job and leaves no
  // "id=path" entry.
  EXPECT_TRUE(mods.stored.empty());
}

}  // namespace

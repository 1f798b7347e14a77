// The "Installed packages" half of the Mods view in a window: a read-only package option is drawn
// disabled and never stored, and only web links from the package record are opened.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "launcher/api/mod_provider.hpp"
#include "launcher/model/model_record.hpp"
#include "launcher/screens/settings/settings_pages.hpp"
#include "launcher_host/hosted_model.hpp"
#include "launcher_screen/screen_window.hpp"
#include "native_dialogs.hpp"
#include "page_window.hpp"

namespace {

// Kept at file scope because the replaced opener has SDL's fixed C signature and gets no context
// pointer. The test that reads it clears it first, so entries from an earlier pass in the same
// process do not count.
std::vector<std::string> g_opened;

}  // namespace

// The system's URL opener, replaced for these tests: it records what it was asked to open.
extern "C" bool SDL_OpenURL(const char* url) {
  // Builds a string from the URL, so the caller's buffer may go away after the call; the pointer
  // must not be null.
  g_opened.emplace_back(url);
  // True is SDL's success result, so the launcher goes on as if the link had opened.
  return true;
}

namespace {

// One package, without a feature list, whose author names two links and whose options are a
// read-only switch and a live one.
struct PackageMods {
  // Option id to the last value written for it. The package id is not part of the key, which is
  // enough for one package, and a second write to the same option replaces the first.
  std::map<std::string, std::string> stored;

  // The provider table holds plain C function pointers, so an object's state comes back through
  // `context`. It must be the pointer that `table` put there.
  static PackageMods* of(void* context) { return static_cast<PackageMods*>(context); }
  static int count(void*) { return 1; }
  // Returns 0 for an index past the single package that `count` reports.
  static int get(void*, int index, TrelkLauncherCModPackage* out) {
    if (index != 0) return 0;
    std::snprintf(out->id, sizeof out->id, "%s", "wii.menu");
    std::snprintf(out->name, sizeof out->name, "%s", "Menu mods");
    std::snprintf(out->version, sizeof out->version, "%s", "1.2");
    std::snprintf(out->author, sizeof out->author, "%s", "Ann and Bob");
    // The links come in the opposite order to the names in the author text, so link 0 belongs to
    // the second name there. A link has to be matched to its name by text, not by position.
    std::snprintf(out->author_links[0].name, sizeof out->author_links[0].name, "%s", "Bob");
    std::snprintf(out->author_links[0].url, sizeof out->author_links[0].url, "%s", "https://bob.example/");
    std::snprintf(out->author_links[1].name, sizeof out->author_links[1].name, "%s", "Ann");
    std::snprintf(out->author_links[1].url, sizeof out->author_links[1].url, "%s", "file:///etc/passwd");
    out->author_link_count = 2;
    std::snprintf(out->source_url, sizeof out->source_url, "%s", "javascript:alert(1)");
    // Must agree with `option_get`, which answers for indexes 0 and 1 and refuses the rest.
    out->option_count = 2;
    out->enabled = 1;
    return 1;
  }
  static int option_get(void*, const char*, int index, TrelkLauncherCModOption* out) {
    if (index < 0 || index > 1) return 0;
    std::snprintf(out->id, sizeof out->id, "%s", index == 0 ? "locked" : "live");
    std::snprintf(out->label, sizeof out->label, "%s", index == 0 ? "Locked" : "Live");
    // Reported as "false" even after a store, since `stored` is not read back here. A click on the
    // live switch therefore asks for "true", the value the test expects.
    std::snprintf(out->value, sizeof out->value, "%s", "false");
    out->kind = kModOptionSwitch;
    // Index 0 gives 1 and index 1 gives 0. Apart from the id and label, this flag is all that sets
    // the two switches apart.
    out->disabled = index == 0 ? 1 : 0;
    return 1;
  }
  // Accepts a write to either option, the read-only one included. A stray write would thus show up
  // in `stored` instead of being hidden by a refusal here.
  static int set_option(void* context, const char*, const char* option, const char* value) {
    of(context)->stored[option] = value;
    return 1;
  }

  TrelkLauncherCModProvider table() {
    // Value initialisation leaves the callbacks that are not set below null, so this provider
    // offers packages but no features.
    TrelkLauncherCModProvider p{};
    p.context = this;
    p.package_count = count;
    p.package_get = get;
    p.package_option_get = option_get;
    p.package_set_option = set_option;
    return p;
  }
};

TEST(ModPackages, ReadOnlyOptionsAreNeverStoredAndOnlyWebLinksOpen) {
  g_opened.clear();
  PackageMods mods;
  // The config is given this table's address, and the table in turn points at `mods`. Both are
  // declared before the hosted model so that they are destroyed after it.
  const TrelkLauncherCModProvider table = mods.table();
  sablon::testing::HostedModel hosted("wii",
                                      [&](sablon::testing::LauncherTestHost& h) { h.config.mod_provider = &table; });
  LauncherModel* m = hosted.model.get();
  sablon::testing::ScreenWindow window;
  const auto draw = sablon::testing::page_window("mods", ImVec2(900, 600), [&] { draw_mods(m, nullptr); });
  // Waits until the package's options are drawn. The checks below for missing links would also
  // pass on a page that is still empty.
  ASSERT_TRUE(window.frames_until(draw, [&] { return window.items().find("Locked##boolean") != nullptr; }));
  EXPECT_NE(window.items().find("Bob##author"), nullptr) << "a web link is a link";
  EXPECT_EQ(window.items().find("Ann##author"), nullptr) << "a file link is plain text";
  EXPECT_EQ(window.items().find("Project page##source"), nullptr) << "a script link is plain text";

  window.click("Locked##boolean");
  // A click acts through the frames drawn after it, so an empty map straight after the click would
  // prove little. Five frames give a wrong store time to arrive.
  for (int k = 0; k < 5; ++k) window.frame(draw);
  EXPECT_TRUE(mods.stored.empty()) << "the read-only option reached the provider";
  // The same kind of click on the live switch shows that clicks do reach the provider, which gives
  // the empty result above its meaning.
  window.click("Live##boolean");
  ASSERT_TRUE(window.frames_until(draw, [&] { return mods.stored.count("live") == 1; }));
  // Compares the whole map, so a late write to "locked" would fail here too.
  EXPECT_EQ(mods.stored, (std::map<std::string, std::string>{{"live", "true"}}));

  window.click("Bob##author");
  ASSERT_TRUE(window.frames_until(draw, [&] { return !g_opened.empty(); }));
  EXPECT_EQ(g_opened, std::vector<std::string>{"https://bob.example/"});
  EXPECT_EQ(window.imgui_errors(), 0) << window.last_imgui_error();
}

// A provider with one feature and a package installer, for the Features toolbar's Install button.
struct Installer {
  std::vector<std::string> installed;
  static int count(void*) { return 1; }
  static int get(void*, int index, TrelkLauncherCModFeature* out) {
    if (index != 0) return 0;
    std::snprintf(out->id, sizeof out->id, "%s", "speed");
    std::snprintf(out->package_id, sizeof out->package_id, "%s", "wii.gameplay");
    std::snprintf(out->name, sizeof out->name, "%s", "Speed");
    return 1;
  }
  static int set_enabled(void*, const char*, const char*, int) { return 1; }
  static int install(void* context, const char* path) {
    // Building a string from a null pointer is undefined, so a null path is recorded as "(null)"
    // and shows up as a failed comparison instead of a crash.
    static_cast<Installer*>(context)->installed.emplace_back(path != nullptr ? path : "(null)");
    return 1;
  }
};

TEST(ModPackages, ACancelledInstallPickerInstallsNothing) {
  using sablon::testing::Dialogs;
  Installer installer;
  TrelkLauncherCModProvider table{};
  table.context = &installer;
  table.feature_count = Installer::count;
  table.feature_get = Installer::get;
  table.feature_set_enabled = Installer::set_enabled;
  table.package_install = Installer::install;
  sablon::testing::HostedModel hosted("wii",
                                      [&](sablon::testing::LauncherTestHost& h) { h.config.mod_provider = &table; });
  LauncherModel* m = hosted.model.get();
  // This is a plain TEST without the dialog fixture, so it installs the dialog replacements,
  // clears the record and restores the native ones at the end by itself.
  picker_set_native_ops(&Dialogs::kOps);
  Dialogs::asked.clear();
  // Answers are taken from the front: the empty one makes the first ask a cancel, the path serves
  // the second.
  Dialogs::answers = {"", "/mods/speed.vorsk"};
  sablon::testing::ScreenWindow window;
  const auto draw = sablon::testing::page_window("mods", ImVec2(900, 600), [&] { draw_mods(m, nullptr); });
  ASSERT_TRUE(window.frames_until(draw, [&] { return window.items().find("Install .vorsk") != nullptr; }));
  window.click("Install .vorsk");
  ASSERT_TRUE(window.frames_until(draw, [&] { return Dialogs::asked.size() == 1; }));
  // The picker has been answered by now. The extra frames let a cancel mistaken for a path reach
  // `install` before the check.
  for (int k = 0; k < 3; ++k) window.frame(draw);
  EXPECT_TRUE(installer.installed.empty()) << "a cancel reached the provider";
  window.click("Install .vorsk");
  ASSERT_TRUE(window.frames_until(draw, [&] { return installer.installed.size() == 1; }));
  EXPECT_EQ(installer.installed[0], "/mods/speed.vorsk");
  EXPECT_STREQ(m->mod_note, "Package installed. Changes apply when you press PLAY.");
  picker_set_native_ops(nullptr);
}

}  // namespace

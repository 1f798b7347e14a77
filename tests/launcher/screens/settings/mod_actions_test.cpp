// "Disable all", the commit before a launch and the failure note, against a recording provider.
#include "launcher/screens/settings/mod_actions.hpp"

#include <gtest/gtest.h>

#include <cstdio>

#include "../../model/model_fixture.hpp"
#include "launcher/screens/settings/mod_rules.hpp"
#include "launcher/screens/settings/settings_pages.hpp"
#include "launcher_host/launcher_host.hpp"

namespace {

using sablon::testing::LauncherTestHost;
using sablon::testing::ModelHolder;

// Fields not set here stay zero, so a record counts as not hidden until a test marks it; ids
// longer than their buffers are cut by snprintf.
TrelkLauncherCModFeature feature(const char* package, const char* id, bool enabled) {
  TrelkLauncherCModFeature f{};
  std::snprintf(f.package_id, sizeof f.package_id, "%s", package);
  std::snprintf(f.id, sizeof f.id, "%s", id);
  f.enabled = enabled;
  return f;
}

// Each test gets a fresh host and model. The host plays the mod provider: tests script its
// answers, run a mod function on the model, then read back the calls the host recorded.
class ModActions : public ::testing::Test {
 protected:
  void build() { model.init(&host.settings, &host.config); }
  // Turns each recorded switch call into "id=value" in call order, so a comparison checks the
  // sequence as well as the set. The package is left out, so features in one test need distinct
  // ids.
  std::vector<std::string> switched() {
    std::vector<std::string> out;
    for (const auto& call : host.calls("mods.feature_set_enabled")) out.push_back(call.args[2] + "=" + call.args[3]);
    return out;
  }
  // Declared before the model because members are destroyed in reverse order: the settings and
  // config that build() passes by pointer must outlive it.
  LauncherTestHost host{"wii"};
  ModelHolder model;
};

// Of five records only "wide" and "fps" qualify: "off-already" is off, "general" belongs to a
// settings package and "secret" is hidden.
TEST_F(ModActions, DisableAllSwitchesOffOnlyListedEnabledFeatures) {
  host.add_record("mods.feature_get", feature("game", "wide", true));
  host.add_record("mods.feature_get", feature("game", "off-already", false));
  host.add_record("mods.feature_get", feature("psx.runtime.settings", "general", true));
  TrelkLauncherCModFeature hidden = feature("game", "secret", true);
  hidden.hidden = 1;
  host.add_record("mods.feature_get", hidden);
  host.add_record("mods.feature_get", feature("game", "fps", true));
  host.mods.conceal_hidden = 1;
  host.answer("mods.feature_set_enabled", 1);
  build();
  mod_disable_all(model.get());
  EXPECT_EQ(switched(), (std::vector<std::string>{"wide=0", "fps=0"}));
  EXPECT_STREQ(model->mod_note, "All mod features disabled. Changes apply on PLAY.");
}

TEST_F(ModActions, AFailedSwitchRestoresTheOthersNewestFirstAndShowsTheProvidersError) {
  for (const char* id : {"a", "b", "c", "d"}) host.add_record("mods.feature_get", feature("game", id, true));
  // The single answers are used up in order: a and b succeed, c fails. The standing answer then
  // serves the two restoring calls, b before a. c never changed, so it is not restored, and d is
  // never reached.
  host.answer_once("mods.feature_set_enabled", 1);
  host.answer_once("mods.feature_set_enabled", 1);
  host.answer_once("mods.feature_set_enabled", 0);
  host.answer("mods.feature_set_enabled", 1);
  host.answer_text("mods.last_error", "c is locked");
  build();
  mod_disable_all(model.get());
  EXPECT_EQ(switched(), (std::vector<std::string>{"a=0", "b=0", "c=0", "b=1", "a=1"}));
  EXPECT_STREQ(model->mod_note, "c is locked");

  // Forgets the first half's calls, which switched() would otherwise still return.
  host.clear_calls();
  // The first feature reads well and the second fails. No switch follows even for the first, so
  // the features are read before any is changed.
  host.answer_once("mods.feature_get", 1);
  host.answer_once("mods.feature_get", 0);
  host.answer_text("mods.last_error", "");
  mod_disable_all(model.get());
  EXPECT_TRUE(switched().empty());
  EXPECT_STREQ(model->mod_note, "The mod operation failed.");
}

TEST_F(ModActions, TheLaunchCommitUsesTheEffectivePathAndReportsTheProvidersRefusal) {
  build();
  host.answer("mods.commit", 0);
  host.answer_text("mods.last_error", "Mods do not fit this game");
  EXPECT_FALSE(mod_commit_launch(model.get()));
  EXPECT_STREQ(model->mod_note, "Mods do not fit this game");
  ASSERT_EQ(host.count("mods.commit"), 1u);
  EXPECT_EQ(host.calls("mods.commit")[0].args[1], launcher_model_effective_rom_path(model.get()));

  host.answer("mods.commit", 1);
  EXPECT_TRUE(mod_commit_launch(model.get()));
  // Without a provider, or without a model, there is nothing to commit and the launch may go
  // ahead.
  model->mod_provider = nullptr;
  EXPECT_TRUE(mod_commit_launch(model.get()));
  EXPECT_TRUE(mod_commit_launch(nullptr));
}

// The "osd" of package "other" comes first in the provider's order, so a search by id alone would
// stop at the wrong record.
TEST_F(ModActions, TheSiblingIsFoundOnlyInTheSamePackage) {
  host.add_record("mods.feature_get", feature("other", "osd", true));
  host.add_record("mods.feature_get", feature("game", "inputs", true));
  host.add_record("mods.feature_get", feature("game", "osd", false));
  build();
  TrelkLauncherCModFeature found{};
  EXPECT_TRUE(diagnostic_sibling(&host.mods, feature("game", "inputs", true), "osd", &found));
  // Tells the two "osd" records apart: the one in "game" is off, the one in "other" is on.
  EXPECT_EQ(found.enabled, 0);
  // The result pointer may be null when no sibling is found, and a null provider also counts as
  // none found.
  EXPECT_FALSE(diagnostic_sibling(&host.mods, feature("third", "inputs", true), "osd", nullptr));
  EXPECT_FALSE(diagnostic_sibling(nullptr, found, "osd", nullptr));
}

}  // namespace

namespace {

// A disabled option is refused before the provider is called, hence the count of zero.
TEST_F(ModActions, AReadOnlyPackageOptionIsNeverStored) {
  build();
  TrelkLauncherCModOption option{};
  std::snprintf(option.id, sizeof option.id, "%s", "speed");
  option.disabled = 1;
  EXPECT_FALSE(mod_package_option_store(model.get(), "game", option, "9"));
  EXPECT_EQ(host.count("mods.package_set_option"), 0u);

  // The same option and value now go through, so the disabled mark alone caused the refusal.
  option.disabled = 0;
  host.answer("mods.package_set_option", 1);
  EXPECT_TRUE(mod_package_option_store(model.get(), "game", option, "9"));
  ASSERT_EQ(host.count("mods.package_set_option"), 1u);
  EXPECT_EQ(host.calls("mods.package_set_option")[0].args[2], "speed");
  EXPECT_EQ(host.calls("mods.package_set_option")[0].args[3], "9");
  host.answer("mods.package_set_option", 0);
  host.answer_text("mods.last_error", "");
  EXPECT_FALSE(mod_package_option_store(model.get(), "game", option, "10"));
  EXPECT_STREQ(model->mod_note, "The mod operation failed.");
}

}  // namespace

namespace {

// Looks only at the feature's own mark and ignores the provider, so conceal_hidden has no part in
// the list tests.
bool listed_unless_hidden(const TrelkLauncherCModProvider*, const TrelkLauncherCModFeature* f) {
  return f->hidden == 0;
}

// Keeps the rows' order, so comparisons also check the sorting.
std::vector<std::string> row_ids(const ModFeatureList& list) {
  std::vector<std::string> ids;
  for (const auto& row : list.rows) ids.push_back(row.feature.id);
  return ids;
}

// The selection is an index into the provider's features, numbered beside the records below, not a
// position among the sorted rows.
TEST_F(ModActions, TheFeatureListHidesSettingsPackagesTheOsdPairAndRepairsTheSelection) {
  TrelkLauncherCModFeature hidden = feature("game", "secret", true);
  hidden.hidden = 1;
  host.add_record("mods.feature_get", hidden);                                            // 0
  host.add_record("mods.feature_get", feature("psx.runtime.settings", "general", true));  // 1
  host.add_record("mods.feature_get", feature("hud", "osd", true));                       // 2: hidden by "inputs"
  host.add_record("mods.feature_get", feature("hud", "inputs", true));                    // 3
  host.add_record("mods.feature_get", feature("game", "zoom", false));                    // 4
  host.add_record("mods.feature_get", feature("solo", "osd", true));                      // 5: no "inputs" beside it
  build();

  ModFeatureList list;
  s32 selected = 99;  // past the end: clamped to the last feature, which is listed
  mod_feature_list(&host.mods, "", listed_unless_hidden, &selected, &list);
  // Equal groups and names: by package id.
  EXPECT_EQ(row_ids(list), (std::vector<std::string>{"zoom", "inputs", "osd"}));
  EXPECT_EQ(list.listed, 3);
  // The lowest listed provider index, here "inputs" at 3, although "zoom" at 4 sorts first.
  EXPECT_EQ(list.first_listed, 3);
  EXPECT_EQ(selected, 5);

  // With rows to show, the repair takes the top row, "zoom" at index 4, rather than first_listed,
  // which is 3.
  selected = 0;  // not listed: the first sorted row
  mod_feature_list(&host.mods, "", listed_unless_hidden, &selected, &list);
  EXPECT_EQ(selected, 4);

  selected = 5;  // a listed selection hidden by the search stays selected
  mod_feature_list(&host.mods, "inp", listed_unless_hidden, &selected, &list);
  EXPECT_EQ(row_ids(list), (std::vector<std::string>{"inputs"}));
  EXPECT_EQ(selected, 5);

  // With no row to take, the repair falls back to first_listed.
  selected = 1;  // not listed, and the search hides every row: the first listed index
  mod_feature_list(&host.mods, "nothing matches", listed_unless_hidden, &selected, &list);
  EXPECT_TRUE(list.rows.empty());
  EXPECT_EQ(selected, 3);

  // With no features left no index is valid, and the stale 7 becomes 0.
  host.clear_records("mods.feature_get");
  selected = 7;
  mod_feature_list(&host.mods, "", listed_unless_hidden, &selected, &list);
  EXPECT_EQ(selected, 0);
  EXPECT_EQ(list.listed, 0);
}

}  // namespace

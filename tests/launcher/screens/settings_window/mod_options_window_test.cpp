// The option editors of the Mods page in the launcher run: one option of each kind changed by real
// clicks, typing and captured key, mouse-button and wheel input, and the values the provider's commit
// writes read back with Python's configparser.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>

#include "launcher_host/one_feature_mods.hpp"
#include "settings_window.hpp"
#include "support/window_capture.hpp"

namespace {

using sablon::testing::configparser_out;
using sablon::testing::SettingsWindow;

// A provider with one feature carrying a switch, a choice, a number over the whole 64-bit range, two
// text options and a key binding; its commit writes every value as it was stored.
struct OptionMods : sablon::testing::OneFeatureMods<OptionMods> {
  std::map<std::string, std::string> values = {{"fast", "false"}, {"mode", "a"},      {"offset", "0"},
                                               {"name", "Mario"}, {"path", "second"}, {"keys", "none"}};
  std::string group;
  std::string package_name;
  std::string beta = "Beta";

  OptionMods() {
    id = "tuning";
    name = "Tuning";
    option_count = 6;
  }
  static void describe(const OptionMods& self, TrelkLauncherCModFeature* out) {
    std::snprintf(out->group, sizeof out->group, "%s", self.group.c_str());
    std::snprintf(out->package_name, sizeof out->package_name, "%s", self.package_name.c_str());
  }
  static int option_get(void* context, const char* package, const char* feature, int index,
                        TrelkLauncherCModOption* out) {
    if (std::string(package) != "wii.gameplay" || std::string(feature) != "tuning") return 0;
    struct Row {
      const char* id;
      const char* label;
      s32 kind;
    };
    static constexpr Row kRows[] = {{"fast", "Fast mode", kModOptionSwitch}, {"mode", "Mode", kModOptionChoice},
                                    {"offset", "Offset", kModOptionNumber},  {"name", "Name", kModOptionText},
                                    {"path", "Second", kModOptionText},      {"keys", "Keys", kModOptionKey}};
    if (index < 0 || index >= 6) return 0;
    const Row& row = kRows[index];
    std::snprintf(out->id, sizeof out->id, "%s", row.id);
    std::snprintf(out->label, sizeof out->label, "%s", row.label);
    std::snprintf(out->value, sizeof out->value, "%s", of(context)->values[row.id].c_str());
    out->kind = row.kind;
    out->min = row.kind == kModOptionNumber ? INT64_MIN : 0;
    out->max = row.kind == kModOptionNumber ? INT64_MAX : 0;
    out->step = 2;
    out->choice_count = row.kind == kModOptionChoice ? 2 : 0;
    out->allow_wheel = row.kind == kModOptionKey ? 1 : 0;
    return 1;
  }
  static int choice_get(void* context, const char*, const char*, const char* option, int index,
                        TrelkLauncherCModChoice* out) {
    if (std::string(option) != "mode" || index < 0 || index > 1) return 0;
    std::snprintf(out->value, sizeof out->value, "%s", index == 0 ? "a" : "b");
    std::snprintf(out->label, sizeof out->label, "%s", index == 0 ? "Alpha" : of(context)->beta.c_str());
    return 1;
  }
  static int set_option(void* context, const char*, const char*, const char* option, const char* value) {
    of(context)->values[option] = value;
    return 1;
  }
  static int commit(void* context, const char* game_path) {
    OptionMods* self = of(context);
    std::ofstream out = self->record_commit(game_path);
    out << "[tuning]\nenabled = " << self->enabled << "\n";
    for (const auto& [id, value] : self->values) out << id << " = " << value << "\n";
    return 1;
  }

  TrelkLauncherCModProvider table() {
    TrelkLauncherCModProvider p = feature_table();
    p.feature_option_get = option_get;
    p.feature_choice_get = choice_get;
    p.feature_set_option = set_option;
    p.commit = commit;
    return p;
  }
};

// The combo of option `option` in the feature pane: combos report no label, so it is found by its id.
const sablon::testing::ScreenItem* choice_combo(const sablon::testing::ItemRegistry& items, int feature, int index,
                                                const char* option) {
  for (const auto& child : items.items()) {
    if (child.label.find("##mod_feature_detail") == std::string::npos) continue;
    const ImGuiWindow* pane = ImGui::FindWindowByName(child.label.c_str());
    if (pane == nullptr) continue;
    ImGuiID id = ImHashData(&feature, sizeof feature, pane->ID);
    id = ImHashData(&index, sizeof index, id);
    id = ImHashStr(option, 0, id);
    id = ImHashStr("##choice", 0, id);
    for (const auto& item : items.items())
      if (item.id == id) return &item;
  }
  return nullptr;
}

TEST_F(SettingsWindow, OneOptionOfEachKindReachesTheCommitExactly) {
  OptionMods mods;
  mods.commit_path = folder.file("options-commit.ini");
  const TrelkLauncherCModProvider table = mods.table();
  const std::string game = game_file();
  const auto value_is = [&](const char* id, const char* value) { return mods.values[id] == value; };
  const auto capturing = [] { return s_mod_binding_capture.active != 0; };
  const auto editing = [] { return ImGui::GetCurrentContext() != nullptr && ImGui::GetIO().WantTextInput; };
  follow(
      {{[&](const LauncherModel*) { return shows("Mods"); }, [&] { click("Mods"); }},
       {[&](const LauncherModel* m) { return m->view == kViewMods && shows("Tuning##row"); },
        [&] { click("Tuning##row"); }},
       {[&](const LauncherModel*) { return shows("Fast mode##boolean"); }, [&] { click("Fast mode##boolean"); }},
       {[&](const LauncherModel*) { return value_is("fast", "true") && choice_combo(items, 0, 1, "mode") != nullptr; },
        [&] { click_item(*choice_combo(items, 0, 1, "mode")); }},
       // A popup is measured in its first frame and drawn from the next: it is clicked once it has settled.
       {[&, seen = 0](const LauncherModel*) mutable { return shows("Beta") && ++seen > 3; }, [&] { click("Beta"); }},
       // The number field: the largest value lands on the step grid counted from the smallest. Text is
       // typed once the field has taken the keyboard, as a person waits for the caret.
       {[&](const LauncherModel*) { return value_is("mode", "b") && shows("##integer"); },
        [&] { point_at(*items.find("##integer")); }},
       {[&, seen = 0](const LauncherModel*) mutable { return ++seen > 2; }, [&] { press(); }},
       {[&, seen = 0](const LauncherModel*) mutable { return editing() && ++seen > 2; },
        [&] {
          key("ctrl+a");
          type("9223372036854775807");
          key("Return");
        }},
       // Two text fields on screen: leaving the first for the second stores the first's own text.
       {[&](const LauncherModel*) { return value_is("offset", "9223372036854775806") && !editing(); },
        [&] { point_at(*nth("##text", 0)); }},
       {[&, seen = 0](const LauncherModel*) mutable { return ++seen > 2; }, [&] { press(); }},
       {[&, seen = 0](const LauncherModel*) mutable { return editing() && ++seen > 2; },
        [&] {
          key("ctrl+a");
          type("Luigi 50% ##x");
        }},
       {[&, seen = 0](const LauncherModel*) mutable { return ++seen > 30; }, [&] { point_at(*nth("##text", 1)); }},
       {[&, seen = 0](const LauncherModel*) mutable { return ++seen > 2; }, [&] { press(); }},
       {[&, seen = 0](const LauncherModel*) mutable {
          return value_is("name", "Luigi 50% ##x") && editing() && ++seen > 2;
        },
        [&] {
          key("ctrl+a");
          type("ghost");
          key("Return");
        }},
       {[&](const LauncherModel*) { return value_is("path", "ghost") && nth("Add...##slot", 0) != nullptr; },
        [&] { click_item(*nth("Add...##slot", 0)); }},
       {[&](const LauncherModel*) { return capturing(); }, [&] { key("a"); }},
       {[&](const LauncherModel*) { return value_is("keys", "key:4") && !capturing(); },
        [&] { click_item(*nth("Add...##slot", 0)); }},
       {[&](const LauncherModel*) { return capturing(); }, [&] { click_item(*nth("Add...##slot", 0), 3); }},
       {[&](const LauncherModel*) { return value_is("keys", "key:4,mouse:3") && !capturing(); },
        [&] { click_item(*nth("Add...##slot", 0)); }},
       {[&](const LauncherModel*) { return capturing(); }, [&] { click_item(*nth("Add...##slot", 0), 4); }},
       {[&](const LauncherModel*) { return value_is("keys", "key:4,mouse:3,wheel:up") && shows("##enabled"); },
        [&] { click("##enabled"); }},
       {[&](const LauncherModel*) { return mods.enabled == 1 && shows("##play"); }, [&] { click("##play"); }}},
      false);
  EXPECT_EQ(run(&table, game.c_str()), kRunLaunch);
  ASSERT_EQ(reached, 22u) << "stopped at step " << reached;
  EXPECT_EQ(std::string(out), game);
  EXPECT_EQ(mods.committed_game, game);
  EXPECT_EQ(configparser_out(mods.commit_path,
                             "t=c['tuning']\n"
                             "print('|'.join(t[k] for k in ('enabled','fast','mode','offset','name','path','keys')))"),
            "1|true|b|9223372036854775806|Luigi 50% ##x|ghost|key:4,mouse:3,wheel:up\n");
}

// A stored choice that names no choice is shown as the combo's preview as it stands, "%" and "##"
// included; before, the preview was cut at its "##".
TEST_F(SettingsWindow, AChoicePreviewShowsTheStoredTextAsItStands) {
  OptionMods mods;
  mods.values["mode"] = "50% ##x";
  const TrelkLauncherCModProvider table = mods.table();
  items.record_text();
  bool whole = false, cut = false;
  follow({click_when_shown("Mods"),
          {[&](const LauncherModel* m) { return m->view == kViewMods && shows("Tuning##row"); },
           [&] { click("Tuning##row"); }},
          {[&, seen = 0](const LauncherModel*) mutable {
             return choice_combo(items, 0, 1, "mode") != nullptr && ++seen > 3;
           },
           [&] {
             whole = items.shows_text("50% ##x");
             cut = items.shows_text("50% ") && !whole;
           }}},
         true);
  EXPECT_EQ(run(&table), kRunQuit);
  EXPECT_EQ(reached, 3u) << "stopped at step " << reached;
  EXPECT_TRUE(whole) << (cut ? "the preview was cut at its \"##\"" : "no preview drawn");
}

// A provider's feature name, group and choice labels holding "##" are drawn whole, and the entry so
// captioned is the one a click chooses; before, each was cut at its "##".
TEST_F(SettingsWindow, ProviderLabelsHoldingHashesAreShownWhole) {
  OptionMods mods;
  mods.name = "Tuning ##fast";
  mods.group = "Extra ## set";
  mods.beta = "Beta ##2";
  const TrelkLauncherCModProvider table = mods.table();
  items.record_text();
  bool row = false, heading = false, entry = false;
  std::string page;
  follow({click_when_shown("Mods"),
          {[&](const LauncherModel* m) { return m->view == kViewMods && shows("Tuning ##fast##row"); },
           [&] {
             // The row's line begins with its switch; the heading's is marked as a header.
             row = items.shows_text("[ ] Tuning ##fast\n");
             page = items.text();
             heading = items.shows_text("### Extra ## set");
             click("Tuning ##fast##row");
           }},
          {[&, seen = 0](const LauncherModel*) mutable {
             return choice_combo(items, 0, 1, "mode") != nullptr && ++seen > 3;
           },
           [&] { click_item(*choice_combo(items, 0, 1, "mode")); }},
          {[&, seen = 0](const LauncherModel*) mutable { return shows("Beta ##2##entry") && ++seen > 2; },
           [&] {
             entry = items.shows_text("Beta ##2");
             click("Beta ##2##entry");
           }},
          {[&](const LauncherModel*) { return mods.values["mode"] == "b"; }, [] {}}},
         true);
  EXPECT_EQ(run(&table), kRunQuit);
  EXPECT_EQ(reached, 5u) << "stopped at step " << reached;
  EXPECT_TRUE(row) << "the feature row was cut at its \"##\"; the page read:\n" << page;
  EXPECT_TRUE(heading) << "the group heading was cut at its \"##\"";
  EXPECT_TRUE(entry) << "the choice entry was cut at its \"##\"";
}

// A feature's row names its package on a second line, which reads as a note on the feature and not as a
// second feature: in the window's picture the row's two lines of text are apart, and the package's is
// drawn dimmer than the feature's name.
TEST_F(SettingsWindow, AFeatureRowsPackageLineReadsAsANoteOnTheFeature) {
  OptionMods mods;
  mods.name = "HOME button lock";
  mods.package_name = "Gameplay";
  const TrelkLauncherCModProvider table = mods.table();
  const char* const row_label = "HOME button lock\nGameplay##row";
  std::vector<std::pair<int, int>> lines;  // each line's brightest pixel (r + g + b) and its rows
  follow({click_when_shown("Mods"),
          {[&, seen = 0](const LauncherModel* m) mutable {
             return m->view == kViewMods && shows(row_label) && ++seen > 4;
           },
           [&] {
             int count = 0;
             SDL_Window** windows = SDL_GetWindows(&count);
             SDL_Window* const window = count > 0 ? windows[0] : nullptr;
             SDL_free(windows);
             ASSERT_NE(window, nullptr);
             const auto shot = sablon::testing::capture_window<sablon::testing::Rgb>(window, folder.file("row.rgb"));
             const sablon::testing::ScreenItem& row = *items.find(row_label);
             const auto light = [&](int x, int y) {
               const auto& p = shot.pixels[static_cast<std::size_t>(y) * shot.width + static_cast<std::size_t>(x)];
               return p.r + p.g + p.b;
             };
             const int x0 = static_cast<int>(row.x0) + 2, x1 = static_cast<int>(row.x1) - 2;
             const int background = light(x1 - 1, static_cast<int>(row.y0) + 2);
             // Rows of pixels holding text, well lighter than the row's own background, as runs.
             bool in_line = false;
             for (int y = static_cast<int>(row.y0) + 1; y < static_cast<int>(row.y1) - 1; ++y) {
               int brightest = 0;
               for (int x = x0; x < x1; ++x) brightest = std::max(brightest, light(x, y));
               const bool text = brightest > background + 90;
               if (text && !in_line) lines.emplace_back(0, 0);
               if (text) lines.back() = {std::max(lines.back().first, brightest), lines.back().second + 1};
               in_line = text;
             }
           }}},
         true);
  EXPECT_EQ(run(&table), kRunQuit);
  EXPECT_EQ(reached, 2u) << "stopped at step " << reached;
  ASSERT_EQ(lines.size(), 2u) << "the row's text is not two lines apart";
  EXPECT_LT(lines[1].first, lines[0].first - 60) << "the package's line is as bright as the feature's name";
}

}  // namespace

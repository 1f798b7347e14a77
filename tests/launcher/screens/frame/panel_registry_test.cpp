// The panel registry against models built from the test host, with the console's page lists of the
// consoles under test.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "launcher/model/model.hpp"
#include "launcher/screens/frame/page_frame.hpp"
#include "launcher_host/hosted_model.hpp"

// The panels' own screens stand in from the screen harness; the registry only needs their addresses.

namespace {

using sablon::testing::LauncherTestHost;

using Built = sablon::testing::HostedModel;

// Holds more ids than any one console's dashboard lists, so availability decides what is composed
// from it. The closing nullptr is what ends a walk over such a list.
const char* const kDashboard[] = {"game", "controller", "save", "tpak", "identity", nullptr};

// The count walks to the row whose id is null, so the table must keep that end row, and adding a
// panel means changing the twelve here. Lookup is case-sensitive and gives null for a null id. A
// null panel is unavailable, while "game" is available even without a model.
TEST(PanelRegistry, HoldsTwelveRowsFoundByExactId) {
  int rows = 0;
  for (const LauncherPanel* p = launcher_panels_all(); p->id != nullptr; ++p) ++rows;
  EXPECT_EQ(rows, 12);
  EXPECT_EQ(launcher_panel_find("general"), nullptr);
  EXPECT_EQ(launcher_panel_find("Game"), nullptr);
  EXPECT_EQ(launcher_panel_find(nullptr), nullptr);
  ASSERT_NE(launcher_panel_find("controller_config"), nullptr);
  EXPECT_EQ(launcher_panel_find("controller_config")->group, 2);
  EXPECT_FALSE(launcher_panel_available(nullptr, nullptr));
  EXPECT_TRUE(launcher_panel_available(launcher_panel_find("game"), nullptr));
}

// A panel must pass two tests, being named in the page's list and being available for the model; a
// null list composes nothing.
TEST(PanelRegistry, ComposesOnlyListedAndAvailablePanels) {
  const char* const wii_dashboard[] = {"game", "controller", nullptr};
  Built wii("wii");
  EXPECT_NE(find_composed(wii_dashboard, "game", wii.model.get()), nullptr);
  EXPECT_EQ(find_composed(wii_dashboard, "save", wii.model.get()), nullptr) << "not listed";
  EXPECT_EQ(find_composed(nullptr, "game", wii.model.get()), nullptr);
  // The Wii host requires its common key, so its system panel is there without any BIOS.
  const char* const wii_settings[] = {"system", "video", "audio", nullptr};
  EXPECT_NE(find_composed(wii_settings, "system", wii.model.get()), nullptr);

  Built psx("psx");
  EXPECT_NE(find_composed(kDashboard, "save", psx.model.get()), nullptr) << "memory-card files are always there";
}

TEST(PanelRegistry, HostSystemItemsMakeTheSystemPanelAvailable) {
  Built gba("gba");
  // Takes away the media key and BIOS as grounds for the system panel, so that the host's item is
  // what is measured.
  gba.model->media_key_required = false;
  gba.model->bios_applies = false;
  const bool before = avail_system(gba.model.get());
  char buffer[16] = "";
  TrelkLauncherCHostSystemItem item{"Folder", nullptr, buffer, sizeof buffer, 0};
  TrelkLauncherCHostControls controls{};
  controls.system_items = &item;
  controls.system_item_count = 1;
  // The controls are registered without reference to a model, so they would outlast this test; the
  // nullptr call below withdraws them, and availability must return to the value noted before.
  trelk_launcher_set_host_controls(&controls);
  EXPECT_TRUE(avail_system(gba.model.get()));
  trelk_launcher_set_host_controls(nullptr);
  EXPECT_EQ(avail_system(gba.model.get()), before);
}

// Copies a null-terminated list into a vector so that comparisons look at the text and order of
// the ids rather than at pointers. A null list gives an empty vector.
std::vector<std::string> ids(const char* const* list) {
  std::vector<std::string> out;
  for (; list != nullptr && *list != nullptr; ++list) out.emplace_back(*list);
  return out;
}

TEST(PanelRegistry, EveryConsoleNamesItsPagesPanels) {
  using L = std::vector<std::string>;
  struct Row {
    const char* id;
    L dashboard, settings;
    int binding_columns;
  };
  const L common = {"game", "controller"}, with_save = {"game", "controller", "save"};
  // Order within a list counts, since the vectors are compared element by element: wii expects
  // "system" first, saturn expects it last.
  const Row rows[] = {
      {"saturn", common, {"video", "audio", "system"}, 0},
      {"smsgg", common, {"video", "audio"}, 1},
      {"3do", common, {"video", "audio", "system", "hotkeys"}, 0},
      {"cdi", common, {"video", "audio", "system"}, 1},
      {"vb", common, {"video", "audio", "hotkeys"}, 1},
      {"dreamcast-bios", with_save, {"video", "audio", "input"}, 0},
      {"dreamcast", with_save, {"video", "audio", "system", "input"}, 0},
      {"3ds", common, {"video", "audio"}, 0},
      {"wii", common, {"system", "video", "audio"}, 1},
      {"gamecube", with_save, {"system"}, 0},
      {"nds", {"game", "controller", "identity"}, {"video", "audio", "input"}, 0},
      {"gbc", common, {"video", "audio", "system"}, 2},
      {"gb", common, {"video", "audio", "system"}, 2},
      {"genesis", common, {"video", "audio"}, 1},
      {"nes", common, {"video", "audio", "system"}, 0},
      {"n64", {"game", "controller", "tpak"}, {"video", "audio"}, 1},
      {"gba", common, {"video", "audio", "system", "solar", "hotkeys"}, 1},
      {"psvita", common, {"video", "audio"}, 1},
      {"psp", common, {"system", "audio"}, 0},
      {"ps2", common, {"video", "audio"}, 1},
      {"psx", with_save, {"video", "audio", "input", "system", "hotkeys"}, 2},
      {"snes", common, {"video", "audio", "hotkeys"}, 1},
  };
  // Ties the table to the consoles the test host knows, so adding a console there fails here until
  // it gets a row.
  ASSERT_EQ(std::size(rows), sablon::testing::launcher_consoles().size());
  for (const Row& row : rows) {
    Built built(row.id);
    const LauncherSystemProfile* profile = built.model->system_profile;
    // Confirms that the model really carries this console's profile before its pages are compared;
    // otherwise every later mismatch would be misleading.
    ASSERT_STREQ(profile->console_id, row.id);
    EXPECT_EQ(ids(profile->dashboard_panels), row.dashboard) << row.id;
    EXPECT_EQ(ids(profile->settings_panels), row.settings) << row.id;
    EXPECT_EQ(ids(profile->config_panels), L{"controller_config"}) << row.id;
    EXPECT_EQ(profile->binding_columns, row.binding_columns) << row.id;
    // Each dashboard id must also resolve in the registry, which catches a misspelling that the
    // table and the profile happen to share.
    for (const char* const* id = profile->dashboard_panels; *id != nullptr; ++id)
      EXPECT_NE(launcher_panel_find(*id), nullptr) << row.id << " lists an unknown panel " << *id;
  }
}

TEST(PanelRegistry, TheTransferPakPanelWaitsForATransferPak) {
  Built n64("n64");
  n64.model->hide_player_tabs = true;
  const char* const* list = n64.model->system_profile->dashboard_panels;
  // Without ports the loop below would do nothing, and the absence of the panel would prove
  // little.
  ASSERT_GT(launcher_model_pak_ports(n64.model.get()), 0);
  for (int p = 0; p < launcher_model_pak_ports(n64.model.get()); ++p)
    launcher_model_set_n64_pak_kind(n64.model.get(), p, 0);
  EXPECT_EQ(find_composed(list, "tpak", n64.model.get()), nullptr);
  // Every port was set to kind 0 above, so this single change on the second port is what brings
  // the panel in. The kind is read back first, to tell a setting that did not take from a panel
  // that failed to appear.
  launcher_model_set_n64_pak_kind(n64.model.get(), 1, 1);
  ASSERT_EQ(launcher_model_n64_pak_kind(n64.model.get(), 1), 1);
  EXPECT_NE(find_composed(list, "tpak", n64.model.get()), nullptr);
}

}  // namespace

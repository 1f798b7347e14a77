// The panel registry against models built from the test host, with the console's page lists of the
// consoles under test.
#include <gtest/gtest.h>

#include <memory>

#include "launcher/model/model.hpp"
#include "launcher/screens/frame/page_frame.hpp"
#include "launcher_host/launcher_host.hpp"

// The panels' own screens stand in from the screen harness; the registry only needs their addresses.

namespace {

using sablon::testing::LauncherTestHost;

struct Built {
  std::unique_ptr<LauncherTestHost> host;
  std::unique_ptr<LauncherModel> model = std::make_unique<LauncherModel>();
  explicit Built(const char* console) : host(std::make_unique<LauncherTestHost>(console)) {
    launcher_model_init(model.get(), &host->settings, &host->config, nullptr);
  }
  ~Built() { launcher_model_release(model.get()); }
};

const char* const kDashboard[] = {"game", "controller", "save", "tpak", "identity", nullptr};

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
  gba.model->media_key_required = false;
  gba.model->bios_applies = false;
  const bool before = avail_system(gba.model.get());
  char buffer[16] = "";
  TrelkLauncherCHostSystemItem item{"Folder", nullptr, buffer, sizeof buffer, 0};
  TrelkLauncherCHostControls controls{};
  controls.system_items = &item;
  controls.system_item_count = 1;
  trelk_launcher_set_host_controls(&controls);
  EXPECT_TRUE(avail_system(gba.model.get()));
  trelk_launcher_set_host_controls(nullptr);
  EXPECT_EQ(avail_system(gba.model.get()), before);
}

}  // namespace

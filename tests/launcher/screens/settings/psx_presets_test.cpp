/*
 * Applies the Best and Faithful presets to a launcher model and checks which preset the resulting
 * values amount to. The fixture ties the model to a mod provider that records its calls, so a test
 * can compare both the calls and their order. Applying a preset changes options and switches
 * through that provider and the renderer in the model's settings. The current preset is worked out
 * from these values, so a later change to one of them turns it into Custom.
 */
#include "launcher/screens/settings/psx_presets.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "launcher/model/model.hpp"
#include "launcher/model/model_record.hpp"
#include "launcher_host/launcher_host.hpp"
#include "launcher_host/psx_mods.hpp"

namespace {

using sablon::testing::LauncherTestHost;

using sablon::testing::PsxMods;

class PsxPreset : public ::testing::Test {
 protected:
  void SetUp() override {
    host.config.mod_provider = &table;
    host.config.cap_renderer = 1;
    host.config.cap_interp_fps = 1;
    // No internal-resolution list of the host's own: the enhancement package's resolution is used.
    host.config.cap_internal_resolution = 0;
    launcher_model_init(m, &host.settings, &host.config, nullptr);
    // Mods open once a verified disc is loaded.
    m->rom_loaded = true;
    std::snprintf(m->rom_path, sizeof m->rom_path, "%s", "/games/game.cue");
    m->disc_verdict = 1;
  }
  // Runs before the members are destroyed, so the model is released while the provider table and
  // the host still exist.
  void TearDown() override { launcher_model_release(m); }

  PsxMods mods;
  // Made from mods, which therefore has to be declared first.
  TrelkLauncherCModProvider table = mods.table();
  LauncherTestHost host{"psx"};
  std::unique_ptr<LauncherModel> model = std::make_unique<LauncherModel>();
  LauncherModel* m = model.get();
};

TEST_F(PsxPreset, BestMakesTheOrderedCallsAndOneChangedOptionMakesItCustom) {
  ASSERT_TRUE(psx_preset_available(m));
  psx_apply_preset(m, true);
  // The texture filter offers only one of its two values and "dithering" both: only rows whose
  // option offers both values are set, in the table's order, then the switches.
  EXPECT_EQ(mods.calls, (std::vector<std::string>{
                            "option image-filtering smoothing=smooth",
                            "option display video.geometry_correction=true",
                            "option display video.dithering=fine",
                            "option display video.anisotropic_filtering=16",
                            "option display video.bloom=0",
                            "option internal-resolution resolution=4x",
                            "switch image-filtering=1",
                            "switch pgxp=0",
                            "switch internal-resolution=1",
                        }));
  EXPECT_EQ(m->settings.renderer_index, 1);
  EXPECT_STREQ(psx_current_preset(m), "Best");

  // Changed directly in the provider, past the launcher, and still noticed.
  mods.find("psx.runtime.settings", "display")->options[2].value = "8";
  EXPECT_STREQ(psx_current_preset(m), "Custom");
  psx_apply_preset(m, false);
  EXPECT_STREQ(psx_current_preset(m), "Faithful");
  // The provider's options still hold the Faithful values here, so the renderer alone makes the
  // difference.
  m->settings.renderer_index = 0;
  EXPECT_STREQ(psx_current_preset(m), "Custom") << "every option Faithful, but the renderer is not";
}

TEST_F(PsxPreset, WithoutTheRendererChoiceThereIsNoPreset) {
  m->cap_renderer = false;
  EXPECT_FALSE(psx_preset_available(m));
  // Without the renderer choice, applying does nothing at all: the provider gets no call, not even
  // for options it could set.
  psx_apply_preset(m, true);
  EXPECT_TRUE(mods.calls.empty());
  EXPECT_STREQ(psx_current_preset(m), "Custom");
}

}  // namespace

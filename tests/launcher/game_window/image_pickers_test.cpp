// The game-image pick request: its title, the host's patterns with their gaps closed, and where it starts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "../model/model_fixture.hpp"
#include "launcher/model/model_record.hpp"
#include "launcher/screens/game/game_panels.hpp"
#include "launcher_host/launcher_host.hpp"
#include "plain_theme.hpp"
#include "support/scoped_environment.hpp"
#include "temporary_folder.hpp"

namespace {

using sablon::testing::LauncherTestHost;
using sablon::testing::ModelHolder;
using sablon::testing::TemporaryFolder;

// Each test gets its own host, model and temporary folder, with no image chosen and no hint set,
// so a request's start path depends only on what the test itself puts in place.
class RomPickRequest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_.config.rom_sources = nullptr;
    // The model is given the addresses of the host's settings and config, so host_ is declared
    // before m_ and is destroyed after it.
    m_.init(&host_.settings, &host_.config);
    m_->rom_path[0] = '\0';
    sablon::testing::unset_environment("TRELK_DISC_HINT");
  }
  // The environment belongs to the whole process, so a hint left set here would reach later tests.
  void TearDown() override { sablon::testing::unset_environment("TRELK_DISC_HINT"); }
  LauncherTestHost host_{"snes"};
  ModelHolder m_;
  TemporaryFolder folder_{"rom-pick"};
};

TEST_F(RomPickRequest, TitleAndPatterns) {
  // The nulls are counted entries: a count of 4 covers two patterns and two gaps, and yields two
  // filters in their original order.
  const char* patterns[] = {"*.sfc", nullptr, "*.smc", nullptr};
  const PickRequest request = rom_pick_request(m_.get(), nullptr, patterns, 4, "SNES ROM", true);
  EXPECT_EQ(request.title, "Select game file");
  EXPECT_EQ(request.filters, (std::vector<std::string>{"*.sfc", "*.smc"}));
  EXPECT_EQ(request.filter_label, "SNES ROM");
  EXPECT_TRUE(request.from_setup);
  EXPECT_EQ(request.mode, kPickOpenFile);
  EXPECT_FALSE(request.allow_folder);
  EXPECT_FALSE(request.on_pick);
  // An empty title falls back to the default just as a null one does.
  EXPECT_EQ(rom_pick_request(m_.get(), "", patterns, 0, nullptr, false).title, "Select game file");
  EXPECT_TRUE(rom_pick_request(m_.get(), "Select ROM", patterns, 0, nullptr, false).filters.empty());
  // A null array yields no filters even with a count of 3, and a negative count yields none
  // either.
  EXPECT_TRUE(rom_pick_request(m_.get(), "Select ROM", nullptr, 3, nullptr, false).filters.empty());
  EXPECT_TRUE(rom_pick_request(m_.get(), "Select ROM", patterns, -2, nullptr, false).filters.empty());
  EXPECT_EQ(rom_pick_request(m_.get(), "Select ROM", patterns, 1, nullptr, false).filter_label, "");
}

TEST_F(RomPickRequest, StartsAtTheImageElseAtTheHintedFile) {
  touch(folder_.file("hint.sfc"));
  touch(folder_.file("chosen.sfc"));
  // Each call builds a new request, so it sees the hint and image path as they stand at that
  // moment.
  const auto start = [&] { return rom_pick_request(m_.get(), "t", nullptr, 0, nullptr, false).start_path; };
  EXPECT_EQ(start(), "");
  // The hint counts only when it names an existing file.
  for (const std::string& hint : {folder_.path().string(), folder_.file("missing.sfc")}) {
    sablon::testing::set_environment("TRELK_DISC_HINT", hint.c_str());
    // The first hint exists but is a folder, the second names nothing on disk.
    EXPECT_EQ(start(), "") << hint;
  }
  sablon::testing::set_environment("TRELK_DISC_HINT", folder_.file("hint.sfc").c_str());
  EXPECT_EQ(start(), folder_.file("hint.sfc"));
  // The chosen image wins while it exists; a vanished one falls back to the hint.
  std::snprintf(m_->rom_path, sizeof m_->rom_path, "%s", folder_.file("chosen.sfc").c_str());
  EXPECT_EQ(start(), folder_.file("chosen.sfc"));
  // gone.sfc was never created, and the hint set earlier is still in force.
  std::snprintf(m_->rom_path, sizeof m_->rom_path, "%s", folder_.file("gone.sfc").c_str());
  EXPECT_EQ(start(), folder_.file("hint.sfc"));
}

}  // namespace

// The model's matching of players to pads, on device lists that the launcher's own polling builds from
// SDL's virtual gamepads. Virtual pads have no device node and no serial, so they come without an
// identity: the player who picks one remembers it as "manual", found again through its slot alone.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <memory>

#include "launcher/model/model.hpp"
#include "launcher/shell/input.hpp"
#include "launcher_host/launcher_host.hpp"
#include "support/virtual_gamepads.hpp"

namespace {

class LauncherPadMatching : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_GAMEPAD)) << SDL_GetError();
    host.config.players = 4;
    model = std::make_unique<LauncherModel>();
    launcher_model_init(model.get(), &host.settings, &host.config, nullptr);
  }
  void TearDown() override {
    launcher_model_release(model.get());
    launcher_input_shutdown();
    pads.clear();
    SDL_QuitSubSystem(SDL_INIT_GAMEPAD);
  }
  SDL_JoystickID attach(const char* name) { return pads.attach(name); }
  void detach(SDL_JoystickID id) { pads.detach(id); }
  // One frame as the launcher runs it: poll, then match.
  int frame() {
    count = launcher_input_poll(list, kLauncherMaxPads, false);
    launcher_model_sync_physical_sources(model.get(), list, count);
    return count;
  }
  const LauncherInputDevice* listed(SDL_JoystickID id) const {
    for (int i = 0; i < count; ++i)
      if (list[i].instance_id == id) return &list[i];
    return nullptr;
  }

  sablon::testing::LauncherTestHost host{"wii"};
  std::unique_ptr<LauncherModel> model;
  sablon::testing::VirtualGamepads pads;
  LauncherInputDevice list[kLauncherMaxPads]{};
  int count = 0;
};

TEST_F(LauncherPadMatching, TwoPadsOfOneNameAreNumberedAndTheLowerSeatWins) {
  const SDL_JoystickID first = attach("Pad Pro");
  const SDL_JoystickID second = attach("Pad Pro");
  ASSERT_EQ(frame(), 2);
  ASSERT_STREQ(list[0].identity, "");
  launcher_model_set_physical_source(model.get(), 0, listed(second));
  launcher_model_set_physical_source(model.get(), 1, listed(first));
  EXPECT_STREQ(model->settings.controller_identity[0], "manual");
  frame();
  EXPECT_EQ(model->gamepad_instance[0], static_cast<int>(second));
  EXPECT_STREQ(model->gamepad_label[0], "Pad Pro (2)");
  EXPECT_EQ(model->gamepad_instance[1], static_cast<int>(first));
  EXPECT_STREQ(model->gamepad_label[1], "Pad Pro (1)");
  // Both seats remembering the same pad: the lower seat gets it, the other waits under its name.
  launcher_model_set_physical_source(model.get(), 1, listed(second));
  frame();
  EXPECT_EQ(model->gamepad_instance[0], static_cast<int>(second));
  EXPECT_EQ(model->gamepad_instance[1], 0);
  EXPECT_STREQ(model->gamepad_label[1], "Pad Pro");
}

TEST_F(LauncherPadMatching, AManualPadIsFoundAgainOnlyThroughItsSlot) {
  const SDL_JoystickID pad = attach("Generic Pad");
  ASSERT_EQ(frame(), 1);
  launcher_model_set_physical_source(model.get(), 0, listed(pad));
  EXPECT_STREQ(model->settings.controller_identity[0], "manual");
  frame();
  EXPECT_EQ(model->gamepad_instance[0], static_cast<int>(pad));
  EXPECT_STREQ(launcher_model_player_src_label(model.get(), 0), "Generic Pad");
  // Unplugged and plugged in again, the pad comes back under a new instance id: a manual pad has nothing
  // stable to be known by, so the player keeps waiting for its slot.
  detach(pad);
  ASSERT_EQ(frame(), 0);
  EXPECT_EQ(model->gamepad_instance[0], 0);
  const SDL_JoystickID again = attach("Generic Pad");
  ASSERT_NE(again, pad);
  ASSERT_EQ(frame(), 1);
  EXPECT_EQ(model->gamepad_instance[0], 0);
  EXPECT_STREQ(model->gamepad_label[0], "Generic Pad");
  EXPECT_EQ(model->settings.controller_slot[0], static_cast<int>(pad) + 1);
  // Choosing it again binds the new slot.
  launcher_model_set_physical_source(model.get(), 0, listed(again));
  frame();
  EXPECT_EQ(model->gamepad_instance[0], static_cast<int>(again));
}

}  // namespace

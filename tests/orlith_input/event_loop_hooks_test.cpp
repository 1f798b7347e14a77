/*
 * Drives the input layer through the function pointers in window::input_hooks(), as the event loop
 * would. Installing fills the table; the test then sends a controller, a wheel movement and key
 * events through it and reads the outcome back from the input layer's own functions. TearDown
 * uninstalls again, so the process-wide table does not carry over into the next test.
 */
#include "renderer/orlith/input/event_loop_hooks.hpp"

#include <SDL3/SDL_scancode.h>
#include <gtest/gtest.h>

#include <array>

#include "orlith_input/virtual_pads.hpp"
#include "renderer/orlith/input/pad.hpp"
#include "renderer/orlith/window/event_loop.hpp"

namespace orlith::input {
namespace {

class EventLoopHooksTest : public VirtualPadTest {
 protected:
  void TearDown() override {
    uninstall_event_loop_hooks();
    reset_pad_state();
    VirtualPadTest::TearDown();
  }
};

// What the event loop calls reaches the registry, the wheel store and the PAD key latch.
TEST_F(EventLoopHooksTest, TheEventLoopReachesTheInputLayer) {
  install_event_loop_hooks();
  const window::InputHooks& hooks = window::input_hooks();
  ASSERT_NE(hooks.add_controller, nullptr);
  const SDL_JoystickID pad = attach(0x045E, 0x02EA, "Pad");
  EXPECT_EQ(hooks.add_controller(pad), static_cast<int>(pad));
  EXPECT_EQ(controller_count(), 1u);
  hooks.remove_controller(pad);
  EXPECT_EQ(controller_count(), 0u);

  hooks.set_mouse_scroll(1.5f, -2.0f);
  float x = 0, y = 0;
  get_mouse_scroll(x, y);
  EXPECT_EQ(x, 1.5f);
  EXPECT_EQ(y, -2.0f);

  reset_pad_state();
  PADInit();
  PADSetKeyboardActive(3, true);
  ASSERT_TRUE(PADSetKeyButtonBinding(3, {SDL_SCANCODE_RETURN, static_cast<std::uint16_t>(kMorvikNativeGxPadStart), 0}));
  // Press and release both arrive before PADRead, yet the press still has to show in the status.
  hooks.latch_key(SDL_SCANCODE_RETURN, true);
  hooks.latch_key(SDL_SCANCODE_RETURN, false);
  hooks.latch_key(0xFFFFFFFFu, true);  // no such scancode
  std::array<PADPortStatus, kPortCount> status{};
  PADRead(status.data());
  EXPECT_EQ(status[3].button, kMorvikNativeGxPadStart);

  uninstall_event_loop_hooks();
  EXPECT_EQ(window::input_hooks().latch_key, nullptr);
}

}  // namespace
}  // namespace orlith::input

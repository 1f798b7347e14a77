/*
 * Checks the plain functions behind the session pad and pointer with made-up input, so neither SDL
 * nor a window has to be started. A key array becomes a pad through fallback_keyboard(), and
 * merge_fallback_gamepad() then lays a gamepad reading over that same pad, so the order of the two
 * calls matters. The pointer tests map a window position through the picture's viewport to a range
 * of 0 to 65535.
 */
#include "renderer/orlith/input/session_pad.hpp"

#include <SDL3/SDL_mouse.h>
#include <SDL3/SDL_scancode.h>
#include <gtest/gtest.h>

#include "renderer/orlith/gpu/surface.hpp"

namespace morvik::session_input {
namespace {

using Keys = std::array<bool, SDL_SCANCODE_COUNT>;

// A direction key moves a stick by 100 from its centre at 128, giving 228 or 28. Opposite keys
// cancel out to 128.
TEST(FallbackPad, KeyboardLayout) {
  Keys keys{};
  EXPECT_EQ(fallback_keyboard(keys.data()).stick_x, 128);
  keys[SDL_SCANCODE_RIGHT] = true;
  EXPECT_EQ(fallback_keyboard(keys.data()).stick_x, 228);
  keys[SDL_SCANCODE_LEFT] = true;
  EXPECT_EQ(fallback_keyboard(keys.data()).stick_x, 128);
  keys[SDL_SCANCODE_RIGHT] = false;
  EXPECT_EQ(fallback_keyboard(keys.data()).stick_x, 28);
  keys = {};
  keys[SDL_SCANCODE_I] = keys[SDL_SCANCODE_J] = keys[SDL_SCANCODE_X] = keys[SDL_SCANCODE_S] = true;
  // The letters do not match the pad's names: the X key is button A, the A key is Z, and S is L
  // with a full trigger.
  keys[SDL_SCANCODE_RETURN] = keys[SDL_SCANCODE_KP_8] = keys[SDL_SCANCODE_A] = true;
  const MorvikNativeGxPortState pad = fallback_keyboard(keys.data());
  EXPECT_EQ(pad.substick_y, 228);
  EXPECT_EQ(pad.substick_x, 28);
  EXPECT_EQ(pad.buttons, kMorvikNativeGxPadA | kMorvikNativeGxPadL | kMorvikNativeGxPadStart | kMorvikNativeGxPadUp |
                             kMorvikNativeGxPadZ);
  EXPECT_EQ(pad.trigger_l, 255);
  EXPECT_EQ(pad.trigger_r, 0);
}

TEST(FallbackPad, GamepadOverTheKeyboard) {
  Keys keys{};
  // Held in every row, so stick_x starts at 28 and shows whether the gamepad replaced it.
  keys[SDL_SCANCODE_LEFT] = true;
  struct Case {
    SDL_GamepadAxis axis;
    std::int16_t value;
    // A pointer to member, so that one loop can check a different output in each row.
    std::uint8_t MorvikNativeGxPortState::* field;
    std::uint8_t expected;
  };
  // Sticks follow 128 + value / 256 and triggers value / 128. SDL counts Y downwards, so Y is
  // negated: -32768 would give 256 and is capped at 255, while 32767 gives 128 - 127 = 1. 29440 /
  // 128 is exactly 230, one step less falls to 229, and a negative trigger counts as 0.
  const Case cases[] = {
      {SDL_GAMEPAD_AXIS_LEFTX, -4095, &MorvikNativeGxPortState::stick_x, 28},  // inside the dead zone: the key stands
      {SDL_GAMEPAD_AXIS_LEFTX, -4096, &MorvikNativeGxPortState::stick_x, 112},
      {SDL_GAMEPAD_AXIS_LEFTY, -32768, &MorvikNativeGxPortState::stick_y, 255},
      {SDL_GAMEPAD_AXIS_LEFTY, 32767, &MorvikNativeGxPortState::stick_y, 1},
      {SDL_GAMEPAD_AXIS_RIGHTX, 32767, &MorvikNativeGxPortState::substick_x, 255},
      {SDL_GAMEPAD_AXIS_LEFT_TRIGGER, 29440, &MorvikNativeGxPortState::trigger_l, 230},
      {SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 29439, &MorvikNativeGxPortState::trigger_r, 229},
      {SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, -20000, &MorvikNativeGxPortState::trigger_r, 0},
  };
  for (const Case& c : cases) {
    // A fresh pad for each row, because the merge changes it in place.
    MorvikNativeGxPortState pad = fallback_keyboard(keys.data());
    GamepadReading reading;
    reading.axes[c.axis] = c.value;
    merge_fallback_gamepad(pad, reading);
    EXPECT_EQ(pad.*c.field, c.expected) << c.axis << " " << c.value;
  }
  MorvikNativeGxPortState pad = fallback_keyboard(keys.data());
  GamepadReading reading;
  // 230 is enough to press L as a button, while 229 on the right does not press R.
  reading.axes[SDL_GAMEPAD_AXIS_LEFT_TRIGGER] = 29440;
  reading.axes[SDL_GAMEPAD_AXIS_RIGHT_TRIGGER] = 29439;
  // One bit per button, at the position of its SDL number.
  reading.buttons =
      1u << SDL_GAMEPAD_BUTTON_SOUTH | 1u << SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER | 1u << SDL_GAMEPAD_BUTTON_DPAD_DOWN;
  merge_fallback_gamepad(pad, reading);
  EXPECT_EQ(pad.buttons, kMorvikNativeGxPadA | kMorvikNativeGxPadZ | kMorvikNativeGxPadDown | kMorvikNativeGxPadL);

  // S with the trigger at rest keeps the key's full trigger and L.
  keys[SDL_SCANCODE_S] = true;
  pad = fallback_keyboard(keys.data());
  merge_fallback_gamepad(pad, GamepadReading{});
  EXPECT_EQ(pad.trigger_l, 255);
  EXPECT_TRUE(pad.buttons & kMorvikNativeGxPadL);
}

// The pointer over a 4:3 picture pillarboxed in a 1280 x 720 window, placed as the presentation places it.
TEST(SessionPointer, FollowsThePillarboxedPicture) {
  // The window size stays at 1280 x 720 while the pixel size doubles, as on a high density
  // display. Mouse positions are in window units, so both scales must give the same results.
  for (const std::uint32_t scale : {1u, 2u}) {
    const OrlithWindowSize size{1280, 720, 640, 528, 1280 * scale, 720 * scale, static_cast<float>(scale)};
    // 720 * 4 / 3 is 960 wide, which leaves (1280 - 960) / 2 = 160 on each side. At scale 2 these
    // are 1920 and 320.
    const orlith::webgpu::Viewport image = orlith::webgpu::calculate_present_viewport(1280 * scale, 720 * scale, 4, 3);
    ASSERT_FLOAT_EQ(image.left, 160.0f * scale);
    ASSERT_FLOAT_EQ(image.width, 960.0f * scale);

    EXPECT_FALSE(pointer_over_image(100, 300, 0, size, image).valid) << "left bar";
    EXPECT_FALSE(pointer_over_image(1200, 300, 0, size, image).valid) << "right bar";
    // The left and top edges belong to the picture and map to 0.
    const Pointer corner = pointer_over_image(160, 0, SDL_BUTTON_LMASK | SDL_BUTTON_MMASK, size, image);
    EXPECT_TRUE(corner.valid);
    EXPECT_EQ(corner.x, 0);
    EXPECT_EQ(corner.y, 0);
    EXPECT_EQ(corner.buttons, kMorvikNativeGxPointerLeft | kMorvikNativeGxPointerMiddle);
    // 959.9 / 960 * 65535 is about 65528, close to the end of the range.
    const Pointer far = pointer_over_image(1119.9f, 719.9f, SDL_BUTTON_RMASK, size, image);
    EXPECT_TRUE(far.valid);
    EXPECT_GT(far.x, 65500);
    EXPECT_GT(far.y, 65500);
    EXPECT_EQ(far.buttons, kMorvikNativeGxPointerRight);
    // 160 + 960 = 1120 is the first position past the picture, so the right edge is exclusive.
    EXPECT_FALSE(pointer_over_image(1120, 300, 0, size, image).valid);
    const Pointer middle = pointer_over_image(640, 360, 0, size, image);
    EXPECT_EQ(middle.x, 32768);  // lround(480 / 960 * 65535)
    EXPECT_EQ(middle.y, 32768);
  }
}

TEST(SessionPointer, NothingWithoutASizeOrAFinitePosition) {
  const OrlithWindowSize size{1280, 720, 640, 528, 1280, 720, 1};
  const orlith::webgpu::Viewport image{0, 0, 1280, 720, 0, 1};
  // The valid case comes first, so each failure below is down to the one argument that differs.
  EXPECT_TRUE(pointer_over_image(10, 10, 0, size, image).valid);
  EXPECT_FALSE(pointer_over_image(NAN, 10, 0, size, image).valid);
  EXPECT_FALSE(pointer_over_image(10, INFINITY, 0, size, image).valid);
  // No window width here, no pixel width in the next line, and a picture without a size in the
  // last.
  EXPECT_FALSE(pointer_over_image(10, 10, 0, OrlithWindowSize{0, 720, 640, 528, 1280, 720, 1}, image).valid);
  EXPECT_FALSE(pointer_over_image(10, 10, 0, OrlithWindowSize{1280, 720, 640, 528, 0, 720, 1}, image).valid);
  EXPECT_FALSE(pointer_over_image(10, 10, 0, size, orlith::webgpu::Viewport{}).valid);
}

}  // namespace
}  // namespace morvik::session_input

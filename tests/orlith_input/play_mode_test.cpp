#include "renderer/orlith/input/play_mode.hpp"

#include <SDL3/SDL_scancode.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace morvik::keyboard_mouse {
namespace {

constexpr std::uint32_t kLeft = 1u << 0;
constexpr std::uint32_t kRight = 1u << 2;

// A stand-in for the window's relative mouse mode: whether it is on, whether it may be entered, and the
// motion the next read returns.
struct FakeCapture {
  static inline bool relative = false;
  static inline bool refuse = false;
  static inline int entered = 0;
  static inline float dx = 0;
  static inline float dy = 0;
  static constexpr MouseCapture capture{
      [](SDL_Window*, bool on) {
        if (on && refuse) return false;
        if (on) ++entered;
        relative = on;
        return true;
      },
      [](float& x, float& y) {
        x = dx;
        y = dy;
        dx = dy = 0;
      },
  };
};

class PlayModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeCapture::relative = FakeCapture::refuse = false;
    FakeCapture::entered = 0;
    FakeCapture::dx = FakeCapture::dy = 0;
    controls_.play.bindingsLoaded = true;
  }
  // One pump with focus: the polled state (neutral here) and then the step.
  void step(std::uint32_t mouse = 0, bool focus = true) {
    port_ = {0, 0x80, 0x80, 0x80, 0x80, 0, 0, {0, 0}};
    play_step(controls_, port_, focus ? keys_.data() : nullptr, window(), mouse, FakeCapture::capture);
  }
  void renew() { controls_.play.lease = kLeasePumps; }
  static SDL_Window* window() { return reinterpret_cast<SDL_Window*>(0x1000); }  // never dereferenced

  MouseControls controls_;
  MorvikNativeGxPortState port_{};
  std::array<bool, SDL_SCANCODE_COUNT> keys_{};
};

TEST_F(PlayModeTest, MovementWithTheDiagonalFactor) {
  renew();
  keys_[SDL_SCANCODE_W] = keys_[SDL_SCANCODE_D] = true;
  step();
  EXPECT_EQ(port_.stick_x, 218);  // 128 + lroundf(127 * 0.70710677)
  EXPECT_EQ(port_.stick_y, 218);
  EXPECT_FLOAT_EQ(controls_.play.output.move_x, kDiagonal);
  keys_[SDL_SCANCODE_D] = false;
  step();
  EXPECT_EQ(port_.stick_x, 128);
  EXPECT_EQ(port_.stick_y, 255);
  keys_[SDL_SCANCODE_S] = keys_[SDL_SCANCODE_A] = true;  // forward and back cancel, so no diagonal
  step();
  EXPECT_EQ(port_.stick_y, 128);
  EXPECT_EQ(port_.stick_x, 1);
  EXPECT_FLOAT_EQ(controls_.play.output.move_x, -1.0f);
}

TEST_F(PlayModeTest, ButtonsOfBothLayouts) {
  renew();
  keys_[SDL_SCANCODE_SPACE] = keys_[SDL_SCANCODE_LCTRL] = keys_[SDL_SCANCODE_F] = keys_[SDL_SCANCODE_TAB] = true;
  keys_[SDL_SCANCODE_3] = keys_[SDL_SCANCODE_1] = true;  // select-up wins over select-left
  step();
  EXPECT_EQ(port_.buttons, kMorvikNativeGxPadB | kMorvikNativeGxPadX | kMorvikNativeGxPadL | kMorvikNativeGxPadZ);
  EXPECT_EQ(port_.trigger_l, 255);
  EXPECT_EQ(port_.substick_y, 255);
  EXPECT_EQ(port_.substick_x, 128);
  EXPECT_EQ(controls_.play.output.aiming, 1);

  controls_.play.alternate = true;
  keys_ = {};
  keys_[SDL_SCANCODE_F] = keys_[SDL_SCANCODE_E] = keys_[SDL_SCANCODE_LSHIFT] = true;
  step();
  // Lock-on does nothing here; Shift is alternate-b, E alternate-y.
  EXPECT_EQ(port_.buttons, kMorvikNativeGxPadB | kMorvikNativeGxPadY);
  EXPECT_EQ(port_.trigger_l, 0);
  EXPECT_EQ(controls_.play.output.aiming, 0);
}

TEST_F(PlayModeTest, TheCapturingClickIsNotAlsoFire) {
  renew();
  step(kLeft);
  EXPECT_TRUE(controls_.play.captured);
  EXPECT_TRUE(FakeCapture::relative);
  EXPECT_EQ(port_.buttons & kMorvikNativeGxPadA, 0u);
  renew();
  step(kLeft);  // still the same click
  EXPECT_EQ(port_.buttons & kMorvikNativeGxPadA, 0u);
  renew();
  step(0);
  renew();
  step(kLeft);
  EXPECT_EQ(port_.buttons & kMorvikNativeGxPadA, kMorvikNativeGxPadA);
  renew();
  step(kRight);  // missile and alternate-hold share the right button; the standard layout has missile
  EXPECT_EQ(port_.buttons & (kMorvikNativeGxPadY | kMorvikNativeGxPadR), kMorvikNativeGxPadY);
  EXPECT_EQ(FakeCapture::entered, 1);
}

TEST_F(PlayModeTest, ARefusedCaptureGivesNoLookAndNoMouseButtons) {
  FakeCapture::refuse = true;
  renew();
  FakeCapture::dx = 10;
  step(kLeft);
  EXPECT_FALSE(controls_.play.captured);
  EXPECT_EQ(controls_.play.output.look_x, 0.0f);
  renew();
  step(kRight);
  EXPECT_EQ(port_.buttons, 0u);
  FakeCapture::refuse = false;
  renew();
  step(0);
  renew();
  step(kLeft);  // a later fresh click tries again
  EXPECT_TRUE(controls_.play.captured);
}

TEST_F(PlayModeTest, LookFollowsSensitivityAndInversion) {
  controls_.settings.sensitivity = 200;
  renew();
  step(kLeft);
  FakeCapture::dx = 10;
  FakeCapture::dy = 4;
  renew();
  step(kLeft);
  EXPECT_NEAR(controls_.play.output.look_x, -10 * 2 * 0.0013089969, 1e-6);
  EXPECT_NEAR(controls_.play.output.look_y, -4 * 2 * 0.0013089969, 1e-6);
  controls_.settings.invert = true;
  FakeCapture::dy = 4;
  renew();
  step(kLeft);
  EXPECT_NEAR(controls_.play.output.look_y, 0, 1e-6);
  controls_.play.alternate = true;
  FakeCapture::dx = 50;
  renew();
  step(kLeft);
  EXPECT_NEAR(controls_.play.output.look_x, -10 * 2 * 0.0013089969, 1e-6);  // read and dropped
  EXPECT_EQ(FakeCapture::dx, 0.0f);
}

TEST_F(PlayModeTest, CycleCountsEachPressOnce) {
  keys_[SDL_SCANCODE_R] = true;
  for (int i = 0; i < 5; ++i) {
    renew();
    step();
  }
  EXPECT_EQ(controls_.play.output.cycle_step, 1);
  keys_[SDL_SCANCODE_R] = false;
  keys_[SDL_SCANCODE_Q] = true;
  renew();
  step();
  EXPECT_EQ(controls_.play.output.cycle_step, -1);
  keys_[SDL_SCANCODE_R] = true;  // the new press of cycle-next while cycle-previous is held
  renew();
  step();
  EXPECT_EQ(controls_.play.output.cycle_step, 1);
}

TEST_F(PlayModeTest, TheLeaseRunsOutIntoMenusAndReleasesTheMouse) {
  renew();
  step(kLeft);
  ASSERT_TRUE(controls_.play.captured);
  for (int i = 1; i < kLeasePumps; ++i) step();
  EXPECT_EQ(controls_.play.lease, 0);
  EXPECT_TRUE(FakeCapture::relative);
  keys_[SDL_SCANCODE_W] = true;
  step();
  EXPECT_FALSE(FakeCapture::relative);
  EXPECT_FALSE(controls_.play.captured);
  EXPECT_EQ(port_.stick_y, 228);  // menu navigation: 128 + 100

  // Confirm held over from play counts only after a release.
  keys_ = {};
  keys_[SDL_SCANCODE_SPACE] = true;
  controls_.play.previousConfirm = true;
  step();
  EXPECT_EQ(port_.buttons & kMorvikNativeGxPadA, 0u);
  keys_[SDL_SCANCODE_SPACE] = false;
  step();
  keys_[SDL_SCANCODE_SPACE] = true;
  step();
  EXPECT_EQ(port_.buttons & kMorvikNativeGxPadA, kMorvikNativeGxPadA);
  step();
  EXPECT_EQ(port_.buttons & kMorvikNativeGxPadA, kMorvikNativeGxPadA);  // and follows the key while it is down
  keys_[SDL_SCANCODE_BACKSPACE] = true;
  step();
  EXPECT_EQ(port_.buttons & kMorvikNativeGxPadB, kMorvikNativeGxPadB);
}

TEST_F(PlayModeTest, EscapePausesAndResumes) {
  renew();
  step(kLeft);
  keys_[SDL_SCANCODE_W] = true;
  keys_[SDL_SCANCODE_ESCAPE] = true;
  step();
  EXPECT_TRUE(controls_.play.paused);
  EXPECT_FALSE(FakeCapture::relative);
  EXPECT_EQ(port_.stick_y, 128);
  const std::int32_t lease = controls_.play.lease;
  keys_[SDL_SCANCODE_ESCAPE] = false;
  step();
  EXPECT_EQ(port_.stick_y, 128);  // neutral on every pump while paused
  EXPECT_EQ(controls_.play.lease, lease - 1);
  controls_.play.lease = 0;
  keys_[SDL_SCANCODE_ESCAPE] = true;
  step();  // paused, so Escape resumes even without a lease
  EXPECT_FALSE(controls_.play.paused);
  renew();
  step();  // Escape still held on the following pump ends the lease
  EXPECT_EQ(controls_.play.lease, 0);
  EXPECT_FALSE(controls_.play.paused);
}

TEST_F(PlayModeTest, LosingFocusEndsTheLeaseAndKeepsThePolledState) {
  renew();
  step(kLeft);
  port_ = {};
  port_.buttons = kMorvikNativeGxPadStart;
  play_step(controls_, port_, nullptr, window(), kLeft, FakeCapture::capture);
  EXPECT_EQ(port_.buttons, kMorvikNativeGxPadStart);
  EXPECT_EQ(controls_.play.lease, 0);
  EXPECT_FALSE(FakeCapture::relative);
  EXPECT_FALSE(controls_.play.captured);
}

}  // namespace
}  // namespace morvik::keyboard_mouse

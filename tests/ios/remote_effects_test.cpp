/*
 * Checks how axis values become bytes and signed halves outside a dead zone, and when the haptics
 * mixer calls its send callback. The mixer tests set effects on slots, route slots to devices and
 * tick with explicit times, so results don't depend on a real clock. Sends collect in a vector,
 * and later steps build on the state earlier ones left in the mixer.
 */
#include "ios/effects/remote_effects.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <tuple>
#include <vector>

namespace {

TEST(RemoteEffects, AxesMapWithTheirDeadZones) {
  // Mode 1 keeps the raw scale past the dead zone: 3276 at 10 percent gives 128 + 12 = 140. Mode 0
  // rescales from its edge, so 3278 still gives 128.
  const std::tuple<int, int, int, int> u8_cases[] = {
      {0, 40, 1, 128},      {0, 0, 0, 128},       {32767, 0, 1, 255},   {-32768, 0, 1, 0},    {3276, 10, 1, 140},
      {3275, 10, 1, 128},   {-3276, 10, 1, 116},  {32767, 100, 0, 128}, {32767, 0, 0, 255},   {-32768, 0, 0, 0},
      {16384, 0, 0, 191},   {3277, 10, 0, 128},   {3278, 10, 0, 128},   {32767, 10, 0, 255},  {-32767, 10, 0, 0},
      {32767, 150, 1, 255}, {32766, 150, 1, 128}, {INT_MIN, 0, 0, 0},   {INT_MAX, 0, 0, 255}, {INT_MIN, 0, 1, 0},
  };
  for (auto [value, percent, mode, expected] : u8_cases) {
    EXPECT_EQ(qn_axis_u8(value, percent, mode) & 0xFF, expected) << value << " " << percent << " " << mode;
  }
  // 95 percent behaves as 90: the dead zone ends at 29491.
  EXPECT_EQ(qn_axis_half(29491, 95), 0);
  EXPECT_EQ(qn_axis_half(29492, 95), 9);  // 1 * 32768 / 3277, truncated
  EXPECT_EQ(qn_axis_half(1234, 0), 1234);
  // Half of 32768 is 16384, so full deflection gives 16383 * 2 = 32766.
  EXPECT_EQ(qn_axis_half(32767, 50), (32767 - 16384) * 32768 / 16384);
}

struct Sent {
  u32 device;
  u16 first;
  u16 second;
  u32 duration;
  friend bool operator==(const Sent&, const Sent&) = default;
};

// The context must point to a vector of Sent, since the cast is unchecked.
bool record(void* context, u32 device, u16 first, u16 second, u32 duration) {
  static_cast<std::vector<Sent>*>(context)->push_back({device, first, second, duration});
  return true;
}

TEST(RemoteEffects, TheMixerSendsEachDeviceTheStrongestRequestAndStopsItWhenSilent) {
  EXPECT_EQ(qn_haptics_create(9, {10, 0}), nullptr);
  EXPECT_EQ(qn_haptics_create(2, {0, 0}), nullptr);
  QnHaptics* mixer = qn_haptics_create(2, {50, 100});
  ASSERT_NE(mixer, nullptr);
  std::vector<Sent> sent;
  qn_haptics_set(mixer, 0, 0, 100, 0, 0, 0, 0);
  qn_haptics_set(mixer, 1, 1, 50, 200, 0, 0, 0);
  qn_haptics_route(mixer, 0, 7);
  qn_haptics_route(mixer, 1, 7);
  // Each value takes its own maximum over the slots: 100 from slot 0, 200 from slot 1.
  qn_haptics_tick(mixer, 0, 0, record, &sent);
  EXPECT_EQ(sent, (std::vector<Sent>{{7, 100, 200, 50}}));
  qn_haptics_tick(mixer, 0, 99, record, &sent);  // unchanged, interval not passed
  EXPECT_EQ(sent.size(), 1u);
  qn_haptics_tick(mixer, 0, 100, record, &sent);  // the interval passed
  EXPECT_EQ(sent.size(), 2u);
  qn_haptics_route(mixer, 0, 0);
  qn_haptics_route(mixer, 1, 0);
  // The stop goes out 1 after the last send, without waiting for the interval of 100.
  qn_haptics_tick(mixer, 0, 101, record, &sent);
  EXPECT_EQ(sent.back(), (Sent{7, 0, 0, 0}));
  EXPECT_EQ(sent.size(), 3u);

  // A timed effect is active from its start for its duration on its own clock.
  qn_haptics_set(mixer, 0, 0, 9, 9, kQnEffectTimed32, 10, 5);
  u16 first = 1;
  u16 second = 1;
  qn_haptics_values(mixer, 0, 14, 0, &first, &second);
  EXPECT_EQ(first, 9);
  // The end is exclusive: start 10 plus duration 5 is silent at 15.
  qn_haptics_values(mixer, 0, 15, 0, &first, &second);
  EXPECT_EQ(first, 0);
  qn_haptics_values(mixer, 5, 14, 0, &first, &second);
  EXPECT_EQ(first, 0);

  // Releasing a driven device stops it at once.
  qn_haptics_set(mixer, 0, 0, 30, 0, 0, 0, 0);
  qn_haptics_route(mixer, 0, 3);
  qn_haptics_tick(mixer, 0, 200, record, &sent);
  EXPECT_EQ(sent.back(), (Sent{3, 30, 0, 50}));
  qn_haptics_release_device(mixer, 3, record, &sent);
  EXPECT_EQ(sent.back(), (Sent{3, 0, 0, 0}));
  // The route is cleared too, otherwise the still-set effect would drive device 3 again on the
  // next tick.
  EXPECT_EQ(mixer->routes[0], 0u);
  qn_haptics_destroy(mixer);
}

TEST(RemoteEffects, WithoutAResendIntervalEveryTickSends) {
  QnHaptics* mixer = qn_haptics_create(1, {20, 0});
  std::vector<Sent> sent;
  qn_haptics_set(mixer, 0, 0, 5, 5, 0, 0, 0);
  qn_haptics_route(mixer, 0, 1);
  for (int i = 0; i < 3; ++i) qn_haptics_tick(mixer, 0, 0, record, &sent);
  EXPECT_EQ(sent.size(), 3u);
  qn_haptics_destroy(mixer);
}

}  // namespace

// Host controller input for the guest's controllers: stick and trigger axis conversions with a dead
// zone, and a rumble mixer that merges up to eight timed effect channels per output device and sends
// each device its strongest request, again after a resend interval, or a stop when it falls silent.
#pragma once

#include <array>

#include "base/types.hpp"

// A signed host axis (-32768..32767) as an unsigned guest axis, centre 128: plain (mode 1) keeps the
// host's scale outside the dead zone; any other mode rescales what lies beyond it to the full range.
int qn_axis_u8(int value, int dead_zone_percent, int mode);
// A one-sided axis (a trigger, 0..32767) rescaled above a dead zone of at most 90 percent.
int qn_axis_half(int value, int dead_zone_percent);

inline constexpr u32 kQnHapticsChannels = 8;

enum QnEffectMode : u32 { kQnEffectTimed32 = 1, kQnEffectTimed64 = 2 };

struct QnHapticsTiming {
  u32 send_duration;    // the duration argument of every non-zero send; never 0
  u32 resend_interval;  // on the 64-bit clock; 0 sends on every tick
};

struct QnEffect {
  u16 first;
  u16 second;
  u32 mode;  // kQnEffectTimed32, kQnEffectTimed64, or anything else: active until replaced
  u64 start;
  u64 duration;
};

struct QnHapticsOutput {
  u32 device;  // 0: free
  u16 last_first;
  u16 last_second;
  u64 next_send;
};

struct QnHaptics {
  u32 channel_count;
  u32 send_duration;
  u32 resend_interval;
  std::array<std::array<QnEffect, 2>, kQnHapticsChannels> effects;
  std::array<u32, kQnHapticsChannels> routes;
  std::array<QnHapticsOutput, kQnHapticsChannels> outputs;
};

// A stop is a send with both magnitudes 0 and duration 0; the result is not used.
using QnHapticsSend = bool (*)(void* context, u32 device, u16 first, u16 second, u32 duration);

QnHaptics* qn_haptics_create(u32 channel_count, QnHapticsTiming timing);
void qn_haptics_destroy(QnHaptics* mixer);
void qn_haptics_set(QnHaptics* mixer, u32 channel, u32 slot, u16 first, u16 second, u32 mode, u64 start, u64 duration);
void qn_haptics_route(QnHaptics* mixer, u32 channel, u32 device);
void qn_haptics_values(const QnHaptics* mixer, u32 channel, u32 now32, u64 now64, u16* first, u16* second);
void qn_haptics_release_device(QnHaptics* mixer, u32 device, QnHapticsSend send, void* context);
void qn_haptics_tick(QnHaptics* mixer, u32 now32, u64 now64, QnHapticsSend send, void* context);

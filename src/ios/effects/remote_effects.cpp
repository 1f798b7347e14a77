/*
 * Converts host stick and trigger values to guest ranges and mixes timed rumble effects into
 * per-device sends. Effects and routes are only recorded when set; qn_haptics_tick does the
 * mixing, using the caller's two clocks, and sends through the caller's callback. An output record
 * remembers the last magnitudes sent to its device, which is how a tick tells a change, a due
 * resend and a needed stop apart. The caller owns the mixer from create to destroy, and nothing
 * here locks it.
 */
#include "ios/effects/remote_effects.hpp"

#include <algorithm>
#include <new>

namespace {

constexpr int kAxisMax = 32767;
constexpr int kCentre = 128;

// The 32-bit subtraction wraps with its clock: start 0xFFFFFFF0 and now 0x10 give 0x20 elapsed. A
// zeroed slot has mode 0 and counts as active, but its zero magnitudes add nothing.
bool active(const QnEffect& effect, u32 now32, u64 now64) {
  switch (effect.mode) {
    case kQnEffectTimed32: return static_cast<u32>(now32 - static_cast<u32>(effect.start)) < effect.duration;
    case kQnEffectTimed64: return now64 - effect.start < effect.duration;
    default: return true;
  }
}

struct Magnitudes {
  u16 first = 0;
  u16 second = 0;
  bool silent() const { return first == 0 && second == 0; }
  void merge(Magnitudes other) {
    first = std::max(first, other.first);
    second = std::max(second, other.second);
  }
};

// The two slots combine by the larger value per magnitude, not by sum, so {100, 0} and {40, 70}
// give {100, 70}.
Magnitudes channel_output(const QnHaptics& mixer, u32 channel, u32 now32, u64 now64) {
  Magnitudes out;
  for (const QnEffect& effect : mixer.effects[channel]) {
    if (active(effect, now32, now64)) out.merge({effect.first, effect.second});
  }
  return out;
}

bool routed(const QnHaptics& mixer, u32 device) {
  for (u32 c = 0; c < mixer.channel_count; ++c) {
    if (mixer.routes[c] == device) return true;
  }
  return false;
}

// Sends nothing when the last magnitudes were already zero, so a silent device is not stopped
// again.
void stop(QnHapticsOutput& output, QnHapticsSend send, void* context) {
  if (send && (output.last_first != 0 || output.last_second != 0)) send(context, output.device, 0, 0, 0);
}

}  // namespace

int qn_axis_u8(int value, int dead_zone_percent, int mode) {
  const int percent = std::clamp(dead_zone_percent, 0, 100);
  const int dead = percent * kAxisMax / 100;
  if (mode == 1) {
    // Both bounds are strict, so a dead zone of 0 catches nothing here and a value of exactly
    // `dead` passes through.
    if (value > -dead && value < dead) return kCentre;
    return std::clamp(value / 256 + kCentre, 0, 255);
  }
  // At 100 percent the divisor below would be zero.
  if (percent == 100) return kCentre;
  // Compared before negating: the most negative int has no positive counterpart.
  const int magnitude = value >= 0 ? std::min(value, kAxisMax) : (value < -kAxisMax ? kAxisMax : -value);
  if (magnitude <= dead) return kCentre;
  // With 10 percent, dead is 3276; a value of 20000 scales to 16724 * 127 / 29491 = 72, giving
  // 200, and -20000 gives 55.
  const int scaled = (magnitude - dead) * 127 / (kAxisMax - dead);
  return value >= 0 ? kCentre + scaled : 127 - scaled;
}

int qn_axis_half(int value, int dead_zone_percent) {
  const int percent = std::clamp(dead_zone_percent, 0, 90);
  if (percent == 0) return value;
  // At 50 percent dead is 16384, so 24576 becomes 8192 * 32768 / 16384 = 16384.
  const s64 dead = s64{percent} * 32768 / 100;
  if (value <= dead) return 0;
  return static_cast<int>((value - dead) * 32768 / (32768 - dead));
}

QnHaptics* qn_haptics_create(u32 channel_count, QnHapticsTiming timing) {
  if (channel_count < 1 || channel_count > kQnHapticsChannels || timing.send_duration == 0) return nullptr;
  auto* mixer = new (std::nothrow) QnHaptics{};
  if (!mixer) return nullptr;
  mixer->channel_count = channel_count;
  mixer->send_duration = timing.send_duration;
  mixer->resend_interval = timing.resend_interval;
  return mixer;
}

void qn_haptics_destroy(QnHaptics* mixer) { delete mixer; }

void qn_haptics_set(QnHaptics* mixer, u32 channel, u32 slot, u16 first, u16 second, u32 mode, u64 start, u64 duration) {
  if (!mixer || channel >= mixer->channel_count || slot > 1) return;
  mixer->effects[channel][slot] = {first, second, mode, start, duration};
}

void qn_haptics_route(QnHaptics* mixer, u32 channel, u32 device) {
  if (!mixer || channel >= mixer->channel_count) return;
  mixer->routes[channel] = device;
}

void qn_haptics_values(const QnHaptics* mixer, u32 channel, u32 now32, u64 now64, u16* first, u16* second) {
  if (!first || !second) return;
  *first = 0;
  *second = 0;
  if (!mixer || channel >= mixer->channel_count) return;
  const Magnitudes out = channel_output(*mixer, channel, now32, now64);
  *first = out.first;
  *second = out.second;
}

// Stops the device now instead of at the next tick, and clears its routes so that tick does not
// claim a record for it again. With a null `send` the record is freed without a stop.
void qn_haptics_release_device(QnHaptics* mixer, u32 device, QnHapticsSend send, void* context) {
  if (!mixer || device == 0 || mixer->channel_count == 0) return;
  for (u32 i = 0; i < mixer->channel_count; ++i) {
    QnHapticsOutput& output = mixer->outputs[i];
    if (output.device == device) {
      stop(output, send, context);
      output = {};
    }
    if (mixer->routes[i] == device) mixer->routes[i] = 0;
  }
}

void qn_haptics_tick(QnHaptics* mixer, u32 now32, u64 now64, QnHapticsSend send, void* context) {
  if (!mixer || !send || mixer->channel_count == 0) return;
  const u32 count = mixer->channel_count;
  // Stale records are freed before new devices look for one. With a single channel rerouted from
  // device 5 to 6, the only record must leave 5 first.
  for (u32 i = 0; i < count; ++i) {
    QnHapticsOutput& output = mixer->outputs[i];
    if (output.device != 0 && !routed(*mixer, output.device)) {
      stop(output, send, context);
      output = {};
    }
  }
  for (u32 c = 0; c < count; ++c) {
    const u32 device = mixer->routes[c];
    if (device == 0) continue;
    const auto begin = mixer->outputs.begin();
    const auto end = begin + count;
    // Channels routed to the same device share one record, so it gets one merged request per tick.
    if (std::any_of(begin, end, [&](const QnHapticsOutput& o) { return o.device == device; })) continue;
    // A free record, the highest-numbered one when several are free.
    for (u32 i = count; i-- > 0;) {
      if (mixer->outputs[i].device == 0) {
        mixer->outputs[i] = {device, 0, 0, 0};
        break;
      }
    }
  }
  for (u32 i = 0; i < count; ++i) {
    QnHapticsOutput& output = mixer->outputs[i];
    if (output.device == 0) continue;
    Magnitudes now;
    for (u32 c = 0; c < count; ++c) {
      if (mixer->routes[c] == output.device) now.merge(channel_output(*mixer, c, now32, now64));
    }
    if (now.silent()) {
      stop(output, send, context);
      // Zero makes the next non-silent tick send at once.
      output.next_send = 0;
    } else if (mixer->resend_interval == 0 || now64 >= output.next_send || now.first != output.last_first ||
               now.second != output.last_second) {
      send(context, output.device, now.first, now.second, mixer->send_duration);
      output.next_send = now64 + mixer->resend_interval;
    }
    output.last_first = now.first;
    output.last_second = now.second;
  }
}

/*
 * Turns one frame of host key state into an 8-byte report, and successive reports into queued
 * guest messages. The host half works on a single file-wide capture record: begin clears the
 * sample, keys fills it, end hands it out and uses it up. The queue half compares a report with
 * the last one the queue accepted, and the messages that follow from the difference go in together
 * or not at all.
 */
#include "ios/usb/keyboard.hpp"

#include <algorithm>
#include <cstring>

#include "base/big_endian.hpp"

namespace {

constexpr u32 kFirstKey = 4;
constexpr u32 kFirstModifier = 224;
constexpr u32 kModifierCount = 8;
constexpr u8 kRollOver = 0x01;

// The host keyboard's capture, shared by the renderer tick and the launcher's input polling.
struct HostCapture {
  bool captured = false;
  bool typing = false;
  bool sampled = false;
  std::array<u8, 8> host{};
};
HostCapture g_capture;

// Byte 0 is left out, so a present keyboard with nothing pressed holds no keys, while a modifier
// alone counts as held.
bool keys_held(const u8* report) {
  return std::any_of(report + 1, report + 8, [](u8 byte) { return byte != 0; });
}

// The messages a report needs, written into `out`; their count.
u32 messages_for(const WiiKeyboardQueue& queue, const u8* report,
                 std::array<std::array<u8, kKeyboardMessageSize>, 2>& out) {
  auto message = [&](u32 index, u32 type) {
    out[index] = {};
    sablon::store_be32(out[index].data(), type);
    if (type == kKeyboardKeyEvent) {
      out[index][8] = report[1];
      std::copy(report + 2, report + 8, out[index].begin() + 10);
    }
  };
  // A fresh queue has an all-zero last report and so counts as detached; its first present report
  // yields an attach message, plus a key event if keys are already down.
  const bool was_present = queue.last_report[0] != 0;
  if (report[0] == 0) {
    if (!was_present) return 0;
    message(0, kKeyboardDetached);
    return 1;
  }
  if (!was_present) {
    message(0, kKeyboardAttached);
    if (!keys_held(report)) return 1;
    message(1, kKeyboardKeyEvent);
    return 2;
  }
  if (std::equal(report + 1, report + 8, queue.last_report.begin() + 1)) return 0;
  message(0, kKeyboardKeyEvent);
  return 1;
}

}  // namespace

void wii_keyboard_host_begin(bool typing) {
  g_capture.sampled = false;
  g_capture.host = {};
  g_capture.typing = typing;
  // A false `typing` does not end the capture here: keys still down from the text entry stay
  // captured until a later sample shows them released.
  if (typing) g_capture.captured = true;
}

void wii_keyboard_host_keys(const u8* state, u32 length, bool enabled) {
  // Set before the early return, so that a disabled keyboard still counts as sampled. A null state
  // with `enabled` set gives a present keyboard without keys.
  g_capture.sampled = true;
  g_capture.host = {};
  g_capture.host[0] = enabled ? 1 : 0;
  if (!state || !enabled) {
    if (!g_capture.typing) g_capture.captured = false;
    return;
  }
  u32 pressed = 0;
  for (u32 code = kFirstKey; code < length && code < kFirstModifier; ++code) {
    if (state[code] == 0) continue;
    if (pressed < 6) g_capture.host[2 + pressed] = static_cast<u8>(code);
    // Counts past six, so that a seventh key is noticed and all six code bytes become roll-over
    // below; the modifiers in byte 1 stay.
    ++pressed;
  }
  for (u32 k = 0; k < kModifierCount; ++k) {
    if (kFirstModifier + k < length && state[kFirstModifier + k] != 0) g_capture.host[1] |= static_cast<u8>(1u << k);
  }
  if (pressed > 6) std::fill(g_capture.host.begin() + 2, g_capture.host.end(), kRollOver);
  // Capture survives only while the guest's text entry shows or keys stay held; pressing does not start it.
  if (!g_capture.typing && !keys_held(g_capture.host.data())) g_capture.captured = false;
}

bool wii_keyboard_host_captured() { return g_capture.captured; }

void wii_keyboard_host_end(bool deliver, u8 report[8]) {
  std::array<u8, 8> out{};
  // Without delivery or a sample the report is all zero, which the queue side takes as a detached
  // keyboard.
  if (deliver && g_capture.sampled) out = g_capture.host;
  std::memcpy(report, out.data(), out.size());
  g_capture.sampled = false;
}

void wii_keyboard_host_reset() { g_capture = {}; }

bool wii_keyboard_queue_corrupt(const WiiKeyboardQueue* queue) {
  return queue->head >= kKeyboardQueueCapacity || queue->count > kKeyboardQueueCapacity;
}

bool wii_keyboard_can_update(const WiiKeyboardQueue* queue, const u8 report[8]) {
  if (!queue || !report || wii_keyboard_queue_corrupt(queue)) return false;
  std::array<std::array<u8, kKeyboardMessageSize>, 2> needed;
  // The corruption check above bounds `count` by the capacity, so this subtraction cannot wrap.
  return messages_for(*queue, report, needed) <= kKeyboardQueueCapacity - queue->count;
}

bool wii_keyboard_update(WiiKeyboardQueue* queue, const u8 report[8]) {
  if (!wii_keyboard_can_update(queue, report)) return false;
  std::array<std::array<u8, kKeyboardMessageSize>, 2> needed;
  const u32 count = messages_for(*queue, report, needed);
  for (u32 i = 0; i < count; ++i) {
    // The slot after the newest message: head 30 and count 3 give 33 % 32 = 1.
    queue->messages[(queue->head + queue->count) % kKeyboardQueueCapacity] = needed[i];
    ++queue->count;
  }
  if (report[0] == 0) {
    queue->last_report = {};
  } else {
    // Stored only once the messages are queued; a refused report still differs from the last one
    // and can be tried again.
    std::memcpy(queue->last_report.data(), report, 8);
  }
  return true;
}

bool wii_keyboard_pop(WiiKeyboardQueue* queue, u8 message[16]) {
  if (!queue || !message || wii_keyboard_queue_corrupt(queue) || queue->count == 0) return false;
  std::memcpy(message, queue->messages[queue->head].data(), kKeyboardMessageSize);
  queue->head = (queue->head + 1) % kKeyboardQueueCapacity;
  --queue->count;
  return true;
}

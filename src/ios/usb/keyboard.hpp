// The USB keyboard at "/dev/usb/kbd". The host side turns the host's key state into an 8-byte report once
// per frame and decides whether the keys belong to the guest; the guest side keeps, per open descriptor,
// a queue of 16-byte messages derived from successive reports (attached, detached, key event), which the
// executor hands to the descriptor's pending read.
//
// Report: byte 0 present, byte 1 modifier bits (left Ctrl, Shift, Alt, GUI, then the right ones), bytes
// 2..7 up to six HID usage codes in increasing order, all 0x01 (ErrorRollOver) when more are pressed.
#pragma once

#include <array>

#include "base/types.hpp"

inline constexpr u32 kKeyboardQueueCapacity = 32;
inline constexpr u32 kKeyboardMessageSize = 16;

enum KeyboardMessageType : u32 { kKeyboardAttached = 0, kKeyboardDetached = 1, kKeyboardKeyEvent = 2 };

struct WiiKeyboardQueue {
  std::array<u8, 8> last_report{};
  std::array<std::array<u8, kKeyboardMessageSize>, kKeyboardQueueCapacity> messages{};
  u32 head = 0;
  u32 count = 0;
};

// Host side: once per frame, begin, keys (from the input poll), end.
void wii_keyboard_host_begin(bool typing);
void wii_keyboard_host_keys(const u8* state, u32 length, bool enabled);
bool wii_keyboard_host_captured();
void wii_keyboard_host_end(bool deliver, u8 report[8]);
void wii_keyboard_host_reset();

// Queue side. False when an argument is null, the queue is corrupt, or the messages do not fit (then
// nothing changes).
bool wii_keyboard_update(WiiKeyboardQueue* queue, const u8 report[8]);
bool wii_keyboard_pop(WiiKeyboardQueue* queue, u8 message[16]);
bool wii_keyboard_can_update(const WiiKeyboardQueue* queue, const u8 report[8]);
bool wii_keyboard_queue_corrupt(const WiiKeyboardQueue* queue);

// The PAD interface's process-wide state, shared by its read, configuration and rumble functions.
#pragma once

#include <array>
#include <cstdint>

#include "renderer/orlith/input/keyboard_bindings_file.hpp"
#include "renderer/orlith/input/pad.hpp"

namespace orlith::input {

inline constexpr int kLatchKeys = 512;

// The input probe's memory: whether FERRANT_INPUT_PROBE was looked at, and what the last line showed.
struct ProbeState {
  bool checked = false;
  bool enabled = false;
  std::uint64_t reads = 0;
  std::uint64_t prints = 0;
  std::uint32_t lastButtons = 0xFFFF;
  int lastPressed = -1;
  int lastJ = -1;
  int lastReturn = -1;
};

struct PadState {
  KeyboardBindings keyboard{};
  // The key latch: a press between two reads counts once even when released before the read.
  std::array<std::uint64_t, kLatchKeys> latchDownAt{};  // 0: never pressed
  std::array<std::uint64_t, kLatchKeys> latchUpAt{};    // 0: after a press
  std::array<bool, kLatchKeys> latchObserved{};
  std::array<PADPortStatus, kPortCount> virtualStatus{};
  std::array<bool, kPortCount> virtualActive{};
  bool blocked = false;
  bool suppressHeldOnRead = false;  // unblocked since the last read
  std::array<std::uint16_t, kPortCount> suppressedButtons{};
  std::array<bool, kPortCount> suppressLeftTrigger{};
  std::array<bool, kPortCount> suppressRightTrigger{};
  bool initialized = false;
  bool keyboardBindingsLoaded = false;
  ProbeState probe;
};

PadState& pad_state();

// The gamepad on a port, or null (also for ports above 3).
GameController* pad_controller(std::uint32_t port);

}  // namespace orlith::input

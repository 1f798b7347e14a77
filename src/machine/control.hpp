// The run's control channel: a diagnostics server polled between slices. This system's start-up creates
// none (wii_control_start answers null), so polling and stopping are no-ops on every run; a control
// object given a server by its owner is polled and released by the same entry points.
#pragma once

#include "base/types.hpp"

struct CPUState;
struct DiagServer;

struct WiiControl {
  DiagServer* server = nullptr;
  u64 polls = 0;
  u64 pending_output = 0;  // bytes the server still had to send at the last poll
};

// No control object in this system.
WiiControl* wii_control_start();
// One control step: polls the server; a failed transport prints "control transport failed" and stops the
// guest processor. Null returns at once.
void wii_control_poll(WiiControl* control, CPUState* cpu);
// Destroys the server and frees the object; null is fine.
void wii_control_stop(WiiControl* control);

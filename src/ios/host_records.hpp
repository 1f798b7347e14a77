// The host records of the executor instances: what of an instance is also reached from outside the
// machine's service step (the launcher's peripheral configuration, the renderer tick's keyboard reports).
// One process-wide list, newest first, guarded by request_lock, a byte spun on with an atomic exchange.
// The lock is not re-entrant: code called with it held never takes it again.
#pragma once

#include <array>
#include <atomic>
#include <memory>

#include "base/types.hpp"
#include "ios/ios_native.hpp"
#include "ios/usb/keyboard.hpp"

namespace sablon::ios {

struct RingEntry {
  u32 message = 0;
  u64 due_cycle = 0;
};

struct WiiIosHostState {
  WiiIosNativeState* instance = nullptr;
  WiiIosHostState* next = nullptr;
  u32 ring_head = 0;
  u32 ring_count = 0;
  std::array<RingEntry, kIosRingCapacity> ring{};
  WiiNetwork* network = nullptr;
  KeyboardReport keyboard_report{};
  std::array<std::unique_ptr<WiiKeyboardQueue>, kIosDescriptors> keyboard_queues{};
  std::array<bool, kIosDescriptors> keyboard_close_pending{};
  WiiPeripherals* peripherals = nullptr;
  u32 sd_event_kind = 0;

  ~WiiIosHostState();
};

// Holds request_lock for its lifetime.
class RequestLock {
 public:
  RequestLock();
  ~RequestLock();
  RequestLock(const RequestLock&) = delete;
  RequestLock& operator=(const RequestLock&) = delete;
};

// With request_lock held: the instance's record, or null.
WiiIosHostState* find_host_record(const WiiIosNativeState* instance);
// With request_lock held: the instance's record, created (zeroed, at the head) when missing; null when
// memory is exhausted.
WiiIosHostState* find_or_create_host_record(WiiIosNativeState* instance);
// With request_lock held: the record's peripherals, created when missing; null when memory is exhausted.
WiiPeripherals* ensure_peripherals(WiiIosHostState& record);
// Takes request_lock: unlinks and destroys the instance's record with everything it owns.
void forget_host_record(WiiIosNativeState* instance);

}  // namespace sablon::ios

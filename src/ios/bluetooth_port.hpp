// The Bluetooth host controller as the IOS executor sees it. The controller keeps every request it is
// given (the executor acknowledges it at once) and completes them through poll, one per call; the reply
// goes out with command 7. The executor creates the controller through the factory the machine gives it,
// on the first open of "/dev/usb/oh1/57e/305", and destroys it with the instance.
#pragma once

#include <memory>
#include <optional>

#include "base/types.hpp"

struct CPUState;
struct WiiFs;

// Pairing persistence: the mounted profile and its side-file accessors; null without a profile.
struct WiiBluetoothStore {
  WiiFs* context;
  bool (*read)(WiiFs* fs, u8* buffer, u32 capacity, u32* size);
  bool (*write)(WiiFs* fs, const u8* data, u32 size);
};

struct WiiBluetoothCompletion {
  u32 message;
  s32 result;
};

class WiiBluetoothController {
 public:
  virtual ~WiiBluetoothController() = default;
  // Pairs the first remote at once (a launch session or a disc run); false on failure.
  virtual bool pair_first_remote() = 0;
  // True when the controller keeps the request; false is a refusal that ends the run.
  virtual bool submit(CPUState* cpu, u32 message) = 0;
  // False when the controller failed; otherwise `completion` holds a finished request, if one is.
  virtual bool poll(CPUState* cpu, std::optional<WiiBluetoothCompletion>& completion) = 0;
  // The guest closed its descriptor.
  virtual void close() = 0;
  // Cycles until the controller next needs a service step; ~0 when it waits for nothing.
  virtual u64 deadline(u64 now) = 0;
};

// `gpio_output` is the machine's Hollywood GPIO output word (read only; bit 0x100 powers the sensor bar).
using WiiBluetoothFactory = std::unique_ptr<WiiBluetoothController> (*)(CPUState* cpu, const u32* gpio_output,
                                                                        const WiiBluetoothStore* store);

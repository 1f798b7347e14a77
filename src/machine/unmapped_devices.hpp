// Devices of the console that nothing here needs (the external interface with its clock and memory
// cards, the serial interface, the memory interface): their registers read as 0 and take writes without
// effect, and the first access to each is reported once, so that a program that relies on one is seen.
#pragma once

#include <array>

#include "base/types.hpp"

namespace sablon::machine {

enum class UnmappedDevice : u8 { kExi, kSi, kMi, kCount };

class UnmappedDevices {
 public:
  // Reports the first access to the device on standard error.
  void note(UnmappedDevice device, u32 address, bool write, u32 pc);
  bool reported(UnmappedDevice device) const { return reported_[static_cast<u32>(device)]; }

 private:
  std::array<bool, static_cast<u32>(UnmappedDevice::kCount)> reported_{};
};

}  // namespace sablon::machine

/*
 * Keeps one flag per device and prints a single line to standard error when the flag is first set;
 * the enum value indexes both the flags and the name table, so their order must match.
 */
#include "machine/unmapped_devices.hpp"

#include <cstdio>

namespace sablon::machine {
namespace {

constexpr std::array<const char*, static_cast<u32>(UnmappedDevice::kCount)> kNames = {
    "external interface (EXI: clock, memory cards)", "serial interface (SI)", "memory interface (MI)"};

}  // namespace

void UnmappedDevices::note(UnmappedDevice device, u32 address, bool write, u32 pc) {
  bool& reported = reported_[static_cast<u32>(device)];
  if (reported) return;
  reported = true;
  std::fprintf(stderr, "gcn machine: the %s is not built; it reads 0 and ignores writes (first %s %08x pc=%08x)\n",
               kNames[static_cast<u32>(device)], write ? "write" : "read", address, pc);
}

}  // namespace sablon::machine

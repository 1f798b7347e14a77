/*
 * Prepares guest memory and the processor for a program's first instruction. The low-memory words
 * go through one helper that resolves each guest address and stores big-endian, while the loader
 * fills whole ranges and reports each as changed code. The entry points share no state beyond the
 * CPU state and the memory it reaches.
 */
#include "machine/boot.hpp"

#include <cstring>

#include "base/big_endian.hpp"
#include "runtime/memory.hpp"
#include "runtime/native_code.hpp"

namespace sablon::machine {
namespace {

// Low-memory globals, by cached address.
constexpr u32 kBootMagic = 0x80000020;
constexpr u32 kBootVersion = 0x80000024;
constexpr u32 kPhysicalMemorySize = 0x80000028;
constexpr u32 kConsoleType = 0x8000002C;
constexpr u32 kArenaLow = 0x80000030;
constexpr u32 kArenaHigh = 0x80000034;
constexpr u32 kSimulatedMemorySize = 0x800000F0;
constexpr u32 kBusClock = 0x800000F8;
constexpr u32 kCpuClock = 0x800000FC;
constexpr u32 kMem1Size = 0x80003100;
constexpr u32 kMem1SimulatedSize = 0x80003104;
constexpr u32 kMem1End = 0x8000310C;
constexpr u32 kMem2Size = 0x80003118;
constexpr u32 kMem2SimulatedSize = 0x8000311C;
constexpr u32 kMem2End = 0x80003120;
constexpr u32 kMem2UsableEnd = 0x80003124;
constexpr u32 kIpcBufferStart = 0x80003130;
constexpr u32 kIpcBufferEnd = 0x80003134;
constexpr u32 kIosVersion = 0x80003140;
constexpr u32 kAppLoaderIosVersion = 0x80003188;

constexpr u32 kBootMagicValue = 0x0D15EA5E;
constexpr u32 kRetailConsole = 0x00000023;
constexpr u32 kBusHz = 243'000'000;
// The top 12 MiB of MEM2 belong to IOS; its IPC buffers sit just under them.
constexpr u32 kIosReservedMem2 = 12u << 20;
constexpr u32 kIpcBufferBytes = 0x20000;

// A word whose address does not resolve, or has fewer than 4 bytes left in its block, is dropped
// without a report.
void store(CPUState* cpu, u32 address, u32 value) {
  u32 available = 0;
  if (u8* host = gcn_mem_resolve(cpu, address, &available); host && available >= 4) store_be32(host, value);
}

}  // namespace

void write_ios_low_memory(CPUState* cpu, u32 ios_profile) {
  const u32 mem2_end = 0x90000000 + cpu->mem2_size;
  // The guard keeps the subtraction from falling below the start of MEM2 when the region is no
  // larger than the reserved part.
  const u32 mem2_usable_end = cpu->mem2_size > kIosReservedMem2 ? mem2_end - kIosReservedMem2 : 0x90000000;
  store(cpu, kBootMagic, kBootMagicValue);
  store(cpu, kBootVersion, 1);
  store(cpu, kPhysicalMemorySize, cpu->mem1_size);
  store(cpu, kConsoleType, kRetailConsole);
  store(cpu, kArenaLow, 0);
  // The end of MEM1 as a cached address: 24 MiB (0x01800000) gives 0x81800000.
  store(cpu, kArenaHigh, 0x80000000 + cpu->mem1_size);
  store(cpu, kSimulatedMemorySize, cpu->mem1_size);
  store(cpu, kBusClock, kBusHz);
  store(cpu, kCpuClock, static_cast<u32>(kGcnCpuHz));
  store(cpu, kMem1Size, cpu->mem1_size);
  store(cpu, kMem1SimulatedSize, cpu->mem1_size);
  store(cpu, kMem1End, 0x80000000 + cpu->mem1_size);
  store(cpu, kMem2Size, cpu->mem2_size);
  store(cpu, kMem2SimulatedSize, cpu->mem2_size);
  store(cpu, kMem2End, mem2_usable_end);
  store(cpu, kMem2UsableEnd, mem2_usable_end);
  store(cpu, kIpcBufferStart, mem2_usable_end);
  store(cpu, kIpcBufferEnd, mem2_usable_end + kIpcBufferBytes);
  // The version word holds the IOS number in its high half; no revision is claimed.
  const u32 version = ios_profile << 16;
  // For IOS 37 both words read 0x00250000.
  store(cpu, kIosVersion, version);
  store(cpu, kAppLoaderIosVersion, version);
}

void load_dol(CPUState* cpu, const DolImage& image, std::span<const u8> file) {
  const auto fill = [cpu](u32 address, u32 size, const u8* bytes) {
    // parse_dol proved the range lies in one RAM block, so one resolve covers it.
    u32 available = 0;
    u8* host = gcn_mem_resolve(cpu, address, &available);
    // A range is written whole or not at all.
    if (!host || available < size) return;
    if (bytes) {
      std::memcpy(host, bytes, size);
    } else {
      std::memset(host, 0, size);
    }
    // Native code made from the old bytes of this range would no longer match them, so cleared
    // ranges are reported as well as copied ones.
    gcn_native_code_content_dirty(address, size);
  };
  // The BSS goes first because its range may enclose initialised sections; clearing it afterwards
  // would wipe their data.
  if (image.bss_size != 0) fill(image.bss_address, image.bss_size, nullptr);
  for (const DolSection& section : image.sections) {
    // The file offset is used without a check here, so `file` must be the same bytes that
    // parse_dol accepted.
    if (section.size != 0) fill(section.address, section.size, file.data() + section.file_offset);
  }
}

void enter_program(CPUState* cpu, u32 entry) {
  // External interrupts stay disabled, as their enable bit is not among these; the program has to
  // turn them on itself.
  cpu->msr = kMsrFp | kMsrIr | kMsrDr | kMsrRi | kMsrMe;
  cpu->pc = entry;
}

}  // namespace sablon::machine

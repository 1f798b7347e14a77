/*
 * Carries out guest loads and stores by address, trying each kind of backing in a fixed order. The
 * public accessors only fix the width and the instruction address, then pass to one common read
 * and one common write routine. Both look first at the RAM window of the address's top four bits,
 * then at the device callbacks, and split an access that runs off the end of a window into bytes;
 * reads also look in the ROM, between window and devices. Windows, code marks, ROM and callbacks
 * all live in CPUState. Stores additionally keep reservations and native code in step with memory.
 */
#include "runtime/memory.hpp"

#include <cstdio>
#include <cstring>

#include "base/big_endian.hpp"
#include "runtime/execution_frames.hpp"
#include "runtime/native_code.hpp"
#include "runtime/reservation.hpp"

namespace {

using namespace sablon;
using namespace sablon::runtime;

// The hardware register windows: 0x0C000000-0x0DFFFFFF and the 0xCC/0xCD mirrors.
bool is_device_address(u32 address) {
  // Only the first byte's address is tested; the width of the access plays no part in the choice.
  const u32 top = address >> 24;
  return top == 0x0C || top == 0x0D || top == 0xCC || top == 0xCD;
}

// The whole access must lie inside the ROM: with a rom_size of 0x100, four bytes at offset 0xFC
// fit and at 0xFD do not. The lower bound is tested before the subtraction, which would otherwise
// wrap, and the sum is taken in 64 bits so that it cannot wrap either.
bool in_rom(const CPUState* cpu, u32 address, u32 size) {
  return cpu->rom != nullptr && address >= kGcnRomWindowBase &&
         u64{address - kGcnRomWindowBase} + size <= cpu->rom_size;
}

// The width comes in bytes and is printed in bits, so a four-byte read shows as "read32".
void report_unbacked(const char* what, u32 address, u32 width, u32 cia) {
  std::fprintf(stderr, "gcn mem: unbacked %s%u at %08x pc=%08x\n", what, width * 8, address, cia);
}

// Reads `width` bytes big-endian. RAM accesses that straddle the end of a block are taken byte by byte,
// each byte through the whole map.
u64 read_slow(CPUState* cpu, u32 address, u32 width, u32 cia) {
  // The window answers only when all the bytes fit in it; a straddling access gives null here and
  // goes on to the later cases. The loop makes the result independent of host byte order: bytes 12
  // 34 give 0x1234.
  if (const u8* p = fast_window_raw(cpu, address, width)) {
    u64 value = 0;
    for (u32 i = 0; i < width; ++i) value = (value << 8) | p[i];
    return value;
  }
  // Stores have no counterpart to this case, so a write to a ROM address that no window covers
  // ends in unbacked_store.
  if (in_rom(cpu, address, width)) {
    const u8* p = cpu->rom + (address - kGcnRomWindowBase);
    u64 value = 0;
    for (u32 i = 0; i < width; ++i) value = (value << 8) | p[i];
    return value;
  }
  // Devices are asked before the bytewise case, so a register access reaches the callback once at
  // its full width and is not split.
  if (is_device_address(address)) {
    u64 value = 0;
    if (cpu->device_read != nullptr && cpu->device_read(cpu->device_context, cpu, address, width, &value)) {
      // The callback is handed the CPU state and may change what the stop point depends on, so it
      // is worked out again after each access that a device accepts.
      gcn_update_stop_at(cpu);
      // Bits above the width are cleared, whatever the callback left there: for width 2 the mask
      // is 0xFFFF. Width 8 is kept apart because shifting a 64-bit value by 64 is undefined.
      return width == 8 ? value : value & ((u64{1} << (width * 8)) - 1);
    }
    report_unbacked("read", address, width, cia);
    return 0;
  }
  if (width > 1) {
    // Partly backed: byte by byte, so that the backed bytes read as they stand.
    u32 available = 0;
    // The first byte alone decides whether the access is split, and either a window or the ROM may
    // back it.
    if (gcn_mem_resolve(cpu, address, &available) != nullptr || in_rom(cpu, address, 1)) {
      u64 value = 0;
      // The recursion goes one level deep, since width 1 cannot enter this branch. An unbacked
      // byte reports itself and reads as 0: a four-byte read whose first two bytes are AA BB and
      // whose rest is unbacked gives 0xAABB0000.
      for (u32 i = 0; i < width; ++i) value = (value << 8) | read_slow(cpu, address + i, 1, cia);
      return value;
    }
  }
  report_unbacked("read", address, width, cia);
  return 0;
}

void write_slow(CPUState* cpu, u32 address, u32 width, u64 value, u32 cia) {
  // Runs ahead of every backing test, so a store reaches the reservation logic whichever path it
  // takes below. A split store passes here again for each of its bytes.
  reservation_store(cpu, address, width);
  if (u8* p = fast_window_raw(cpu, address, width)) {
    // The most significant byte goes to the lowest address: for 0x11223344 the shifts are 24, 16,
    // 8 and 0, storing 11 22 33 44.
    for (u32 i = 0; i < width; ++i) p[i] = static_cast<u8>(value >> (8 * (width - 1 - i)));
    const u32 segment = address >> 28;
    const u32 offset = address & 0x0FFFFFFF;
    const u8* marks = cpu->window_code[segment];
    // There is one mark per page. A store of up to 8 bytes can cross one page boundary, so the
    // pages of its first and last byte are both looked at. The new bytes are already in memory
    // when the native code made from the old ones is invalidated.
    if (((marks[offset >> kGcnPageShift] | marks[(offset + width - 1) >> kGcnPageShift]) & kCodeMarkCode) != 0) {
      gcn_native_code_invalidate(address, width);
    }
    return;
  }
  if (is_device_address(address)) {
    // With no callback, or one that refuses, the store is treated as unbacked, whereas a refused
    // read is only reported and gives 0.
    if (cpu->device_write != nullptr && cpu->device_write(cpu->device_context, cpu, address, width, value)) {
      gcn_update_stop_at(cpu);
      return;
    }
    unbacked_store(cpu, address, width, cia);
    return;
  }
  u32 available = 0;
  // Only the null test matters here; the count is not used. The bytes go out in ascending address
  // order, each shifted down to the low eight bits: for 0xAABBCCDD the second call gets 0xAABB and
  // a window keeps BB.
  if (width > 1 && gcn_mem_resolve(cpu, address, &available) != nullptr) {
    // Straddles the end of a block: the backed bytes are stored, then the first unbacked one faults.
    for (u32 i = 0; i < width; ++i) write_slow(cpu, address + i, 1, value >> (8 * (width - 1 - i)), cia);
    return;
  }
  unbacked_store(cpu, address, width, cia);
}

}  // namespace

namespace sablon::runtime {

// Returns a host pointer only if the whole access fits in the segment's window: with a window of
// 0x1000 bytes, four bytes at offset 0xFFC pass and at 0xFFE give null. The offset has 28 bits, so
// adding an access width cannot wrap. A segment of size 0 refuses every access of one byte or
// more.
u8* fast_window_raw(const CPUState* cpu, u32 address, u32 size) {
  const u32 segment = address >> 28;
  const u32 offset = address & 0x0FFFFFFF;
  if (offset + size > cpu->window_size[segment]) return nullptr;
  return cpu->window_base[segment] + offset;
}

}  // namespace sablon::runtime

// Unlike fast_window_raw, this needs only the first byte to be backed and tells the caller how
// many bytes follow up to the window's end: offset 0xFF0 in a window of 0x1000 gives 0x10. Callers
// must keep within that count. Passing null for it is allowed. ROM and device addresses outside
// the windows give null.
u8* gcn_mem_resolve(CPUState* cpu, u32 address, u32* available) {
  const u32 segment = address >> 28;
  const u32 offset = address & 0x0FFFFFFF;
  const u32 size = cpu->window_size[segment];
  if (offset >= size) {
    if (available != nullptr) *available = 0;
    return nullptr;
  }
  if (available != nullptr) *available = size - offset;
  return cpu->window_base[segment] + offset;
}

// Folds the mirrors of one block onto a single address, so that 0x80003100 and 0xC0003100 both
// give 0x00003100, and 0x90000010 gives 0x10000010. The result is ~0u when the address lies beyond
// its window, and also for a segment not listed here even if it has a window.
u32 gcn_mem_physical(const CPUState* cpu, u32 address) {
  const u32 segment = address >> 28;
  const u32 offset = address & 0x0FFFFFFF;
  if (offset >= cpu->window_size[segment]) return ~0u;
  switch (segment) {
    case 0x0:
    case 0x8:
    case 0xC: return offset;
    case 0x1:
    case 0x9:
    case 0xD: return 0x10000000 | offset;
    case 0xE: return kGcnLockedCacheBase | offset;
    default: return ~0u;
  }
}

// The pointer is kept and the bytes are not copied, so they must outlive their use by this CPU.
// Either a null pointer or a size of 0 removes the ROM, leaving both fields cleared; a larger
// image is cut to the window's size.
void gcn_mem_set_rom(CPUState* cpu, const u8* bytes, u32 size) {
  cpu->rom = size == 0 ? nullptr : bytes;
  cpu->rom_size = bytes == nullptr ? 0 : (size > kGcnRomWindowSize ? kGcnRomWindowSize : size);
}

// The narrowing casts lose nothing, because read_slow returns no bits above the width asked for.
u8 mem_read8_cia(CPUState* cpu, u32 address, u32 cia) { return static_cast<u8>(read_slow(cpu, address, 1, cia)); }
u16 mem_read16_cia(CPUState* cpu, u32 address, u32 cia) { return static_cast<u16>(read_slow(cpu, address, 2, cia)); }
u32 mem_read32_cia(CPUState* cpu, u32 address, u32 cia) { return static_cast<u32>(read_slow(cpu, address, 4, cia)); }
u64 mem_read64_cia(CPUState* cpu, u32 address, u32 cia) { return read_slow(cpu, address, 8, cia); }
void mem_write8_cia(CPUState* cpu, u32 address, u8 value, u32 cia) { write_slow(cpu, address, 1, value, cia); }
void mem_write16_cia(CPUState* cpu, u32 address, u16 value, u32 cia) { write_slow(cpu, address, 2, value, cia); }
void mem_write32_cia(CPUState* cpu, u32 address, u32 value, u32 cia) { write_slow(cpu, address, 4, value, cia); }
void mem_write64_cia(CPUState* cpu, u32 address, u64 value, u32 cia) { write_slow(cpu, address, 8, value, cia); }

// These forms take the instruction address from cpu->pc, so the address in a report or fault is
// only as current as pc is at the time of the call.
u8 mem_read8_legacy(CPUState* cpu, u32 address) { return mem_read8_cia(cpu, address, cpu->pc); }
u16 mem_read16_legacy(CPUState* cpu, u32 address) { return mem_read16_cia(cpu, address, cpu->pc); }
u32 mem_read32_legacy(CPUState* cpu, u32 address) { return mem_read32_cia(cpu, address, cpu->pc); }
u64 mem_read64_legacy(CPUState* cpu, u32 address) { return mem_read64_cia(cpu, address, cpu->pc); }
void mem_write8_legacy(CPUState* cpu, u32 address, u8 value) { mem_write8_cia(cpu, address, value, cpu->pc); }
void mem_write16_legacy(CPUState* cpu, u32 address, u16 value) { mem_write16_cia(cpu, address, value, cpu->pc); }
void mem_write32_legacy(CPUState* cpu, u32 address, u32 value) { mem_write32_cia(cpu, address, value, cpu->pc); }
void mem_write64_legacy(CPUState* cpu, u32 address, u64 value) { mem_write64_cia(cpu, address, value, cpu->pc); }

/*
 * Moves values in and out of the special-purpose registers. Each SPR move first passes a test
 * against a range table and the MSR privilege bit; a refused move raises a program exception and
 * changes no register here. The value then goes to a CPUState field of its own, to the timer
 * functions, or to the plain cpu->spr array, and reads and writes must agree on which. Writing
 * kSprDmaL may also run a locked-cache copy, which takes half its parameters from kSprDmaU, so
 * that register must be set first.
 */
#include "runtime/spr.hpp"

#include <algorithm>
#include <array>

#include "runtime/exceptions.hpp"
#include "runtime/memory.hpp"
#include "runtime/native_code.hpp"
#include "runtime/reservation.hpp"

namespace {

// The user values include the supervisor bits, so whatever user code may do, supervisor code may
// do too. kNone shares no bit with any request and so fails every test.
enum Access : u8 {
  kNone = 0,
  kUserRead = 1 << 0,
  kUserWrite = 1 << 1,
  kSuperRead = 1 << 2,
  kSuperWrite = 1 << 3,
  kUser = kUserRead | kUserWrite | kSuperRead | kSuperWrite,
  kSuper = kSuperRead | kSuperWrite,
  kSuperReadOnly = kSuperRead,
  kSuperWriteOnly = kSuperWrite,
  kUserReadOnly = kUserRead | kSuperRead,
};

// Both bounds are inclusive.
struct SprRange {
  u16 first;
  u16 last;
  Access access;
};

// The registers of the 750CL and who may move them.
constexpr SprRange kSprTable[] = {
    {kSprXer, kSprXer, kUser},
    {kSprLr, kSprCtr, kUser},
    {kSprDsisr, kSprDar, kSuper},
    {kSprDec, kSprDec, kSuper},
    {kSprSdr1, kSprSrr1, kSuper},
    {kSprSprg0, kSprSprg0 + 3, kSuper},
    {kSprEar, kSprEar, kSuper},
    {kSprTbl, kSprTbu, kSuperWriteOnly},
    {kSprPvr, kSprPvr, kSuperReadOnly},
    {528, 543, kSuper},  // IBAT0-3, DBAT0-3
    {560, 575, kSuper},  // IBAT4-7, DBAT4-7
    {kSprGqr0, kSprGqr0 + 7, kSuper},
    {kSprHid2, kSprDmaL, kSuper},
    {936, 942, kUserReadOnly},  // UMMCR0, UPMC1-2, USIA, UMMCR1, UPMC3-4
    {952, 958, kSuper},         // MMCR0, PMC1-2, SIA, MMCR1, PMC3-4
    {kSprHid0, 1011, kSuper},   // HID0, HID1, IABR, HID4
    {1013, 1013, kSuper},       // DABR
    {kSprL2cr, kSprL2cr, kSuper},
    {1019, 1022, kSuper},  // ICTC, THRM1-3
};

// The ranges do not overlap, so their order is free. A number in a gap, such as 1012, gets kNone
// and is refused in either mode.
Access access_of(u32 spr) {
  for (const SprRange& range : kSprTable) {
    if (spr >= range.first && spr <= range.last) return range.access;
  }
  return kNone;
}

// Refuses the move with a program exception; true when the move may go ahead.
bool permitted(CPUState* cpu, u32 spr, bool write, u32 cia) {
  const Access access = access_of(spr);
  const bool user = (cpu->msr & kMsrPr) != 0;
  const u8 needed = write ? (user ? kUserWrite : kSuperWrite) : (user ? kUserRead : kSuperRead);
  if (access & needed) return true;
  const u8 supervisor = write ? kSuperWrite : kSuperRead;
  // A user move is privileged only if a supervisor could have made it: a user write to kSprDec is
  // privileged, but one to the read-only kSprPvr is illegal.
  gcn_raise_program(cpu, cia, user && (access & supervisor) ? kGcnProgramPrivileged : kGcnProgramIllegal);
  return false;
}

// Returns a pointer so that reads and writes share one mapping. Null means the register is
// computed or lives in cpu->spr; for the others the array entry is not kept up to date.
u32* named_register(CPUState* cpu, u32 spr) {
  switch (spr) {
    case kSprXer: return &cpu->xer;
    case kSprLr: return &cpu->lr;
    case kSprCtr: return &cpu->ctr;
    case kSprDsisr: return &cpu->dsisr;
    case kSprDar: return &cpu->dar;
    case kSprSrr0: return &cpu->srr0;
    case kSprSrr1: return &cpu->srr1;
    case kSprEar: return &cpu->ear;
    case kSprHid2: return &cpu->hid2;
    default:
      if (spr >= kSprGqr0 && spr < kSprGqr0 + 8) return &cpu->gqr[spr - kSprGqr0];
      return nullptr;
  }
}

// Fields of the locked-cache DMA registers.
constexpr u32 kDmaAddressMask = ~0x1Fu;
constexpr u32 kDmaLoad = 1u << 4;  // memory to locked cache
constexpr u32 kDmaTrigger = 1u << 1;
constexpr u32 kDmaFlush = 1u << 0;

void locked_cache_dma(CPUState* cpu) {
  const u32 upper = cpu->spr[kSprDmaU];
  const u32 lower = cpu->spr[kSprDmaL];
  // The line count is split: five high bits in the upper register, two low bits in the lower. With
  // 3 and 1 it is 3 * 4 + 1 = 13 lines, or 416 bytes; zero stands for 128 lines, or 4096 bytes.
  u32 lines = ((upper & 0x1F) << 2) | ((lower >> 2) & 0x3);
  if (lines == 0) lines = 128;
  const u32 memory_address = upper & kDmaAddressMask;
  const u32 cache_address = lower & kDmaAddressMask;
  const u32 length = lines * 32;
  u32 memory_available = 0;
  u32 cache_available = 0;
  u8* memory = gcn_mem_resolve(cpu, memory_address, &memory_available);
  u8* cache = gcn_mem_resolve(cpu, cache_address, &cache_available);
  // The copy is cut to the shorter of the two resolved blocks, so it may move less than was asked.
  const u32 count = std::min({length, memory_available, cache_available});
  if (memory != nullptr && cache != nullptr && count != 0) {
    if (lower & kDmaLoad) {
      std::copy_n(memory, count, cache);
      // Only the destination changes, so only its address can end a reservation or make translated
      // code stale.
      sablon::runtime::reservation_device_write(cpu, cache_address, count);
      gcn_native_code_content_dirty(cache_address, count);
    } else {
      std::copy_n(cache, count, memory);
      sablon::runtime::reservation_device_write(cpu, memory_address, count);
      gcn_native_code_content_dirty(memory_address, count);
    }
  }
  // The copy is done before the move returns, so the trigger reads back as clear, even when
  // nothing could be copied.
  cpu->spr[kSprDmaL] = lower & ~(kDmaTrigger | kDmaFlush);
}

}  // namespace

u32 ppc_mfspr(CPUState* cpu, u32 spr, u32 cia) {
  if (!permitted(cpu, spr, false, cia)) return 0;
  if (u32* named = named_register(cpu, spr)) return *named;
  if (spr == kSprDec) return gcn_decrementer(cpu);
  return cpu->spr[spr];
}

void ppc_mtspr(CPUState* cpu, u32 spr, u32 value, u32 cia) {
  if (!permitted(cpu, spr, true, cia)) return;
  if (u32* named = named_register(cpu, spr)) {
    *named = value;
    return;
  }
  switch (spr) {
    case kSprDec: gcn_set_decrementer(cpu, value); return;
    case kSprTbl: {
      // Each half is written alone, keeping the other: writing 7 here to 0x100000005 gives
      // 0x100000007.
      const u64 tb = gcn_time_base(cpu);
      gcn_set_time_base(cpu, (tb & 0xFFFFFFFF00000000ull) | value);
      return;
    }
    case kSprTbu: {
      const u64 tb = gcn_time_base(cpu);
      gcn_set_time_base(cpu, (u64{value} << 32) | (tb & 0xFFFFFFFF));
      return;
    }
    case kSprDmaL:
      // Store first: locked_cache_dma reads its parameters from cpu->spr, and its clearing of the
      // trigger must come last.
      cpu->spr[spr] = value;
      if ((value & kDmaTrigger) && (cpu->hid2 & kHid2Lce)) locked_cache_dma(cpu);
      return;
    default: cpu->spr[spr] = value; return;
  }
}

// No permission test applies, so user code can read the time base here, though kSprTbl and kSprTbu
// are write-only for supervisors.
u32 ppc_mftb(CPUState* cpu, u32 tbr, u32 cia) {
  const u64 tb = gcn_time_base(cpu);
  if (tbr == kTbrLower) return static_cast<u32>(tb);
  if (tbr == kTbrUpper) return static_cast<u32>(tb >> 32);
  gcn_raise_program(cpu, cia, kGcnProgramIllegal);
  return 0;
}

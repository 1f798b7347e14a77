// The state of one guest PowerPC 750CL processor. Every translated page, runtime function, device model,
// IOS service and native layer takes a pointer to it. The driver creates one per running title and owns
// it; cpu_init gives it guest memory, cpu_reset puts it in its power-on state, cpu_free releases it.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/types.hpp"

struct WiiMachine;
struct CPUState;

// One floating-point register: the paired-single unit keeps two doubles, ps0 being the ordinary FPR.
struct GcnFpr {
  f64 ps0;
  f64 ps1;
};

// Device access for the hardware register windows (0x0C00xxxx, 0x0D00xxxx and their 0xCC/0xCD mirrors).
// `width` is 1, 2, 4 or 8 bytes; values are in host order. A hook answers false when nothing backs the
// address, which makes the access unmapped.
using GcnDeviceReadHook = bool (*)(void* context, CPUState* cpu, u32 address, u32 width, u64* value);
using GcnDeviceWriteHook = bool (*)(void* context, CPUState* cpu, u32 address, u32 width, u64 value);
// Called by translated pages for an instruction word they hand back to the runtime; the default runs it
// on the interpreter. The PC holds the instruction's address.
using GcnFallbackHandler = void (*)(CPUState* cpu, u32 instruction);
// Called for the host-call instruction (primary opcode 1, which this processor leaves unused). Returns
// true when it handled the call; false makes the word an illegal instruction.
using GcnHostCallHandler = bool (*)(CPUState* cpu, u32 instruction);

// Bits of the pending-exception word. The high 32 bits carry the program exception's reason (its SRR1
// bits). Translated code and the slice loop stop once the word is non-zero.
inline constexpr u64 kGcnPendingProgram = 0x1;
inline constexpr u64 kGcnPendingDsi = 0x2;
inline constexpr u64 kGcnPendingAlignment = 0x4;
inline constexpr u64 kGcnPendingSystemCall = 0x8;
inline constexpr u64 kGcnPendingFpUnavailable = 0x40;
inline constexpr u64 kGcnPendingDecrementer = 0x80;
inline constexpr u64 kGcnPendingExternal = 0x100;
inline constexpr u64 kGcnPendingReasonMask = 0xFFFFFFFF00000000ull;

// Program exception reasons, as they appear in SRR1 and in the pending word's high half.
inline constexpr u32 kGcnProgramFloatingPoint = 0x00100000;
inline constexpr u32 kGcnProgramIllegal = 0x00080000;
inline constexpr u32 kGcnProgramPrivileged = 0x00040000;
inline constexpr u32 kGcnProgramTrap = 0x00020000;

// Machine state register bits.
inline constexpr u32 kMsrPow = 1u << 18;
inline constexpr u32 kMsrIle = 1u << 16;
inline constexpr u32 kMsrEe = 1u << 15;
inline constexpr u32 kMsrPr = 1u << 14;
inline constexpr u32 kMsrFp = 1u << 13;
inline constexpr u32 kMsrMe = 1u << 12;
inline constexpr u32 kMsrFe0 = 1u << 11;
inline constexpr u32 kMsrSe = 1u << 10;
inline constexpr u32 kMsrBe = 1u << 9;
inline constexpr u32 kMsrFe1 = 1u << 8;
inline constexpr u32 kMsrIp = 1u << 6;
inline constexpr u32 kMsrIr = 1u << 5;
inline constexpr u32 kMsrDr = 1u << 4;
inline constexpr u32 kMsrPm = 1u << 2;
inline constexpr u32 kMsrRi = 1u << 1;
inline constexpr u32 kMsrLe = 1u << 0;

// Guest memory sizes and windows.
inline constexpr u32 kGcnMem1Size = 24u << 20;
inline constexpr u32 kGcnMem2Size = 64u << 20;
inline constexpr u32 kGcnLockedCacheBase = 0xE0000000;
inline constexpr u32 kGcnLockedCacheSize = 256u << 10;
inline constexpr u32 kGcnRomWindowBase = 0xFFF00000;
inline constexpr u32 kGcnRomWindowSize = 1u << 20;
inline constexpr u32 kGcnPageSize = 0x1000;
inline constexpr u32 kGcnPageShift = 12;

// Guest time: the core runs at 729 MHz and the time base and decrementer step once every 12 cycles.
inline constexpr u64 kGcnCpuHz = 729'000'000;
inline constexpr u64 kGcnCyclesPerTimeBaseTick = 12;

namespace sablon::runtime {
struct Memory;
struct Dispatch;
}  // namespace sablon::runtime

// The chain floor of a processor whose pages do not go on to the next page themselves (CPUState::chain_floor).
inline constexpr std::uintptr_t kNoPageChain = ~std::uintptr_t{0};
// The word no page returns to (CPUState::page_return): no instruction's address is odd.
inline constexpr u32 kNoPageReturn = 1;

struct CPUState {
  u32 gpr[32];
  GcnFpr fpr[32];
  // PC and LR sit side by side; a call stores both at once.
  u32 pc;
  u32 lr;
  u32 ctr;
  u32 cr;
  u32 xer;
  u32 fpscr;
  u32 msr;
  u32 srr0;
  u32 srr1;
  u32 dar;
  u32 dsisr;
  u32 ear;
  u32 hid2;
  u32 sr[16];
  u32 gqr[8];
  // The other special-purpose registers, by SPR number. The named fields above are the only copy of
  // their registers; ppc_mfspr and ppc_mtspr route those numbers to them.
  u32 spr[1024];

  // The time base is time_base_offset + cycles / 12; the decrementer counts down at the same rate from
  // its value at decrementer_cycle.
  u64 time_base_offset;
  u32 decrementer_value;
  u64 decrementer_cycle;
  // An expired decrementer waiting for MSR[EE]; the external interrupt line the machine drives.
  u8 decrementer_latched;
  u8 external_interrupt;

  u32 reserve_address;  // 32-byte line of the last lwarx
  u8 reserve_valid;

  // Guest time in cycles and the slice deadline (0 = none). Setting the deadline to the current cycle
  // ends the running slice at once.
  u64 cycles;
  u64 deadline;
  // 1 + the code-mark index of the page whose reservation mark this processor holds, or 0 (reservation.hpp).
  u32 reserve_mark;
  // The two stop requests, the change of bindings and the pending-exception word follow one another, so
  // that the bytes from `halt` to the low half of the word read as one 8-byte value (gcn_stop_requested).
  // The stop request: set by a failing native hook or device; ends the run.
  u8 halt;
  // Ends the current slice only (the loop returns to the driver, which may go on).
  u8 yield;
  // Set wherever the function bound to a page changes (a store into code, a new binding, a flag), and
  // cleared by the run loop as it starts to call pages one after another: until then the pages that call
  // one another leave to the loop rather than go on, so that a page that called another may go on in its
  // own code once the guest comes back without looking up again whether it is still the one bound there
  // (page_call). A run made inside another (a hook's) leaves it set where a binding changed in it.
  u8 bindings_changed;
  u8 stop_padding;  // always 0
  u64 pending_exceptions;

  GcnDeviceReadHook device_read;
  GcnDeviceWriteHook device_write;
  void* device_context;
  GcnFallbackHandler fallback;
  GcnHostCallHandler host_call;
  WiiMachine* machine;

  // MEM1, MEM2 and the locked cache as host code reaches them: the bytes of the cached views.
  u8* mem1;
  u32 mem1_size;
  u8* mem2;
  u32 mem2_size;
  u8* locked_cache;
  // Optional ROM window at 0xFFF00000 (read-only for the guest); null when not set.
  const u8* rom;
  u32 rom_size;

  // Fast decode of the RAM windows by the top four address bits: the host address of the window's
  // first byte, its size (0 where the segment holds no RAM) and the code marks of its pages (non-zero
  // marks send a store down the slow path, which reports it to code invalidation).
  u8* window_base[16];
  u32 window_size[16];
  u8* window_code[16];
  // The same windows in the form the inline load test reads: the guest address just past each window's
  // end (the segment's start where it has no RAM).
  u64 window_end[16];
  // The inline load test's form of the same: by width (1, 2, 4 and 8 bytes, in that order) and segment,
  // the first guest address at which an access of that width no longer lies wholly in the window (the
  // segment's start where none fits). One compare of the address itself, with no sum of its last byte.
  u64 window_limit[4][16];
  // Host address of guest address 0. All of guest RAM is mapped at its guest addresses above it, every
  // view of a block over the same bytes, so a byte of any window is this plus its address. The rest of
  // the 4 GiB stays inaccessible. A pointer, which no guest store can alias.
  u8* guest_base;
  // The same RAM at the same places of a second range, which translated code reaches without a test of
  // its own: every byte the load test would refuse is inaccessible there, and every page the store test
  // would refuse is read-only, so that such an access faults and takes its slow way (platform/
  // access_faults.hpp). Should the host refuse to set a page's access, the whole range is made
  // inaccessible, and every translated access takes its slow way, which tests it. The range starts
  // kFaultRangeBefore bytes before this address and goes on kFaultRangeBeyond past the 4 GiB, with nothing
  // mapped in either guard (memory.hpp).
  u8* fault_base;
  // The inline store test's table, one entry per guest page: the page's address where a store may go
  // straight to RAM, else a value no page address equals (native_code.hpp). Owned by the runtime.
  const u32* store_tags;

  // Host execution frames active for this processor, and whether one recorded a bus error.
  u32 host_frame_depth;
  u8 host_bus_error;

  // Owned by the runtime; null until cpu_init.
  sablon::runtime::Memory* memory;
  sablon::runtime::Dispatch* dispatch;

  // While the run loop of a run with no stop address calls bound pages one after another: its table of the
  // callable page at each guest page, through which a translated page that leaves goes on to the next one
  // itself, the loop's tests made at the page's exit (page_chain); the host stack address below which such
  // calls no longer go, had the compiler not made them jumps; and the cycle count at which the last such
  // call began, so that the loop learns of a page so called that ran nothing (a page back from a call out
  // of it at its return word sets it too: to the count there as it goes on, to 0 as it returns, the call
  // having run, see page_call). The table is null otherwise,
  // and the floor then kNoPageChain, above every stack address, so that a page's exit needs to test only the
  // floor; the cycle count then means nothing.
  void (*const* chain_pages)(CPUState* cpu) = nullptr;
  std::uintptr_t chain_floor = kNoPageChain;
  u64 chain_cycles = 0;
  // While a page's call out of it runs as a host call (page_call): the word after the call, where the page
  // that made it goes on when the guest comes back there. A page that leaves to it returns rather than go
  // on to the page there. kNoPageReturn, which no PC is, while no such call runs.
  u32 page_return = kNoPageReturn;
  // The cycle count at which pages that go on to the next page themselves stop doing so (gcn_stop_at): the
  // deadline, the largest count where there is none, and 0 while anything asks the processor to stop
  // (gcn_stop_requested), so that such a page tests one word. Every writer of the deadline or of the requests keeps it
  // up to date (gcn_set_deadline, gcn_request_halt, gcn_update_stop_at), and the runtime does after a device hook or a
  // host call's handler, which may write the fields themselves; the run loop sets it afresh as it starts to
  // call pages one after another. All of them run on the thread that runs the guest processor.
  u64 stop_at = 0;
};

static_assert(std::endian::native == std::endian::little);
static_assert(offsetof(CPUState, yield) == offsetof(CPUState, halt) + 1 &&
              offsetof(CPUState, bindings_changed) == offsetof(CPUState, halt) + 2 &&
              offsetof(CPUState, stop_padding) == offsetof(CPUState, halt) + 3 &&
              offsetof(CPUState, pending_exceptions) == offsetof(CPUState, halt) + 4);

// Whether the processor must stop running guest code: a stop request, a yield or an exception pending
// (whose low 32 bits are set whenever the word is non-zero), or, for pages that call one another, a change
// of bindings, which sends them back to the run loop. One load and one compare. (The change of bindings
// means something only to the run loop's pages, and may stay set outside a run: elsewhere, read the
// requests themselves.)
inline bool gcn_stop_requested(const CPUState* cpu) {
  u64 word;
  std::memcpy(&word, reinterpret_cast<const unsigned char*>(cpu) + offsetof(CPUState, halt), sizeof word);
  return word != 0;
}

// What CPUState::stop_at holds for the deadline and the requests as they stand.
inline u64 gcn_stop_at(const CPUState* cpu) {
  if (gcn_stop_requested(cpu)) return 0;
  return cpu->deadline == 0 ? ~u64{0} : cpu->deadline;
}
// After a write of the deadline, a stop request, the yield flag, the change of bindings or the pending word.
inline void gcn_update_stop_at(CPUState* cpu) { cpu->stop_at = gcn_stop_at(cpu); }
// Moves the deadline, and the word that pages test with it.
inline void gcn_set_deadline(CPUState* cpu, u64 deadline) {
  cpu->deadline = deadline;
  gcn_update_stop_at(cpu);
}
// The stop request (a failing native hook or device): ends the run.
inline void gcn_request_halt(CPUState* cpu) {
  cpu->halt = 1;
  cpu->stop_at = 0;
}

// Gives the state zeroed registers, MEM1 and MEM2 of the given sizes (at most 24 MiB and 64 MiB; 0 for
// MEM2 leaves it out) and the locked cache, then resets it. False when memory cannot be had.
bool cpu_init(CPUState* cpu, u32 mem1_size, u32 mem2_size);
// Power-on register state: registers zero, MSR with only the exception prefix (IP) set, PC at the reset
// vector 0xFFF00100, cycles, deadline, time base and flags zero. Guest memory keeps its contents.
void cpu_reset(CPUState* cpu);
// Releases everything cpu_init took; the state is zeroed afterwards and may be initialised again.
void cpu_free(CPUState* cpu);

// Condition register field helpers (field 0 is the most significant nibble).
inline u32 gcn_cr_field(const CPUState* cpu, u32 field) { return (cpu->cr >> (28 - 4 * field)) & 0xF; }
inline void gcn_set_cr_field(CPUState* cpu, u32 field, u32 value) {
  const u32 shift = 28 - 4 * field;
  cpu->cr = (cpu->cr & ~(0xFu << shift)) | ((value & 0xF) << shift);
}

inline constexpr u32 kXerSo = 1u << 31;
inline constexpr u32 kXerOv = 1u << 30;
inline constexpr u32 kXerCa = 1u << 29;

// The bus decode of the hardware register windows. The top address bits select only the mirror
// (0x0C/0xCC and 0x0D/0xCD reach the same registers), so each access is reduced to its physical address
// and handed to the block that holds it, in the block's own register width.
#include <algorithm>
#include <array>
#include <cstdio>

#include "machine/device_domains.hpp"
#include "machine/machine.hpp"

namespace {

using sablon::machine::UnmappedDevice;

// The register width of a block, which may differ from the width of the guest's access;
// block_read() and block_write() convert between the two.
enum class Width : u8 { k16, k32 };

// One window of registers. The handlers receive offsets from `base`, aligned to the block's width,
// and a 16-bit block passes its values in the low half of the u32.
struct Block {
  u32 base;  // physical
  u32 size;
  Width width;
  u32 (*read)(WiiMachine* machine, u32 offset);
  void (*write)(WiiMachine* machine, u32 offset, u32 value);
};

u32 vi_read(WiiMachine* m, u32 offset) { return gcn_vi_read(m, offset); }
void vi_write(WiiMachine* m, u32 offset, u32 value) { gcn_vi_write(m, offset, static_cast<u16>(value)); }

// A device without a model: reads give 0, writes are dropped, and both are noted with the guest's
// PC. The access still counts as handled, so the guest runs on. The base is a template argument so
// that each mirror is noted under its own address.
template <UnmappedDevice kDevice, u32 kBase>
u32 unmapped_read(WiiMachine* m, u32 offset) {
  m->unmapped.note(kDevice, kBase + offset, false, m->cpu->pc);
  return 0;
}
template <UnmappedDevice kDevice, u32 kBase>
void unmapped_write(WiiMachine* m, u32 offset, u32) {
  m->unmapped.note(kDevice, kBase + offset, true, m->cpu->pc);
}

u32 cp_read(WiiMachine* m, u32 offset) { return gcn_cp_read(m, offset); }
void cp_write(WiiMachine* m, u32 offset, u32 value) { gcn_cp_write(m, offset, static_cast<u16>(value)); }
u32 pe_read(WiiMachine* m, u32 offset) { return gcn_pe_read(m, offset); }
void pe_write(WiiMachine* m, u32 offset, u32 value) { gcn_pe_write(m, offset, static_cast<u16>(value)); }

u32 dsp_read(WiiMachine* m, u32 offset) { return gcn_dsp_read(m, offset); }
void dsp_write(WiiMachine* m, u32 offset, u32 value) { gcn_dsp_write(m, offset, static_cast<u16>(value)); }

// The drive's handlers number their registers from kDiStatus, so the block offset is added to it.
u32 di_read(WiiMachine* m, u32 offset) { return gcn_di_read(&m->di, m->cpu, kDiStatus + offset); }
void di_write(WiiMachine* m, u32 offset, u32 value) { gcn_di_write(&m->di, m->cpu, kDiStatus + offset, value); }

u32 hollywood_read(WiiMachine* m, u32 offset) {
  if (offset == kHollywoodGpioOutput) return m->gpio_output;
  // Offsets beyond the stored words wrap round to the first ones, which keeps the index inside the
  // array. Both Hollywood views use this one array, so a value written through one is read back
  // through the other.
  return m->hollywood[(offset / 4) % kHollywoodRegisterWords];
}
void hollywood_write(WiiMachine* m, u32 offset, u32 value) {
  if (offset == kHollywoodGpioOutput) {
    m->gpio_output = value;
    return;
  }
  m->hollywood[(offset / 4) % kHollywoodRegisterWords] = value;
}

constexpr u32 kIpcBase = 0x0D000000;

// Searched in order for the first block that holds the address. A device seen at both 0x0C and
// 0x0D has one row for each, with the same handlers and so the same state.
constexpr std::array kBlocks = {
    Block{0x0C000000, kCpRegisterBytes, Width::k16, cp_read, cp_write},
    Block{0x0C001000, kPeRegisterBytes, Width::k16, pe_read, pe_write},
    Block{0x0C002000, kViRegisterBytes, Width::k16, vi_read, vi_write},
    Block{0x0C003000, 0x100, Width::k32, gcn_pi_read, gcn_pi_write},
    Block{0x0C004000, 0x80, Width::k16, unmapped_read<UnmappedDevice::kMi, 0x0C004000>,
          unmapped_write<UnmappedDevice::kMi, 0x0C004000>},
    Block{0x0C005000, kDspRegisterBytes, Width::k16, dsp_read, dsp_write},
    Block{0x0C006000, 0x40, Width::k32, di_read, di_write},
    Block{0x0D006000, 0x40, Width::k32, di_read, di_write},
    Block{0x0C006400, 0x100, Width::k32, unmapped_read<UnmappedDevice::kSi, 0x0C006400>,
          unmapped_write<UnmappedDevice::kSi, 0x0C006400>},
    Block{0x0D006400, 0x100, Width::k32, unmapped_read<UnmappedDevice::kSi, 0x0D006400>,
          unmapped_write<UnmappedDevice::kSi, 0x0D006400>},
    Block{0x0C006800, 0x80, Width::k32, unmapped_read<UnmappedDevice::kExi, 0x0C006800>,
          unmapped_write<UnmappedDevice::kExi, 0x0C006800>},
    Block{0x0C006C00, kAiRegisterBytes, Width::k32, gcn_ai_read, gcn_ai_write},
    Block{0x0D006C00, kAiRegisterBytes, Width::k32, gcn_ai_read, gcn_ai_write},
    Block{0x0D006800, 0x80, Width::k32, unmapped_read<UnmappedDevice::kExi, 0x0D006800>,
          unmapped_write<UnmappedDevice::kExi, 0x0D006800>},
    // The IPC window at the start of each Hollywood view is decoded before these.
    Block{kIpcBase, 0x400, Width::k32, hollywood_read, hollywood_write},
    Block{0x0D800000, 0x400, Width::k32, hollywood_read, hollywood_write},
};

const Block* find_block(u32 physical, u32& offset) {
  for (const Block& block : kBlocks) {
    // One unsigned comparison checks both ends: an address below the base wraps to a huge
    // difference and fails.
    if (physical - block.base < block.size) {
      offset = physical - block.base;
      return &block;
    }
  }
  return nullptr;
}

// One register-width read; `offset` is aligned to the block's width.
u32 read_unit(WiiMachine* m, const Block& block, u32 offset) {
  const u32 value = block.read(m, offset);
  return block.width == Width::k16 ? value & 0xFFFF : value;
}

// Serves an access of any width from whole registers. False means the access is misaligned or runs
// past the block, and no register has then been touched.
bool block_read(WiiMachine* m, const Block& block, u32 offset, u32 width, u64* value) {
  const u32 unit = block.width == Width::k16 ? 2 : 4;
  // A wide access needs only the register's alignment: 4 bytes at offset 2 of a 16-bit block are
  // accepted.
  if (offset % std::min(width, unit) != 0 || offset + width > block.size) return false;
  if (width >= unit) {
    u64 result = 0;
    // Big-endian order: the register at the lowest offset ends up in the highest bits.
    for (u32 at = 0; at < width; at += unit) result = (result << (8 * unit)) | read_unit(m, block, offset + at);
    *value = result;
    return true;
  }
  const u32 aligned = offset & ~(unit - 1);
  // Brings the wanted bytes down to bit 0. A byte at offset 5 of a 32-bit block reads the register
  // at 4 and shifts by 8 * (4 - 1 - 1) = 16. The handler still sees a read of the full register.
  const u32 shift = 8 * (unit - width - (offset - aligned));
  *value = (read_unit(m, block, aligned) >> shift) & ((1u << (8 * width)) - 1);
  return true;
}

bool block_write(WiiMachine* m, const Block& block, u32 offset, u32 width, u64 value) {
  const u32 unit = block.width == Width::k16 ? 2 : 4;
  // Byte stores reach no register here; narrower stores merge into the register they fall in.
  if (width == 1 || offset % std::min(width, unit) != 0 || offset + width > block.size) return false;
  if (width >= unit) {
    for (u32 at = 0; at < width; at += unit) {
      // The highest part goes to the lowest offset first: 0x11112222 stored to a 16-bit block
      // writes 0x1111, then 0x2222 two bytes on.
      const u32 shift = 8 * (width - unit - at);
      block.write(m, offset + at, static_cast<u32>(value >> shift) & (unit == 2 ? 0xFFFFu : 0xFFFFFFFFu));
    }
    return true;
  }
  // Only a halfword store to a 32-bit block gets this far, hence the fixed 3 and 2.
  const u32 aligned = offset & ~3u;
  // Offset 0 within the register selects the upper half (shift 16), offset 2 the lower half (shift
  // 0). The other half is read from the register and written back.
  const u32 shift = 8 * (2 - (offset - aligned));
  const u32 merged = (read_unit(m, block, aligned) & ~(0xFFFFu << shift)) | (static_cast<u32>(value) << shift);
  block.write(m, aligned, merged);
  return true;
}

bool ipc_read(WiiMachine* m, u32 offset, u32 width, u64* value) {
  // The IPC registers take aligned 32-bit accesses only.
  if (width != 4 || offset % 4 != 0) return false;
  // Brings the IPC state up to the present cycle before the read, so the guest sees whatever has
  // fallen due by now.
  wii_ipc_tick(&m->ipc, m->cpu->cycles);
  u32 word = 0;
  if (!wii_ipc_read(&m->ipc, offset, &word)) return false;
  *value = word;
  return true;
}

bool ipc_write(WiiMachine* m, u32 offset, u32 width, u64 value) {
  if (width != 4 || offset % 4 != 0) return false;
  CPUState* cpu = m->cpu;
  const u64 now = cpu->cycles;
  const u32 word = static_cast<u32>(value);
  if (!wii_ipc_write(&m->ipc, offset, word, now)) return false;
  // The cycle by which the IPC needs service again: its own due time if something is pending,
  // otherwise one interrupt delay from now.
  u64 needed = m->ipc.pending ? m->ipc.due_cycle : now + kIpcInterruptDelay;
  // This bit of the control register hands the message last stored in ppc_message to IOS, so the
  // guest has to write the message first.
  if (offset == kIpcPpcControl && (word & kIpcBit1)) {
    if (!wii_ios_native_request(&m->ios, m->ipc.ppc_message, now)) {
      std::fputs("native IOS request queue unavailable\n", stderr);
      gcn_request_halt(cpu);
      // A deadline at the present cycle goes with the halt request, so it need not wait for a
      // later one. The store itself was taken, hence true.
      gcn_set_deadline(cpu, cpu->cycles);
      return true;
    }
    // The request may need service before the IPC does; the earlier of the two counts.
    needed = std::min(needed, now + kIosRequestDelay);
  }
  sablon::machine::domains_need_service_by(m, sablon::machine::Domain::kDiIosIpc, needed);
  return true;
}

// Physical address of a register access: the mirror bits go, and the ARM-side view of Hollywood
// (0x0D800000) is kept apart from the processor's.
u32 physical_of(u32 address) { return address & 0x0FFFFFFF; }

}  // namespace

// Answers false when no register takes the access, and `value` is then left unset. `context` must
// be the WiiMachine.
bool wii_machine_mapped_read(void* context, CPUState*, u32 address, u32 width, u64* value) {
  auto* machine = static_cast<WiiMachine*>(context);
  const u32 physical = physical_of(address);
  // Tested before the block table, whose Hollywood rows cover the same addresses. An access
  // refused here is not tried there.
  if (physical - kIpcBase < kIpcWindowBytes) return ipc_read(machine, physical - kIpcBase, width, value);
  if (physical - 0x0D800000 < kIpcWindowBytes) return ipc_read(machine, physical - 0x0D800000, width, value);
  u32 offset = 0;
  const Block* block = find_block(physical, offset);
  return block && block_read(machine, *block, offset, width, value);
}

bool wii_machine_mapped_write(void* context, CPUState*, u32 address, u32 width, u64 value) {
  auto* machine = static_cast<WiiMachine*>(context);
  const u32 physical = physical_of(address);
  if (physical - kIpcBase < kIpcWindowBytes) return ipc_write(machine, physical - kIpcBase, width, value);
  if (physical - 0x0D800000 < kIpcWindowBytes) return ipc_write(machine, physical - 0x0D800000, width, value);
  // Stores to the gather pipe are a stream of data and not register writes, so they skip the block
  // table and its width and alignment checks. The read side has no such branch.
  if (physical - kGatherPipeBase < kGatherPipeBytes) {
    gcn_gp_cpu_write(machine, address, value, width);
    return true;
  }
  u32 offset = 0;
  const Block* block = find_block(physical, offset);
  // An address outside the table gives false, just like an access the block refuses.
  return block && block_write(machine, *block, offset, width, value);
}

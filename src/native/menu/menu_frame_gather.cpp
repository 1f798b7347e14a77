// The graphics library's set-up retired: the machine's graphics claimed when the library starts, and
// of the CPU's gather writes only the library's own set-up, texture-binding and padding writes taken.
#include <algorithm>
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>

#include "base/big_endian.hpp"
#include "base/fnv1a.hpp"
#include "native/menu/menu_digests.hpp"
#include "native/menu/menu_frame.hpp"
#include "native/menu/menu_frame_state.hpp"
#include "native/menu/menu_grid.hpp"
#include "native/menu/menu_transform.hpp"
#include "runtime/memory.hpp"
#include "runtime/native_code.hpp"
#include "runtime/native_hooks.hpp"

namespace sablon::menu::frame {

constexpr u32 kGatherPipe = 0x0C008000;
constexpr u32 kContextWord = 0x800000E4;
constexpr u32 kGuestFifo = 0x81116460;
constexpr const char* kGraphicsOwner = "ipl43u-frame";

// The graphics library's pages, proved once and then watched.
bool sdk_identity(CPUState* cpu) {
  if (state.sdk_pages_verified) return true;
  for (u32 i = 0; i < kWiiMenuSdkPageCount; ++i) {
    if (!proved(cpu, static_cast<WiiMenuDigest>(kWiiMenuDigestSdkPage0 + i))) return false;
  }
  // Watching starts only once all sixteen pages are proved, so a failed proof sets no watch and is
  // tried again on the next call.
  for (u32 i = 0; i < kWiiMenuSdkPageCount; ++i) {
    gcn_native_code_watch(kWiiMenuSdkPages + i * kWiiMenuPageBytes, kWiiMenuPageBytes);
  }
  state.sdk_pages_verified = 1;
  return true;
}

// Takes the FIFO base from r3 and its size from r4, and opens the scope in which
// initialization_write judges the gather writes; initializer_close ends it. Returns 0 on success.
u32 initializer_open(CPUState* cpu) {
  const auto fail = [cpu] { return report(cpu, "graphics initializer storage/identity", false); };
  if (!proved(cpu, kWiiMenuDigestInitializer)) return fail();
  const u32 base = cpu->gpr[3], size = cpu->gpr[4];
  // Base and size must be multiples of 32 and the size at least 16384: 0x4010 fails, as its low
  // five bits are 16. A scope still open is refused too, so initializers do not nest.
  if ((base & 31) != 0 || (size & 31) != 0 || size < 0x4000 || bytes(cpu, base, size) == nullptr ||
      state.initializer_scope || !sdk_identity(cpu)) {
    return fail();
  }
  const u32 context = word(cpu, kContextWord);
  if (state.read_failed || !aligned_word(context) || bytes(cpu, context, 4) == nullptr) return fail();
  // Claimed after the other checks, so an initializer they refuse leaves no claim behind.
  if (!wii_menu_machine_claim_graphics(state.host->machine, kGraphicsOwner)) return fail();
  state.initializer_scope = 1;
  state.context_word = context;
  state.fifo_base = base;
  state.fifo_size = size;
  state.parse = GatherParse{};
  return 0;
}

u32 initializer_close(CPUState* cpu) {
  const u8* fifo = bytes(cpu, kGuestFifo, 128);
  // No command header may be half read, and the guest's FIFO record must hold, at offsets 0 and 8,
  // the base and size that initializer_open saw.
  if (!sdk_identity(cpu) || !state.initializer_scope || state.parse.opcode != 0 || cpu->gpr[3] != kGuestFifo ||
      fifo == nullptr || sablon::load_be32(fifo) != state.fifo_base || sablon::load_be32(fifo + 8) != state.fifo_size) {
    return report(cpu, "graphics initializer completion", false);
  }
  ++state.counters.initializers;
  state.initializer_scope = 0;
  return 0;
}

// Judges the 32-bit word after opcode 0x61, whose top byte is the register. Registers 0x58 and
// 0x66 pass only with the exact values listed, the other accepted ones with any value: 0x5800000F
// passes, 0x58000010 does not.
bool bp_register_accepted(u32 v) {
  const u32 id = v >> 24;
  if (id <= 0x04 || (id >= 0x06 && id <= 0x44)) return true;
  switch (id) {
    case 0x46:
    case 0x49:
    case 0x4A:
    case 0x4B:
    case 0x4D:
    case 0x4E:
    case 0x4F:
    case 0x50:
    case 0x51:
    case 0x53:
    case 0x54:
    case 0x55:
    case 0x56:
    case 0x59:
    case 0x60:
    case 0x61:
    case 0x62:
    case 0x64:
    case 0x67:
    case 0x68:
    case 0x69: return true;
    case 0x58: return v == 0x5800000F;
    case 0x66: return v == 0x66001000 || v == 0x66001100;
    default: return (id >= 0x80 && id <= 0x9B) || (id >= 0xA0 && id <= 0xBB) || (id >= 0xC0 && id <= 0xFE);
  }
}

// One byte of the set-up commands; false rejects the write it came in.
bool parse_byte(GatherParse& p, u8 byte) {
  // Payload bytes pass unexamined. The opcode is already 0 while they run, so this test must come
  // before the switch below, which would take them for commands.
  if (p.skip != 0) {
    --p.skip;
    return true;
  }
  if (p.opcode == 0) {
    switch (byte) {
      case 0x00:
      case 0x48: return true;
      case 0x08: p = {0, 0, byte, 5}; return true;
      case 0x10:
      case 0x61: p = {0, 0, byte, 4}; return true;
      default: return false;
    }
  }
  // Only the first byte after 0x08 is the register number, so it is checked while header_left is
  // still 5; the four value bytes are not checked.
  if (p.opcode == 0x08 && p.header_left == 5) {
    if (byte != 0x20 && byte != 0x30 && byte != 0x40 && byte != 0x50 && byte != 0x60 && (byte < 0x70 || byte > 0xBF)) {
      return false;
    }
  }
  p.bits = p.bits << 8 | byte;
  if (--p.header_left != 0) return true;
  if (p.opcode == 0x10) {
    // The upper half holds the count less one: 0x00051020 means 6 words from 0x1020, so 24 payload
    // bytes are skipped.
    const u32 count = (p.bits >> 16) + 1;
    const u32 address = p.bits & 0xFFFF;
    if (count > 16) return false;
    // The block must end inside the region it starts in, below 0x800 or within 0x1000 to 0x1057:
    // two words at 0x1056 fit, three do not.
    if (address < 0x800 ? count > 0x800 - address : address < 0x1000 || address > 0x1057 || count > 0x1058 - address) {
      return false;
    }
    p = {0, 4 * count, 0, 0};
    return true;
  }
  if (p.opcode == 0x61 && !bp_register_accepted(p.bits)) return false;
  p = GatherParse{};
  return true;
}

bool in_sdk(u32 pc) {
  return pc >= kWiiMenuSdkPages && pc < kWiiMenuSdkPages + kWiiMenuSdkPageCount * kWiiMenuPageBytes;
}

// Whether the instruction at the PC is a store of this width to the gather pipe.
bool gather_store(CPUState* cpu, u32 address, u32 width) {
  const u8* at = bytes(cpu, cpu->pc, 4);
  if (at == nullptr) return false;
  const u32 insn = sablon::load_be32(at);
  const u32 target = address & kAddressMask;
  // The primary opcode must agree with the width: 38 is stb, 44 sth, 36 stw, 52 stfs, 54 stfd and
  // 60 psq_st. Update and indexed forms fall to the default and are refused.
  switch (insn >> 26) {
    case 38: return width == 1 && target == kGatherPipe;
    case 44: return width == 2 && target == kGatherPipe;
    case 36:
    case 52: return width == 4 && target == kGatherPipe;
    case 54: return width == 8 && target == kGatherPipe;
    case 60: {
      // A paired-single store counts only if its GQR store type is 0, plain floats; the integer
      // types store one or two bytes per element.
      if ((cpu->gqr[(insn >> 12) & 7] & 7) != 0) return false;
      const bool pair = ((insn >> 15) & 1) == 0;
      // A pair may come as one 8-byte write or as two of 4 bytes, the second at the pipe address +
      // 4.
      return (width == 4 && target == kGatherPipe) || (width == 4 && target == kGatherPipe + 4 && pair) ||
             (width == 8 && target == kGatherPipe && pair);
    }
    default: return false;
  }
}

bool initialization_write(CPUState* cpu, u32 address, u64 value, u32 width) {
  if (word(cpu, kContextWord) != state.context_word || state.read_failed || !in_sdk(cpu->pc) ||
      !gather_store(cpu, address, width)) {
    return false;
  }
  // Parsed on a copy, so a write refused at its third byte leaves the shared parser where it was
  // before the write.
  GatherParse parse = state.parse;
  for (u32 i = 0; i < width; ++i) {
    // The highest byte goes first, in guest order: 0x1234 with width 2 gives 0x12, then 0x34.
    if (!parse_byte(parse, static_cast<u8>(value >> (8 * (width - 1 - i))))) return false;
  }
  state.parse = parse;
  ++state.retired_initialization_writes;
  return true;
}

// Takes a run of eight zero words stored by consecutive instructions, 0x81541938 to 0x81541954.
// padding_next carries the expected PC between calls, 0 meaning that no run is under way, and the
// context word must stay the same throughout.
bool padding_write(CPUState* cpu, u32 address, u64 value, u32 width) {
  const u32 pc = cpu->pc;
  const u32 context = word(cpu, kContextWord);
  if (width != 4 || value != 0 || (address & kAddressMask) != kGatherPipe || (pc & 3) != 0 || cpu->lr != 0x81541930 ||
      state.parse.opcode != 0 || state.parse.skip != 0 || state.read_failed || context == 0) {
    return false;
  }
  if (state.padding_next == 0) {
    if (pc != 0x81541938) return false;
    state.padding_context = context;
  } else if (pc != state.padding_next || context != state.padding_context) {
    return false;
  }
  state.padding_next = pc == 0x81541954 ? 0 : pc + 4;
  ++state.retired_shutdown_padding_writes;
  return true;
}

bool texture_binding_write(CPUState* cpu, u32 address, u64 value, u32 width) {
  if ((address & kAddressMask) != kGatherPipe) return false;
  switch (cpu->pc) {
    case 0x815460BC:
    case 0x815460D4:
    case 0x815460E8:
    case 0x815460F4:
    case 0x815460FC:
    case 0x81546104:
    case 0x81546150:
      if (width != 1 || value != 0x61) return false;
      break;
    default: {
      u32 bank = 0;
      switch (cpu->pc) {
        case 0x815460C8: bank = 0x80; break;
        case 0x815460DC: bank = 0x84; break;
        case 0x815460F0: bank = 0x88; break;
        case 0x815460F8: bank = 0x8C; break;
        case 0x81546100: bank = 0x90; break;
        case 0x81546120: bank = 0x94; break;
        case 0x81546158: bank = 0x98; break;
        default: return false;
      }
      // r31 holds the map number. Maps 0 to 3 use bank + map, while maps 4 to 7 start 32 above the
      // bank: map 5 with bank 0x80 gives 0x80 + 33 = 0xA1.
      const u32 map = cpu->gpr[31];
      if (width != 4 || map >= 8 || (value >> 24) != bank + (map < 4 ? map : map + 28)) return false;
    }
  }
  ++state.retired_texture_binding_writes;
  return true;
}

}  // namespace sablon::menu::frame

using namespace sablon::menu::frame;

int wii_menu_frame_gather(WiiMachine* machine, CPUState* cpu, u32 address, u64 value, u32 width) {
  // The fixed PCs used below mean something only while the library's pages are the proved ones, so
  // nothing is retired before sdk_pages_verified is set.
  if (state.host == nullptr || cpu == nullptr || cpu != state.host->cpu || machine != state.host->machine ||
      state.host->boot_title != kWiiMenuTitle || !wii_menu_machine_graphics_owned_by(machine, kGraphicsOwner) ||
      (width != 1 && width != 2 && width != 4 && width != 8) || !state.sdk_pages_verified) {
    return 0;
  }
  // Cleared before and after, so an earlier failed read does not refuse this write and a failure
  // here does not outlast the call.
  state.read_failed = 0;
  bool retired = false;
  if (state.initializer_scope) {
    retired = initialization_write(cpu, address, value, width);
  } else if (cpu->pc >= 0x81541938 && cpu->pc <= 0x81541954) {
    retired = padding_write(cpu, address, value, width);
  } else {
    retired = texture_binding_write(cpu, address, value, width);
  }
  state.read_failed = 0;
  return retired ? 1 : 0;
}

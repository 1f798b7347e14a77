/*
 * Models the IPC registers as two pairs of flags, X and Y, that both control registers show under
 * different bit positions. A control write from one side replaces the pair that side raises and
 * clears, by writing ones, the pair the other side raised. Accepted writes also arm a delayed
 * evaluation, which turns raised and enabled flags into interrupt flags. The machine has to keep
 * ticking the block, or that evaluation waits for the next write.
 */
#include "ios/ipc.hpp"

#include <cstring>

namespace {

// PPCCTRL bits as the guest sees them.
constexpr u32 kPpcX1 = 1u << 0;
constexpr u32 kPpcY2 = 1u << 1;
constexpr u32 kPpcY1 = 1u << 2;
constexpr u32 kPpcX2 = 1u << 3;
constexpr u32 kPpcIy1 = 1u << 4;
constexpr u32 kPpcIy2 = 1u << 5;
// ARMCTRL bits as the IOS side sees them.
constexpr u32 kArmY1 = 1u << 0;
constexpr u32 kArmX2 = 1u << 1;
constexpr u32 kArmX1 = 1u << 2;
constexpr u32 kArmY2 = 1u << 3;
constexpr u32 kArmIx1 = 1u << 4;
constexpr u32 kArmIx2 = 1u << 5;

// Gathers two register bits into the compact kIpcBit1/kIpcBit2 form; spread() is the inverse. An
// ARMCTRL value of 12 has bits 2 and 3 set, so it gives kIpcBit2 for Y and kIpcBit1 for X: Y2
// raised, X1 cleared.
constexpr u8 pair(u32 value, u32 bit1, u32 bit2) {
  return static_cast<u8>(((value & bit1) ? kIpcBit1 : 0) | ((value & bit2) ? kIpcBit2 : 0));
}
constexpr u32 spread(u8 bits, u32 bit1, u32 bit2) {
  return ((bits & kIpcBit1) ? bit1 : 0) | ((bits & kIpcBit2) ? bit2 : 0);
}

// Looks at the flags as they stand when it runs, not as they stood when it was armed. It only sets
// interrupt flags; clearing them takes a register write.
void evaluate(WiiIpcState* ipc, u64 now) {
  if (!ipc->pending || now < ipc->due_cycle) return;
  ipc->pending = 0;
  if (ipc->y_bits & ipc->iy_enables) ipc->ppc_interrupt_flags |= kIpcPpcInterrupt;
  if (ipc->x_bits & ipc->ix_enables) ipc->arm_interrupt_flags |= kIpcArmInterrupt;
}

void write_ppc_control(WiiIpcState* ipc, u32 value) {
  ipc->x_bits = pair(value, kPpcX1, kPpcX2);
  // The guest acknowledges a reply or an acknowledge by writing one to its bit.
  ipc->y_bits &= static_cast<u8>(~pair(value, kPpcY1, kPpcY2));
  ipc->iy_enables = pair(value, kPpcIy1, kPpcIy2);
  // Acknowledging a Y bit while enabling its interrupt raises the PPC flag at once, without the
  // delay. A value of 0x14, IY1 with Y1, does this.
  if ((value & (kPpcIy1 | kPpcY1)) == (kPpcIy1 | kPpcY1) || (value & (kPpcIy2 | kPpcY2)) == (kPpcIy2 | kPpcY2)) {
    ipc->ppc_interrupt_flags |= kIpcPpcInterrupt;
  }
}

void write_arm_control(WiiIpcState* ipc, u32 value) {
  // Replaces both Y bits, so a reply write of 1 also drops a Y2 still standing.
  ipc->y_bits = pair(value, kArmY1, kArmY2);
  ipc->x_bits &= static_cast<u8>(~pair(value, kArmX1, kArmX2));
  ipc->ix_enables = pair(value, kArmIx1, kArmIx2);
}

}  // namespace

void wii_ipc_init(WiiIpcState* ipc) { std::memset(ipc, 0, sizeof *ipc); }

void wii_ipc_tick(WiiIpcState* ipc, u64 now) { evaluate(ipc, now); }

bool wii_ipc_read(const WiiIpcState* ipc, u32 offset, u32* value) {
  switch (offset) {
    case kIpcPpcMessage: *value = ipc->ppc_message; return true;
    case kIpcPpcControl:
      *value = spread(ipc->x_bits, kPpcX1, kPpcX2) | spread(ipc->y_bits, kPpcY1, kPpcY2) |
               spread(ipc->iy_enables, kPpcIy1, kPpcIy2);
      return true;
    case kIpcArmMessage: *value = ipc->arm_message; return true;
    case kIpcArmControl:
      *value = spread(ipc->x_bits, kArmX1, kArmX2) | spread(ipc->y_bits, kArmY1, kArmY2) |
               spread(ipc->ix_enables, kArmIx1, kArmIx2);
      return true;
    case kIpcPpcInterruptFlags: *value = ipc->ppc_interrupt_flags; return true;
    case kIpcPpcInterruptMask: *value = ipc->ppc_interrupt_mask; return true;
    case kIpcArmInterruptFlags: *value = ipc->arm_interrupt_flags; return true;
    case kIpcArmInterruptMask: *value = ipc->arm_interrupt_mask; return true;
    default: return false;
  }
}

bool wii_ipc_write(WiiIpcState* ipc, u32 offset, u32 value, u64 now) {
  // An evaluation already due must see the state from before this write.
  evaluate(ipc, now);
  switch (offset) {
    case kIpcPpcMessage: ipc->ppc_message = value; break;
    case kIpcPpcControl: write_ppc_control(ipc, value); break;
    case kIpcArmMessage: ipc->arm_message = value; break;
    case kIpcArmControl: write_arm_control(ipc, value); break;
    // Flag registers clear the bits written as one, whereas masks take the value whole.
    case kIpcPpcInterruptFlags: ipc->ppc_interrupt_flags &= ~value; break;
    case kIpcPpcInterruptMask: ipc->ppc_interrupt_mask = value; break;
    case kIpcArmInterruptFlags: ipc->arm_interrupt_flags &= ~value; break;
    case kIpcArmInterruptMask: ipc->arm_interrupt_mask = value; break;
    default: return false;
  }
  // The first write of a burst arms the evaluation; later ones do not move it.
  if (!ipc->pending) {
    // Writes at cycles 1000 and 1500 give one evaluation, due at 2200.
    ipc->pending = 1;
    ipc->due_cycle = now + kIpcInterruptDelay;
  }
  return true;
}

bool wii_ipc_ppc_interrupt(const WiiIpcState* ipc) { return (ipc->ppc_interrupt_flags & ipc->ppc_interrupt_mask) != 0; }

bool wii_ipc_arm_interrupt(const WiiIpcState* ipc) { return (ipc->arm_interrupt_flags & ipc->arm_interrupt_mask) != 0; }

bool wii_ipc_ready(const WiiIpcState* ipc) {
  return ipc->y_bits == 0 && (ipc->ppc_interrupt_flags & kIpcPpcInterrupt) == 0;
}

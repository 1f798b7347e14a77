/*
 * Carries a drive command from the register write that starts it to the interrupt that reports it.
 * Setting the start bit fixes the finishing cycle and books the DI domain for it; no data moves
 * until a tick at or after that cycle, which does the whole transfer at once from the registers as
 * they then stand. The outcome becomes status bits, and the interrupt line is derived again after
 * each change to the status or cover register.
 */
#include "machine/di.hpp"

#include <algorithm>
#include <cstring>

#include "base/big_endian.hpp"
#include "machine/machine.hpp"
#include "runtime/memory.hpp"
#include "runtime/native_code.hpp"
#include "runtime/reservation.hpp"

namespace {

constexpr u32 kRegisterMask = 0xFF;  // registers by their low address byte
constexpr u32 kDmaAddressMask = 0x1FFFFFE0;
constexpr u32 kDmaLengthMask = 0xFFFFFFE0;
constexpr u32 kStatusInterrupts = kDiStatusDeviceError | kDiStatusTransferComplete | kDiStatusBreakInterrupt;
constexpr u32 kStatusMasks = kDiStatusDeviceErrorMask | kDiStatusTransferMask | kDiStatusBreakMask;

// What the inquiry command answers: revision 2 of the drive, device code 1, release date 2006-08-21.
constexpr std::array<u8, 8> kInquiry = {0x00, 0x02, 0x00, 0x01, 0x20, 0x06, 0x08, 0x21};

}  // namespace

u32 GcnDiState::read_register(CPUState*, u32 address) {
  switch (address & kRegisterMask) {
    case kDiStatus& kRegisterMask: return status_;
    // The open bit is not stored but follows from whether a disc is set, so it can't go stale.
    case kDiCover& kRegisterMask: return cover_ | (disc_ ? 0 : kDiCoverOpen);
    case kDiCommand0& kRegisterMask: return command_[0];
    case kDiCommand1& kRegisterMask: return command_[1];
    case kDiCommand2& kRegisterMask: return command_[2];
    case kDiDmaAddress& kRegisterMask: return dma_address_;
    case kDiDmaLength& kRegisterMask: return dma_length_;
    case kDiControl& kRegisterMask: return control_;
    case kDiImmediate& kRegisterMask: return immediate_;
    case kDiConfig& kRegisterMask: return 1;
    default: return 0;
  }
}

void GcnDiState::write_register(CPUState* cpu, u32 address, u32 value) {
  switch (address & kRegisterMask) {
    // With the break interrupt pending (0x40), writing 0x42 clears it and leaves only the device
    // error mask, 0x02. Bits outside the two groups are dropped.
    case kDiStatus& kRegisterMask:
      // Masks are replaced; a 1 in an interrupt bit acknowledges it.
      status_ = (status_ & kStatusInterrupts & ~value) | (value & kStatusMasks);
      update_interrupt();
      break;
    case kDiCover& kRegisterMask:
      cover_ = (cover_ & kDiCoverInterrupt & ~value) | (value & kDiCoverInterruptMask);
      update_interrupt();
      break;
    case kDiCommand0& kRegisterMask: command_[0] = value; break;
    case kDiCommand1& kRegisterMask: command_[1] = value; break;
    case kDiCommand2& kRegisterMask: command_[2] = value; break;
    case kDiDmaAddress& kRegisterMask: dma_address_ = value & kDmaAddressMask; break;
    case kDiDmaLength& kRegisterMask: dma_length_ = value & kDmaLengthMask; break;
    case kDiControl& kRegisterMask:
      control_ = value & (kDiControlStart | kDiControlDma | 4);
      // The control value is stored first because the start reads the DMA bit from it. A start
      // while a command runs is ignored, which keeps the finishing cycle already booked.
      if ((value & kDiControlStart) && !busy_) start(cpu);
      break;
    case kDiImmediate& kRegisterMask: immediate_ = value; break;
    default: break;
  }
}

// A running command is dropped without a completion: once busy is false, its old finishing cycle
// is no longer looked at. The disc stays in place.
void GcnDiState::reset_drive(bool) {
  status_ = 0;
  cover_ = 0;
  command_ = {};
  dma_address_ = dma_length_ = control_ = immediate_ = last_error_ = 0;
  busy_ = false;
  update_interrupt();
}

void GcnDiState::start(CPUState* cpu) {
  busy_ = true;
  const bool dma = control_ & kDiControlDma;
  // A 2048-byte DMA takes 7290 + 208 * 2048 = 433274 cycles, far beyond one slice, so several
  // slices pass before it ends. Without DMA only the fixed cost counts.
  done_cycle_ = cpu->cycles + kDriveCommandCycles + (dma ? kDriveCyclesPerByte * dma_length_ : 0);
  sablon::machine::domains_need_service_by(machine_, sablon::machine::Domain::kDiIosIpc, done_cycle_);
}

void GcnDiState::tick(CPUState* cpu, u64 now) {
  if (busy_ && now >= done_cycle_) finish(cpu);
}

void GcnDiState::finish(CPUState* cpu) {
  busy_ = false;
  // The start bit drops when the command ends, so a guest polling the control register can see
  // that it is over.
  control_ &= ~kDiControlStart;
  const u8 command = static_cast<u8>(command_[0] >> 24);
  const bool dma = control_ & kDiControlDma;
  u32 error = 0;

  // Copies an answer to the DMA address, cut to the shorter of the answer and the DMA length.
  // Without DMA it does nothing; on a bad target it sets the error and leaves the DMA registers
  // untouched.
  const auto deliver = [&](std::span<const u8> bytes) {
    if (!dma) return;
    u32 available = 0;
    u8* host = gcn_mem_resolve(cpu, dma_address_, &available);
    const u32 length = std::min<u32>(dma_length_, static_cast<u32>(bytes.size()));
    if (!host || available < length) {
      error = kDriveErrorOutOfRange;
      return;
    }
    std::memcpy(host, bytes.data(), length);
    // The copy bypasses the guest's own stores, so the reservation and native code tracking must
    // be told of it. Both calls need the starting address and so come before the registers
    // advance.
    sablon::runtime::reservation_device_write(cpu, dma_address_, length);
    gcn_native_code_content_dirty(0x80000000 | dma_address_, length);
    dma_address_ += length;
    dma_length_ -= length;
  };

  switch (command) {
    case kDriveInquiry: {
      // Only the first 8 of the 32 bytes carry data; the rest stay zero. A DMA length of 64 would
      // end with 32 left in the length register.
      std::array<u8, 32> answer{};
      std::copy(kInquiry.begin(), kInquiry.end(), answer.begin());
      deliver(answer);
      break;
    }
    case kDriveRead: {
      if (!disc_) {
        error = kDriveErrorNoMedium;
        break;
      }
      // The transfer goes straight into guest memory, which bounds it.
      u32 available = 0;
      u8* host = dma ? gcn_mem_resolve(cpu, dma_address_, &available) : nullptr;
      if (dma && (!host || available < dma_length_)) {
        error = kDriveErrorOutOfRange;
        break;
      }
      // The second command word counts 4-byte units. It is widened before the shift so that
      // offsets past 4 GiB survive: 0x40000000 becomes byte 0x100000000.
      if (dma && !disc_->read(u64{command_[1]} << 2, {host, dma_length_})) {
        error = kDriveErrorOutOfRange;
        break;
      }
      if (dma) {
        sablon::runtime::reservation_device_write(cpu, dma_address_, dma_length_);
        gcn_native_code_content_dirty(0x80000000 | dma_address_, dma_length_);
        dma_address_ += dma_length_;
        dma_length_ = 0;
      }
      break;
    }
    case kDriveSeek:
    case kDriveStopMotor:
    case kDriveAudioBufferConfig:
      if (!disc_ && command == kDriveSeek) error = kDriveErrorNoMedium;
      break;
    case kDriveRequestError: immediate_ = last_error_; break;
    case kDriveReportKey:
    default: error = kDriveErrorInvalidCommand; break;
  }
  // Asking for the error doesn't replace it, so asking twice gives the same word. Other commands
  // overwrite it, and a successful one sets it to 0.
  if (command != kDriveRequestError) last_error_ = error;
  status_ |= error ? kDiStatusDeviceError : kDiStatusTransferComplete;
  update_interrupt();
}

// The line is up while at least one interrupt bit has its mask bit set too; acknowledging one
// cause leaves it up if another remains.
void GcnDiState::update_interrupt() {
  const bool raised = ((status_ & kDiStatusDeviceError) && (status_ & kDiStatusDeviceErrorMask)) ||
                      ((status_ & kDiStatusTransferComplete) && (status_ & kDiStatusTransferMask)) ||
                      ((status_ & kDiStatusBreakInterrupt) && (status_ & kDiStatusBreakMask)) ||
                      ((cover_ & kDiCoverInterrupt) && (cover_ & kDiCoverInterruptMask));
  if (machine_) gcn_pi_set_interrupt(machine_, kPiCauseDi, raised);
}

u32 gcn_di_read(GcnDiState* di, CPUState* cpu, u32 address) { return di->read_register(cpu, address); }
void gcn_di_write(GcnDiState* di, CPUState* cpu, u32 address, u32 value) { di->write_register(cpu, address, value); }
void gcn_di_reset_drive(GcnDiState* di, bool spin_up) { di->reset_drive(spin_up); }

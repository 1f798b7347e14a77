// The DVD interface and its drive: command buffers, DMA address and length, the control register that
// starts a command, and the status and cover registers with their interrupts. Commands take the drive's
// own time: a fixed cost plus the transfer at the drive's rate, after which the status shows transfer
// complete or a device error, and the immediate buffer holds the answer of an immediate command. Reads
// come raw from the disc image; without one the drive reports no medium.
#pragma once

#include <array>

#include "base/types.hpp"
#include "ios/machine_ports.hpp"

struct CPUState;
struct WiiMachine;

// Status register bits.
inline constexpr u32 kDiStatusBreak = 1u << 0;
inline constexpr u32 kDiStatusDeviceErrorMask = 1u << 1;
inline constexpr u32 kDiStatusTransferMask = 1u << 3;
inline constexpr u32 kDiStatusBreakMask = 1u << 5;
inline constexpr u32 kDiStatusBreakInterrupt = 1u << 6;
// Cover register bits.
inline constexpr u32 kDiCoverInterruptMask = 1u << 1;
inline constexpr u32 kDiCoverInterrupt = 1u << 2;
// Control register bits.
inline constexpr u32 kDiControlStart = 1u << 0;
inline constexpr u32 kDiControlDma = 1u << 1;
inline constexpr u32 kDiConfig = 0xCC006024;

// Drive commands, by the top byte of the first command buffer.
inline constexpr u8 kDriveInquiry = 0x12;
inline constexpr u8 kDriveReportKey = 0xA4;
inline constexpr u8 kDriveRead = 0xA8;
inline constexpr u8 kDriveSeek = 0xAB;
inline constexpr u8 kDriveRequestError = 0xE0;
inline constexpr u8 kDriveStopMotor = 0xE3;
inline constexpr u8 kDriveAudioBufferConfig = 0xE4;

// Drive error words (status byte, then the error code), as the request-error command reports them.
inline constexpr u32 kDriveErrorNoMedium = 0x01023A00;
inline constexpr u32 kDriveErrorInvalidCommand = 0x00052000;
inline constexpr u32 kDriveErrorOutOfRange = 0x00052100;

// A fixed cost per command and the drive's transfer rate, in guest cycles.
inline constexpr u64 kDriveCommandCycles = 7290;
inline constexpr u64 kDriveCyclesPerByte = 208;

class GcnDiState final : public WiiDrive {
 public:
  explicit GcnDiState(WiiMachine* machine) : machine_(machine) {}

  void set_disc(WiiDisc* disc) { disc_ = disc; }
  bool busy() const override { return busy_; }
  bool disc_inserted() const override { return disc_ != nullptr; }
  u32 read_register(CPUState* cpu, u32 address) override;
  void write_register(CPUState* cpu, u32 address, u32 value) override;
  void reset_drive(bool spin_up) override;

  // Finishes the running command once its time has come.
  void tick(CPUState* cpu, u64 now);
  // The cycle at which the running command ends; all ones when none runs.
  u64 deadline() const { return busy_ ? done_cycle_ : ~u64{0}; }

 private:
  void start(CPUState* cpu);
  void finish(CPUState* cpu);
  void update_interrupt();

  WiiMachine* machine_;
  WiiDisc* disc_ = nullptr;
  u32 status_ = 0;
  u32 cover_ = 0;
  std::array<u32, 3> command_{};
  u32 dma_address_ = 0;
  u32 dma_length_ = 0;
  u32 control_ = 0;
  u32 immediate_ = 0;
  u32 last_error_ = 0;
  bool busy_ = false;
  u64 done_cycle_ = 0;
};

u32 gcn_di_read(GcnDiState* di, CPUState* cpu, u32 address);
void gcn_di_write(GcnDiState* di, CPUState* cpu, u32 address, u32 value);
void gcn_di_reset_drive(GcnDiState* di, bool spin_up);

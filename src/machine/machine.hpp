// The console machine: one record per running title holding every device block, the interrupt hooks and
// the timing-domain state. Each device function takes its own block and the processor. The machine sits
// behind the processor's device hooks, so every guest access to the hardware register windows comes
// through its bus decode.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "base/types.hpp"
#include "ios/ios_native.hpp"
#include "ios/ipc.hpp"
#include "ios/machine_ports.hpp"
#include "machine/ai.hpp"
#include "machine/cp.hpp"
#include "machine/device_domains.hpp"
#include "machine/di.hpp"
#include "machine/dsp.hpp"
#include "machine/gp.hpp"
#include "machine/pe.hpp"
#include "machine/pi.hpp"
#include "machine/unmapped_devices.hpp"
#include "machine/vi.hpp"
#include "runtime/cpu_state.hpp"

inline constexpr u32 kHollywoodRegisterWords = 0x100;
inline constexpr u32 kHollywoodGpioOutput = 0xC0;  // offset in the 0x0D000000 block
inline constexpr u32 kIpcWindowBytes = 0x40;

struct WiiMachine {
  CPUState* cpu = nullptr;
  GcnPiState pi;
  GcnViState vi;
  WiiIpcState ipc{};
  WiiIosNativeState ios;
  // The Hollywood GPIO output word (bit 0x100 powers the sensor bar) and the other Hollywood registers,
  // which keep what the guest writes.
  u32 gpio_output = 0;
  std::array<u32, kHollywoodRegisterWords> hollywood{};
  WiiVideoDimming video_dimming{};
  GcnDiState di{this};
  // The open disc image of the run, or null; set before wii_machine_init.
  WiiDisc* disc = nullptr;
  GcnDspState dsp;
  GcnAiState ai;
  GcnCpState cp;
  GcnGpState gp;
  GcnPeState pe;
  // The GPU's side of the FIFO: each 32-byte chunk as it is taken (the renderer's FIFO entry); false is a
  // renderer failure, which fails the GPU domain. Null drops the chunks.
  bool (*fifo_sink)(void* context, const u8* chunk) = nullptr;
  void* fifo_sink_context = nullptr;
  // A native layer's first look at each CPU gather write; non-zero takes the write.
  int (*gather_hook)(WiiMachine* machine, CPUState* cpu, u32 address, u64 value, u32 width) = nullptr;
  std::string graphics_owner;
  bool gather_forwarded = false;
  u64 rejected_gather_writes = 0;
  sablon::machine::DeviceDomains domains;
  sablon::machine::UnmappedDevices unmapped;
  // Set while the processor runs an instruction on the interpreter.
  u8 interpreting = 0;
};

// Initialises every device block for `cpu` at its current cycle and installs the bus decode as the
// processor's device hooks. The executor is given the GPIO word, the drive and the dimming block. False
// when the auxiliary RAM cannot be had.
bool wii_machine_init(WiiMachine* machine, CPUState* cpu);
// Releases what the devices hold (the IOS executor with its devices) and detaches from the processor.
void wii_machine_destroy(WiiMachine* machine);

// The bus decode: the processor's device hooks. False makes the access unmapped.
bool wii_machine_mapped_read(void* context, CPUState* cpu, u32 address, u32 width, u64* value);
bool wii_machine_mapped_write(void* context, CPUState* cpu, u32 address, u32 width, u64 value);

// The DSP interface: the two mailboxes and the control register between the processor and the audio DSP
// (whose engine lives behind the plain gcn_dsp_engine_ functions), the 16 MiB of auxiliary RAM with its
// DMA, and the audio DMA that streams 32-byte blocks of big-endian stereo samples from memory to the
// audio output, raising its interrupt each time it starts a buffer.
#pragma once

#include <memory>

#include "base/types.hpp"
#include "dsp/engine.hpp"

struct GcnDspEngine;
struct WiiMachine;

// 16-bit register offsets in the 0x0C005000 block.
inline constexpr u32 kDspMailToDspHigh = 0x00;
inline constexpr u32 kDspMailToDspLow = 0x02;
inline constexpr u32 kDspMailToCpuHigh = 0x04;
inline constexpr u32 kDspMailToCpuLow = 0x06;
inline constexpr u32 kDspControl = 0x0A;
inline constexpr u32 kDspAramSize = 0x12;
inline constexpr u32 kDspAramMode = 0x16;
inline constexpr u32 kDspAramRefresh = 0x1A;
inline constexpr u32 kDspAramMemoryAddress = 0x20;  // 32 bits
inline constexpr u32 kDspAramAddress = 0x24;        // 32 bits
inline constexpr u32 kDspAramCount = 0x28;          // 32 bits; bit 31 reads from ARAM
inline constexpr u32 kDspAudioStart = 0x30;         // 32 bits
inline constexpr u32 kDspAudioControl = 0x36;
inline constexpr u32 kDspAudioBlocksLeft = 0x3A;
inline constexpr u32 kDspRegisterBytes = 0x200;

// Control register: the engine owns reset, the interrupt towards the DSP, halt and the init bits; the
// interface owns the three interrupts with their masks and the ARAM DMA state.
inline constexpr u16 kDspAiInterrupt = 1u << 3;
inline constexpr u16 kDspAiMask = 1u << 4;
inline constexpr u16 kDspAramInterrupt = 1u << 5;
inline constexpr u16 kDspAramMask = 1u << 6;
inline constexpr u16 kDspInterrupt = 1u << 7;
inline constexpr u16 kDspInterruptMask = 1u << 8;
inline constexpr u16 kDspAramDmaBusy = 1u << 9;
// What of the control word the engine sees and answers: reset, its interrupt, halt and the two init bits.
inline constexpr u16 kDspEngineBits = 0x0C07;
inline constexpr u16 kDspInterruptBits = kDspAiInterrupt | kDspAramInterrupt | kDspInterrupt;

inline constexpr u16 kAudioDmaEnable = 1u << 15;
inline constexpr u16 kAudioDmaLengthMask = 0x7FFF;
inline constexpr u32 kAudioBlockBytes = 32;
inline constexpr u32 kAudioBlockFrames = 8;  // stereo 16-bit frames
inline constexpr u32 kAramBytes = 16u << 20;
// The engine is run at least this often (one millisecond of guest time).
inline constexpr u64 kDspRunInterval = 729'000;
// While an update is pending (a mail waits for either side) the engine runs at most this often.
inline constexpr u64 kDspPendingGap = 15360;

// Where audio DMA blocks go: `frames` stereo frames of big-endian 16-bit samples at `rate` Hz.
using GcnAudioSink = void (*)(void* context, const u8* frames, u32 frame_count, u32 rate);

struct GcnDspState {
  GcnDspEngine* engine = nullptr;  // owned; null when the run has no DSP
  std::unique_ptr<u8[]> aram;
  u16 control = 0;  // the interface's bits
  u16 aram_size = 0;
  u16 aram_mode = 0;
  u16 aram_refresh = 0;
  u32 aram_memory_address = 0;
  u32 aram_address = 0;
  u32 aram_count = 0;
  u32 audio_start = 0;
  u16 audio_control = 0;
  u16 audio_blocks_left = 0;
  u32 audio_current = 0;
  u64 audio_next_block = 0;  // cycle of the next block while the DMA runs
  u64 audio_blocks = 0;
  u64 last_run = 0;
  // The DSP runs at a sixth of the processor's clock: the processor cycles not yet worth a DSP cycle wait
  // here for the next run.
  u64 cycle_remainder = 0;
  u64 dsp_cycles = 0;  // DSP cycles run
  bool engine_failed = false;
  GcnAudioSink sink = nullptr;
  void* sink_context = nullptr;
};

// Gives the interface its ARAM; false when the memory cannot be had.
bool gcn_dsp_init(WiiMachine* machine);
// Creates the engine over the machine's memory and ARAM; `irom` and `coef` may be empty (high-level run
// without images). False when the engine refused to start.
bool gcn_dsp_start(WiiMachine* machine, const u8* irom, u32 irom_size, const u8* coef, u32 coef_size);
void gcn_dsp_stop(WiiMachine* machine);
// What the engine is given of the machine: memory, ARAM, the images and the callbacks through which it
// checks and reports its DMA, reads the time base and interrupts the processor.
DspEngineHostContext gcn_dsp_host_context(WiiMachine* machine, const u8* irom, u32 irom_size, const u8* coef,
                                          u32 coef_size);

u16 gcn_dsp_read(WiiMachine* machine, u32 offset);
void gcn_dsp_write(WiiMachine* machine, u32 offset, u16 value);
// Runs the engine for the guest time since its last run and moves the audio DMA on to `now`. False when
// the engine has failed.
bool gcn_dsp_tick(WiiMachine* machine, u64 now);
u64 gcn_dsp_deadline(WiiMachine* machine, u64 now);
// The audio DMA's sample rate, chosen by the audio interface.
u32 gcn_audio_dma_rate(const WiiMachine* machine);

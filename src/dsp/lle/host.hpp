// What the low-level core needs from the program around it: main memory, ARAM, the interrupt line towards
// the CPU, and the notice that new code arrived. They reach the callbacks of the adapter whose core is
// running.
#pragma once

#include <functional>
#include <span>
#include <string>

#include "base/types.hpp"
#include "dsp/adapter.hpp"

namespace DSP {
class DSPCore;
}

namespace DSP::Host {

// The adapter's callbacks that the functions below use; null when no core is initialised.
void SetActiveHost(ferrant::dsp::HostCallbacks* host);
ferrant::dsp::HostCallbacks* ActiveHost();

u8 ReadHostMemory(u32 address);
void WriteHostMemory(u8 value, u32 address);
// Main memory is big-endian: byte 2i is the high byte of word i. The word index wraps inside `memory`,
// which holds a power-of-two number of words; an odd size moves one more whole word.
void DMAToDSP(std::span<u16> memory, u32 first_word, u32 main_address, u32 size);
void DMAFromDSP(std::span<const u16> memory, u32 first_word, u32 main_address, u32 size);
void InterruptRequest();
// New code in instruction memory: the whole of it is analysed again, whatever range the caller names.
void CodeLoaded(DSPCore& core);
void CodeLoaded(DSPCore& core, u32 main_address, u32 size);
void CodeLoaded(DSPCore& core, const u8* data, std::size_t size);
bool IsWiiHost();
// This program has no screen for messages, and the core runs on the caller's thread.
void OSD_AddMessage(std::string text, u32 milliseconds);
bool OnThread();

// What a DMA longer than the engine can move does: by default it prints its line and ends the process
// with status 1. A harness that feeds random code may replace it; the handler must not return normally.
using OversizeDmaHandler = std::function<void()>;
void SetOversizeDmaHandler(OversizeDmaHandler handler);
[[noreturn]] void StopForOversizeDma();

}  // namespace DSP::Host

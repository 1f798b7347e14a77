/*
 * Carries the core's memory, DMA and interrupt traffic to the callback set that g_active_host
 * points to, so SetActiveHost has to install one before a call has any effect. The pointer is
 * borrowed, and the callbacks must live as long as they are the active set. With no host or no
 * matching callback a read gives 0, while writes, transfers and interrupts do nothing. Transfers
 * go byte by byte, high byte first.
 */
#include "dsp/lle/host.hpp"

#include <cstdlib>

#include "dsp/hle_backend.hpp"
#include "dsp/lle/adapter_trace.hpp"
#include "dsp/lle/core.hpp"

namespace DSP::Host {
namespace {

ferrant::dsp::HostCallbacks* g_active_host = nullptr;

// Built on first use, so a handler can be set even while other static objects are still being
// constructed.
OversizeDmaHandler& oversize_handler() {
  static OversizeDmaHandler handler;
  return handler;
}

}  // namespace

void SetActiveHost(ferrant::dsp::HostCallbacks* host) { g_active_host = host; }
ferrant::dsp::HostCallbacks* ActiveHost() { return g_active_host; }

u8 ReadHostMemory(u32 address) {
  return g_active_host != nullptr && g_active_host->read_aram ? g_active_host->read_aram(address) : 0;
}

void WriteHostMemory(u8 value, u32 address) {
  if (g_active_host != nullptr && g_active_host->write_aram) g_active_host->write_aram(address, value);
}

void DMAToDSP(std::span<u16> memory, u32 first_word, u32 main_address, u32 size) {
  if (g_active_host == nullptr || !g_active_host->read_memory || memory.empty()) return;
  ferrant::dsp::trace_dma_to_dsp(main_address, size);
  // Valid only because the guard above turns away an empty span. With 0x1000 words, first_word
  // 0x0FFF and size 4, the second word lands at 0x1000 & 0x0FFF = 0.
  const u32 mask = static_cast<u32>(memory.size() - 1);
  for (u32 i = 0; i < size; i += 2) {
    const u8 high = g_active_host->read_memory(main_address + i);
    const u8 low = g_active_host->read_memory(main_address + i + 1);
    memory[(first_word + i / 2) & mask] = static_cast<u16>(high << 8 | low);
  }
}

void DMAFromDSP(std::span<const u16> memory, u32 first_word, u32 main_address, u32 size) {
  if (g_active_host == nullptr || !g_active_host->write_memory || memory.empty()) return;
  const u32 mask = static_cast<u32>(memory.size() - 1);
  for (u32 i = 0; i < size; i += 2) {
    const u16 word = memory[(first_word + i / 2) & mask];
    g_active_host->write_memory(main_address + i, static_cast<u8>(word >> 8));
    g_active_host->write_memory(main_address + i + 1, static_cast<u8>(word));
  }
  // Told once, after the last byte, so the receiver finds the whole range written.
  if (g_active_host->memory_written) g_active_host->memory_written(main_address, size);
}

void InterruptRequest() {
  if (g_active_host != nullptr && g_active_host->interrupt_request) g_active_host->interrupt_request();
}

void CodeLoaded(DSPCore& core) { core.dsp.analyzer.Analyze(core.dsp); }
void CodeLoaded(DSPCore& core, u32, u32) { CodeLoaded(core); }
void CodeLoaded(DSPCore& core, const u8*, std::size_t) { CodeLoaded(core); }

void OSD_AddMessage(std::string, u32) {}
bool OnThread() { return false; }

bool IsWiiHost() { return morvik_dsp_hle_wii; }

void SetOversizeDmaHandler(OversizeDmaHandler handler) { oversize_handler() = std::move(handler); }

void StopForOversizeDma() {
  // A handler that returns falls through to the exit, which keeps the noreturn promise.
  if (oversize_handler()) oversize_handler()();
  std::exit(1);
}

}  // namespace DSP::Host

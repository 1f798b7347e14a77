// The DSP adapter: the handle through which the machine reaches a DSP backend. Every adapter owns a
// low-level core (built with the adapter, brought up only by the low-level entry point) and may also own
// the high-level backend; each plain function below goes to the high-level backend when there is one and
// to the low-level core otherwise.
#pragma once

#include <functional>
#include <memory>

#include "base/types.hpp"

namespace ferrant::dsp {

// What the low-level core needs from its host, bound to one adapter.
struct HostCallbacks {
  std::function<u8(u32 address)> read_memory;
  std::function<void(u32 address, u8 value)> write_memory;
  std::function<u8(u32 address)> read_aram;
  std::function<void(u32 address, u8 value)> write_aram;
  std::function<void(u32 address, u32 length)> memory_written;
  std::function<void()> interrupt_request;
};

struct LleState;  // the low-level core and its bookkeeping (dsp/lle/)
class HleBackend;

using ReadByteCallback = u8 (*)(void* context, u32 address);
using WriteByteCallback = void (*)(void* context, u32 address, u8 value);
using MemoryWrittenCallback = void (*)(void* context, u32 address, u32 length);
using InterruptCallback = void (*)(void* context);

class Adapter {
 public:
  Adapter();
  ~Adapter();
  Adapter(const Adapter&) = delete;
  Adapter& operator=(const Adapter&) = delete;

  // Low-level side; used when the adapter has no high-level backend.
  bool initialize(const char* rom_path, const char* coef_path, HostCallbacks callbacks);
  void shutdown();
  s32 run_cycles(s32 cycles);
  void write_control(u16 value);
  u16 read_control();
  void write_cpu_mailbox(u32 value);
  u32 peek_cpu_mailbox();
  u32 peek_dsp_mailbox();
  u16 read_dsp_mailbox_low();
  void write_ifx(u16 address, u16 value);
  u16 read_ifx(u16 address);

  std::unique_ptr<LleState> lle;
  std::unique_ptr<HleBackend> hle;
  void* host_context = nullptr;
  ReadByteCallback read_memory = nullptr;
  WriteByteCallback write_memory = nullptr;
  ReadByteCallback read_aram = nullptr;
  WriteByteCallback write_aram = nullptr;
  MemoryWrittenCallback memory_written = nullptr;
  InterruptCallback interrupt_request = nullptr;
};

}  // namespace ferrant::dsp

using FerrantDspAdapter = ferrant::dsp::Adapter;

// Resolves a guest range the DSP writes (or reads); null when it cannot be resolved.
using FerrantDspPointerCallback = u8* (*)(void* context, u32 address, u32 length);
using FerrantDspTimebaseCallback = u64 (*)(void* context);

extern "C" {

// High-level adapters.
FerrantDspAdapter* ferrant_dsp_adapter_create_hle_console(void* context, FerrantDspPointerCallback write_pointer,
                                                          u8* aram, u32 aram_size, FerrantDspTimebaseCallback timebase,
                                                          ferrant::dsp::InterruptCallback interrupt, int wii,
                                                          FerrantDspPointerCallback read_pointer, const u8* coef,
                                                          u32 coef_size);
FerrantDspAdapter* ferrant_dsp_adapter_create_hle(void* context, FerrantDspPointerCallback write_pointer, u8* aram,
                                                  u32 aram_size, FerrantDspTimebaseCallback timebase,
                                                  ferrant::dsp::InterruptCallback interrupt);

// The low-level adapter, brought up from a DSP ROM file and a coefficient file.
FerrantDspAdapter* ferrant_dsp_adapter_create(const char* rom_path, const char* coef_path, void* context,
                                              ferrant::dsp::ReadByteCallback read_memory,
                                              ferrant::dsp::WriteByteCallback write_memory,
                                              ferrant::dsp::ReadByteCallback read_aram,
                                              ferrant::dsp::WriteByteCallback write_aram,
                                              ferrant::dsp::MemoryWrittenCallback memory_written,
                                              ferrant::dsp::InterruptCallback interrupt_request);

int ferrant_dsp_adapter_is_hle(const FerrantDspAdapter* adapter);
void ferrant_dsp_adapter_destroy(FerrantDspAdapter* adapter);
s32 ferrant_dsp_adapter_run_cycles(FerrantDspAdapter* adapter, s32 cycles);
void ferrant_dsp_adapter_write_control(FerrantDspAdapter* adapter, u16 value);
u16 ferrant_dsp_adapter_read_control(FerrantDspAdapter* adapter);
void ferrant_dsp_adapter_write_cpu_mailbox(FerrantDspAdapter* adapter, u32 mail);
u32 ferrant_dsp_adapter_peek_cpu_mailbox(FerrantDspAdapter* adapter);
u32 ferrant_dsp_adapter_peek_dsp_mailbox(FerrantDspAdapter* adapter);
u16 ferrant_dsp_adapter_read_dsp_mailbox_low(FerrantDspAdapter* adapter);
void ferrant_dsp_adapter_write_ifx(FerrantDspAdapter* adapter, u16 address, u16 value);
u16 ferrant_dsp_adapter_read_ifx(FerrantDspAdapter* adapter, u16 address);
// The snapshot, in a block from malloc that the caller frees; 0 (and a null block) when there is none.
u32 ferrant_dsp_adapter_save_state(FerrantDspAdapter* adapter, u8** out);
int ferrant_dsp_adapter_load_state(FerrantDspAdapter* adapter, const u8* bytes, u32 length);
int ferrant_dsp_adapter_update_pending(FerrantDspAdapter* adapter);

}  // extern "C"

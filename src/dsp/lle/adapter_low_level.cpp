// The adapter's low-level side. The instruction-level core is not part of this build yet, so a low-level
// adapter cannot be brought up: initialize refuses, and every operation answers as for a core that was
// never initialised.
#include <new>

#include "dsp/hle_backend.hpp"
#include "dsp/lle/lle_state.hpp"

namespace ferrant::dsp {

Adapter::Adapter() : lle(std::make_unique<LleState>()) {}

Adapter::~Adapter() = default;

bool Adapter::initialize(const char*, const char*, HostCallbacks callbacks) {
  shutdown();
  lle->callbacks = std::move(callbacks);
  return false;
}

void Adapter::shutdown() {
  lle->initialized = false;
  lle->running = false;
}

s32 Adapter::run_cycles(s32) { return 0; }
void Adapter::write_control(u16) {}
u16 Adapter::read_control() { return 0; }
void Adapter::write_cpu_mailbox(u32) {}
u32 Adapter::peek_cpu_mailbox() { return 0; }
u32 Adapter::peek_dsp_mailbox() { return 0; }
u16 Adapter::read_dsp_mailbox_low() { return 0; }
void Adapter::write_ifx(u16, u16) {}
u16 Adapter::read_ifx(u16) { return 0; }

}  // namespace ferrant::dsp

extern "C" FerrantDspAdapter* ferrant_dsp_adapter_create(const char* rom_path, const char* coef_path, void* context,
                                                         ferrant::dsp::ReadByteCallback read_memory,
                                                         ferrant::dsp::WriteByteCallback write_memory,
                                                         ferrant::dsp::ReadByteCallback read_aram,
                                                         ferrant::dsp::WriteByteCallback write_aram,
                                                         ferrant::dsp::MemoryWrittenCallback memory_written,
                                                         ferrant::dsp::InterruptCallback interrupt_request) {
  if (rom_path == nullptr || coef_path == nullptr || read_memory == nullptr || write_memory == nullptr ||
      read_aram == nullptr || write_aram == nullptr) {
    return nullptr;
  }
  auto* adapter = new (std::nothrow) FerrantDspAdapter;
  if (adapter == nullptr) return nullptr;
  adapter->host_context = context;
  adapter->read_memory = read_memory;
  adapter->write_memory = write_memory;
  adapter->read_aram = read_aram;
  adapter->write_aram = write_aram;
  adapter->memory_written = memory_written;
  adapter->interrupt_request = interrupt_request;
  ferrant::dsp::HostCallbacks callbacks{
      [adapter](u32 address) { return adapter->read_memory(adapter->host_context, address); },
      [adapter](u32 address, u8 value) { adapter->write_memory(adapter->host_context, address, value); },
      [adapter](u32 address) { return adapter->read_aram(adapter->host_context, address); },
      [adapter](u32 address, u8 value) { adapter->write_aram(adapter->host_context, address, value); },
      [adapter](u32 address, u32 length) {
        if (adapter->memory_written) adapter->memory_written(adapter->host_context, address, length);
      },
      [adapter] {
        if (adapter->interrupt_request) adapter->interrupt_request(adapter->host_context);
      }};
  if (!adapter->initialize(rom_path, coef_path, std::move(callbacks))) {
    delete adapter;
    return nullptr;
  }
  return adapter;
}

/*
 * Implements the plain C functions by which the machine drives a DSP, choosing the backend on each
 * call by whether the adapter's hle pointer is set. Creation builds the adapter first, then
 * attaches and initializes the high-level backend, and a half-built adapter is torn down before
 * the failure is reported. The remaining calls accept a null adapter and then do nothing or return
 * 0. State snapshots exist only for the high-level backend, and the ifx registers only for the
 * low-level core.
 */
#include "dsp/adapter.hpp"

#include <cstdlib>
#include <cstring>
#include <new>

#include "dsp/hle_backend.hpp"
#include "dsp/lle/lle_state.hpp"

using ferrant::dsp::Adapter;
using ferrant::dsp::HleBackend;

namespace {

// The backend is released before the adapter's destructor body runs, while the other members still
// exist.
void destroy(Adapter* adapter) {
  adapter->hle.reset();
  delete adapter;
}

}  // namespace

extern "C" {

FerrantDspAdapter* ferrant_dsp_adapter_create_hle_console(void* context, FerrantDspPointerCallback write_pointer,
                                                          u8* aram, u32 aram_size, FerrantDspTimebaseCallback timebase,
                                                          ferrant::dsp::InterruptCallback interrupt, int wii,
                                                          FerrantDspPointerCallback read_pointer, const u8* coef,
                                                          u32 coef_size) {
  // A failed allocation of the adapter itself gives null, whereas the allocation of the backend
  // below throws.
  auto* adapter = new (std::nothrow) Adapter;
  if (adapter == nullptr) return nullptr;
  adapter->host_context = context;
  adapter->interrupt_request = interrupt;
  try {
    adapter->hle = std::make_unique<HleBackend>();
    if (!adapter->hle->initialize(context, write_pointer, aram, aram_size, timebase, interrupt, wii != 0, read_pointer,
                                  coef, coef_size)) {
      destroy(adapter);
      return nullptr;
    }
  } catch (...) {
    // An exception passes on to the caller once the adapter is freed, so null means either a
    // refused initialize or no memory for the adapter.
    destroy(adapter);
    throw;
  }
  return adapter;
}

FerrantDspAdapter* ferrant_dsp_adapter_create_hle(void* context, FerrantDspPointerCallback write_pointer, u8* aram,
                                                  u32 aram_size, FerrantDspTimebaseCallback timebase,
                                                  ferrant::dsp::InterruptCallback interrupt) {
  // Passes wii as 0, with no read callback and no coefficient table.
  return ferrant_dsp_adapter_create_hle_console(context, write_pointer, aram, aram_size, timebase, interrupt, 0,
                                                nullptr, nullptr, 0);
}

int ferrant_dsp_adapter_is_hle(const FerrantDspAdapter* adapter) { return adapter != nullptr && adapter->hle; }

void ferrant_dsp_adapter_destroy(FerrantDspAdapter* adapter) {
  if (adapter != nullptr) destroy(adapter);
}

s32 ferrant_dsp_adapter_run_cycles(FerrantDspAdapter* adapter, s32 cycles) {
  if (adapter == nullptr) return 0;
  return adapter->hle ? adapter->hle->run_cycles(cycles) : adapter->run_cycles(cycles);
}

void ferrant_dsp_adapter_write_control(FerrantDspAdapter* adapter, u16 value) {
  if (adapter == nullptr) return;
  if (adapter->hle) {
    adapter->hle->write_control(value);
  } else {
    adapter->write_control(value);
  }
}

u16 ferrant_dsp_adapter_read_control(FerrantDspAdapter* adapter) {
  if (adapter == nullptr) return 0;
  return adapter->hle ? adapter->hle->read_control() : adapter->read_control();
}

void ferrant_dsp_adapter_write_cpu_mailbox(FerrantDspAdapter* adapter, u32 mail) {
  if (adapter == nullptr) return;
  if (adapter->hle) {
    adapter->hle->write_cpu_mailbox(mail);
  } else {
    adapter->write_cpu_mailbox(mail);
  }
}

u32 ferrant_dsp_adapter_peek_cpu_mailbox(FerrantDspAdapter* adapter) {
  if (adapter == nullptr) return 0;
  return adapter->hle ? adapter->hle->peek_cpu_mailbox() : adapter->peek_cpu_mailbox();
}

u32 ferrant_dsp_adapter_peek_dsp_mailbox(FerrantDspAdapter* adapter) {
  if (adapter == nullptr) return 0;
  return adapter->hle ? adapter->hle->peek_dsp_mailbox() : adapter->peek_dsp_mailbox();
}

u16 ferrant_dsp_adapter_read_dsp_mailbox_low(FerrantDspAdapter* adapter) {
  if (adapter == nullptr) return 0;
  return adapter->hle ? adapter->hle->read_dsp_mailbox_low() : adapter->read_dsp_mailbox_low();
}

void ferrant_dsp_adapter_write_ifx(FerrantDspAdapter* adapter, u16 address, u16 value) {
  // With a high-level backend the write is dropped, and the matching read returns 0.
  if (adapter != nullptr && !adapter->hle) adapter->write_ifx(address, value);
}

u16 ferrant_dsp_adapter_read_ifx(FerrantDspAdapter* adapter, u16 address) {
  if (adapter == nullptr || adapter->hle) return 0;
  return adapter->read_ifx(address);
}

u32 ferrant_dsp_adapter_save_state(FerrantDspAdapter* adapter, u8** out) {
  // Cleared first, so that each failure return below leaves the caller a null block.
  if (out != nullptr) *out = nullptr;
  if (adapter == nullptr || !adapter->hle || out == nullptr) return 0;
  const auto state = adapter->hle->save_state();
  // The length is returned in 32 bits, so a larger state is refused rather than cut short; an
  // empty one also counts as no snapshot.
  if (state.empty() || state.size() > 0xFFFFFFFFu) return 0;
  auto* block = static_cast<u8*>(std::malloc(state.size()));
  if (block == nullptr) return 0;
  std::memcpy(block, state.data(), state.size());
  *out = block;
  return static_cast<u32>(state.size());
}

int ferrant_dsp_adapter_load_state(FerrantDspAdapter* adapter, const u8* bytes, u32 length) {
  if (adapter == nullptr || !adapter->hle || bytes == nullptr) return 0;
  // A length of 0 is not caught here; the backend decides whether to accept it.
  return adapter->hle->load_state({bytes, length}) ? 1 : 0;
}

int ferrant_dsp_adapter_update_pending(FerrantDspAdapter* adapter) {
  if (adapter == nullptr) return 0;
  // The low-level core keeps no such flag here, so its adapters answer 1 each time.
  return adapter->hle ? adapter->hle->update_pending() : 1;
}

}  // extern "C"

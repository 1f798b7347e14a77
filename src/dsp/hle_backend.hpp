// The high-level backend: owns the high-level DSP, publishes what it needs of the host (memory callbacks,
// ARAM, coefficient image, console kind, time base) as process state, turns its interrupt requests into
// host interrupt calls, and serialises it into a byte snapshot.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "base/types.hpp"
#include "dsp/adapter.hpp"

namespace DSP::HLE {
class DSPHLE;
}

namespace ferrant::dsp {

// One set in the process; a new backend overwrites it and its destructor resets it.
struct HostState {
  void* context = nullptr;
  FerrantDspPointerCallback write_pointer = nullptr;
  FerrantDspPointerCallback read_pointer = nullptr;
  FerrantDspTimebaseCallback timebase = nullptr;
  InterruptCallback interrupt = nullptr;
  u8* aram = nullptr;
  u32 aram_size = 0;
  u8 interrupt_pending = 0;
  u8 update_pending = 1;
  u64 interrupts_delivered = 0;
  s32 trace_budget = 0;
};

extern HostState g_host;

// Prints one trace line when the budget (from FERRANT_DSP_HLE_TRACE) allows.
void TraceLine(std::string_view line);

class HleBackend {
 public:
  HleBackend();
  ~HleBackend();
  HleBackend(const HleBackend&) = delete;
  HleBackend& operator=(const HleBackend&) = delete;

  bool initialize(void* context, FerrantDspPointerCallback write_pointer, u8* aram, u32 aram_size,
                  FerrantDspTimebaseCallback timebase, InterruptCallback interrupt, bool wii,
                  FerrantDspPointerCallback read_pointer, const u8* coef, u32 coef_size);
  s32 run_cycles(s32 cycles);
  void write_control(u16 value);
  u16 read_control();
  void write_cpu_mailbox(u32 mail);
  u32 peek_cpu_mailbox();
  u32 peek_dsp_mailbox();
  u16 read_dsp_mailbox_low();
  bool update_pending() const;
  u64 interrupts() const { return g_host.interrupts_delivered; }
  std::vector<u8> save_state();
  bool load_state(std::span<const u8> bytes);

  DSP::HLE::DSPHLE& dsp() { return *m_dsp; }

 private:
  std::unique_ptr<DSP::HLE::DSPHLE> m_dsp;
};

}  // namespace ferrant::dsp

extern "C" {
extern const u8* morvik_dsp_hle_drom;
extern u32 morvik_dsp_hle_drom_size;
extern bool morvik_dsp_hle_wii;
extern u64 (*ferrant_dsp_fake_timebase_hook)();
}

/*
 * Wraps the high-level DSP engine for a host that supplies memory, timing and interrupts through
 * callbacks. Callbacks and pending flags live in one process-wide HostState, so only one backend
 * can be in use at a time. initialize must succeed before the engine is run; after that the host
 * writes mail or control values, calls run_cycles to let the engine act, and receives interrupts
 * from there. Saved states hold a small host header followed by the engine's own data.
 */
#include "dsp/hle_backend.hpp"

#include <fmt/format.h>

#include <bit>
#include <cstdlib>
#include <cstring>

#include "dsp/emulator_services.hpp"
#include "dsp/hle/dsp_hle.hpp"
#include "dsp/hle/mail_handler.hpp"
#include "dsp/log.hpp"
#include "dsp/pointer_wrap.hpp"

extern "C" {
// Set by initialize and cleared by the destructor. Only the pointer is kept, so the caller's table
// must stay alive in the meantime.
const u8* morvik_dsp_hle_drom = nullptr;
u32 morvik_dsp_hle_drom_size = 0;
bool morvik_dsp_hle_wii = false;
u64 (*ferrant_dsp_fake_timebase_hook)() = nullptr;
}

namespace ferrant::dsp {

HostState g_host;

namespace {

constexpr std::size_t kHeaderSize = 9;  // interrupt pending, interrupts delivered

u64 host_fake_timebase() { return g_host.timebase != nullptr ? g_host.timebase(g_host.context) : 0; }

// Parses leading digits and ignores the rest: "12abc" gives 12 and "abc" gives 0. Values beyond
// the 32-bit range are limited to plus or minus 0x7FFFFFFF.
s32 leading_integer(const char* text) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text) return 0;
  if (value > 0x7FFFFFFFL) return 0x7FFFFFFF;
  if (value < -0x7FFFFFFFL) return -0x7FFFFFFF;
  return static_cast<s32>(value);
}

}  // namespace

// Each line uses up one unit of the budget; at zero or below, tracing is silent.
void TraceLine(std::string_view line) {
  if (g_host.trace_budget <= 0) return;
  --g_host.trace_budget;
  Common::WriteOutputLine(line);
}

HleBackend::HleBackend() : m_dsp(std::make_unique<DSP::HLE::DSPHLE>(Core::System::GetInstance())) {}

HleBackend::~HleBackend() {
  // The engine is shut down and destroyed while the callbacks are still set; the shared state is
  // cleared only afterwards.
  m_dsp->Shutdown();
  m_dsp.reset();
  g_host = HostState{};
  morvik_dsp_hle_drom = nullptr;
  morvik_dsp_hle_drom_size = 0;
  morvik_dsp_hle_wii = false;
  ferrant_dsp_fake_timebase_hook = nullptr;
}

bool HleBackend::initialize(void* context, FerrantDspPointerCallback write_pointer, u8* aram, u32 aram_size,
                            FerrantDspTimebaseCallback timebase, InterruptCallback interrupt, bool wii,
                            FerrantDspPointerCallback read_pointer, const u8* coef, u32 coef_size) {
  // Rejects bad arguments before touching shared state, so a failed check leaves an earlier setup
  // intact. The ARAM size must be a power of two: 0x1000000 passes, 0x1800000 does not.
  if (write_pointer == nullptr || aram == nullptr || aram_size == 0 || !std::has_single_bit(aram_size) ||
      interrupt == nullptr) {
    return false;
  }
  g_host = HostState{};
  g_host.context = context;
  g_host.aram_size = aram_size;
  g_host.write_pointer = write_pointer;
  g_host.read_pointer = read_pointer != nullptr ? read_pointer : write_pointer;
  g_host.timebase = timebase;
  g_host.interrupt = interrupt;
  g_host.aram = aram;
  if (const char* trace = std::getenv("FERRANT_DSP_HLE_TRACE")) g_host.trace_budget = leading_integer(trace);

  // These globals are filled in before Initialize runs, so the engine can already use them during
  // its setup.
  morvik_dsp_hle_drom_size = coef_size;
  morvik_dsp_hle_wii = wii;
  morvik_dsp_hle_drom = coef;
  ferrant_dsp_fake_timebase_hook = host_fake_timebase;
  return m_dsp->Initialize(wii, false);
}

s32 HleBackend::run_cycles(s32 cycles) {
  // Cleared before the update, so a mailbox or control write made from the interrupt callback
  // still counts as pending afterwards.
  g_host.update_pending = 0;
  m_dsp->DSP_Update(cycles);
  if (g_host.interrupt_pending) {
    // Cleared before the callback, so an interrupt raised inside it is kept for the next call. At
    // most one is delivered per call.
    g_host.interrupt_pending = 0;
    ++g_host.interrupts_delivered;
    if (g_host.trace_budget > 0) {
      TraceLine(fmt::format("[dsp-hle] interrupt delivered #{}", g_host.interrupts_delivered));
    }
    g_host.interrupt(g_host.context);
  }
  return cycles;
}

void HleBackend::write_control(u16 value) {
  g_host.update_pending = 1;
  m_dsp->DSP_WriteControlRegister(value);
}

u16 HleBackend::read_control() { return m_dsp->DSP_ReadControlRegister(); }

void HleBackend::write_cpu_mailbox(u32 mail) {
  if (g_host.trace_budget > 0) TraceLine(fmt::format("[dsp-hle] cpu->dsp {:08x}", mail));
  g_host.update_pending = 1;
  m_dsp->DSP_WriteMailBoxHigh(true, static_cast<u16>(mail >> 16));
  m_dsp->DSP_WriteMailBoxLow(true, static_cast<u16>(mail));
}

u32 HleBackend::peek_cpu_mailbox() {
  return (static_cast<u32>(m_dsp->DSP_ReadMailBoxHigh(true)) << 16) | m_dsp->DSP_ReadMailBoxLow(true);
}

// Returns the high half only, with the low 16 bits zero; the low half is left to
// read_dsp_mailbox_low.
u32 HleBackend::peek_dsp_mailbox() { return static_cast<u32>(m_dsp->DSP_ReadMailBoxHigh(false)) << 16; }

u16 HleBackend::read_dsp_mailbox_low() {
  // The high half is read first so that the trace line can show the whole mail.
  const u16 high = m_dsp->DSP_ReadMailBoxHigh(false);
  const u16 low = m_dsp->DSP_ReadMailBoxLow(false);
  if (g_host.trace_budget > 0) TraceLine(fmt::format("[dsp-hle] dsp->cpu {:04x}{:04x}", high, low));
  return low;
}

bool HleBackend::update_pending() const {
  return g_host.update_pending != 0 || g_host.interrupt_pending != 0 || m_dsp->AccessMailHandler().HasPending();
}

// Runs the engine's DoState twice, first to measure the size and then to write. Returns an empty
// vector if the writer has left write mode by the end.
std::vector<u8> HleBackend::save_state() {
  auto measure = PointerWrap::measurer(kHeaderSize);
  m_dsp->DoState(measure);
  const std::size_t size = measure.position();

  std::vector<u8> block(size, 0);
  auto writer = PointerWrap::writer(block, kHeaderSize);
  if (size < kHeaderSize) {
    writer.SetMode(PointerWrap::Mode::Measure);
  } else {
    block[0] = g_host.interrupt_pending;
    // The counter is copied in the host's byte order, so states don't carry over between machines
    // of different endianness.
    std::memcpy(block.data() + 1, &g_host.interrupts_delivered, sizeof(u64));
  }
  m_dsp->DoState(writer);
  if (!writer.IsWriteMode()) return {};
  return block;
}

// Returns true only if every byte was consumed, so truncated or oversized data is reported as
// failure. Fields may already have changed by then, so a false result does not mean the old state
// is intact.
bool HleBackend::load_state(std::span<const u8> bytes) {
  auto reader = PointerWrap::reader(bytes, kHeaderSize);
  if (!bytes.empty()) g_host.interrupt_pending = bytes[0] != 0;
  if (bytes.size() >= kHeaderSize) {
    std::memcpy(&g_host.interrupts_delivered, bytes.data() + 1, sizeof(u64));
  } else {
    reader.SetMode(PointerWrap::Mode::Measure);
  }
  m_dsp->DoState(reader);
  g_host.update_pending = 1;
  return reader.IsReadMode() && reader.position() == bytes.size();
}

}  // namespace ferrant::dsp

// The adapter's low-level side: brings the instruction-level core up from a boot ROM and a coefficient
// image, runs it in batches and gives the CPU its control register, mailboxes and hardware registers.
// FERRANT_TRACE_DSP_LLE prints what the core does on standard error, every kind of line capped.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "dsp/hle_backend.hpp"
#include "dsp/lle/adapter_trace.hpp"
#include "dsp/lle/host.hpp"
#include "dsp/lle/instruction_table.hpp"
#include "dsp/lle/interpreter.hpp"
#include "dsp/lle/lle_state.hpp"
#include "platform/file.hpp"
#include "platform/path_text.hpp"

namespace ferrant::dsp {
namespace {

// Both images are files of 16-bit words, so 8192 bytes hold 4096 instruction words and 4096 bytes
// hold 2048 coefficients; initialize refuses other sizes.
constexpr std::size_t kRomBytes = 8192;
constexpr std::size_t kCoefBytes = 4096;
constexpr s32 kDefaultBatch = 128;
constexpr s32 kMaxBatch = 4096;
constexpr u16 kControlExternalInt = 0x0002;
constexpr u16 kControlHalt = 0x0004;
constexpr u16 kControlInit = 0x0800;
constexpr u16 kDSCR = 0xC9, kDSBL = 0xCB, kDSPA = 0xCD, kDSMAH = 0xCE, kDSMAL = 0xCF;
constexpr u16 kDsblMask = 0x7FFF;
constexpr u16 kImemFromMain = 2;

// Shared by the adapters of the process. It keeps its last accepted value, so a later initialize
// with the variable unset or invalid goes on with the earlier limit.
s32 g_batch_limit = kDefaultBatch;

// Anything that cannot be read comes back empty; the sizes are checked by the caller.
std::vector<u8> read_file(const char* path) {
  std::error_code error;
  // The limit is one byte above the larger image, so that an overlong file is not mistaken for one
  // of exactly 8192 bytes.
  auto bytes = sablon::platform::read_file(sablon::platform::path_from_utf8(path), error, kRomBytes + 1);
  return bytes ? std::move(*bytes) : std::vector<u8>{};
}

template <std::size_t N>
void big_endian_words(const std::vector<u8>& bytes, std::array<u16, N>& words) {
  // The high byte comes first: 0x12 and 0x34 become 0x1234 on any host. The loop reads 2 * N bytes
  // without a bounds check, so the caller must have checked the file size.
  for (std::size_t i = 0; i < N; ++i) words[i] = static_cast<u16>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
}

void read_batch_setting() {
  const char* text = std::getenv("FERRANT_DSP_BATCH");
  if (text == nullptr) return;
  const std::string_view view(text);
  long value = 0;
  const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value, 10);
  // The number must take up the whole text: 128 passes, while 128x leaves end short of the text's
  // end and an empty text gives an error code.
  const bool whole = error == std::errc{} && end == view.data() + view.size();
  if (whole && value >= 1 && value <= kMaxBatch) {
    g_batch_limit = static_cast<s32>(value);
    std::fprintf(stderr, "[dsp-lle] batch limit=%d\n", g_batch_limit);
  } else {
    std::fprintf(stderr, "[dsp-lle] ignoring FERRANT_DSP_BATCH=\"%s\"\n", text);
  }
}

}  // namespace

Adapter::Adapter() : lle(std::make_unique<LleState>()) {}

Adapter::~Adapter() { shutdown(); }

void Adapter::shutdown() {
  // A repeated call does nothing, which lets both initialize and the destructor call this whether
  // or not a core is up.
  if (!lle->initialized) return;
  lle->core.Shutdown();
  DSP::Host::SetActiveHost(nullptr);
  lle->initialized = false;
  lle->running = false;
}

bool Adapter::initialize(const char* rom_path, const char* coef_path, HostCallbacks callbacks) {
  // An adapter can be initialised again. The old core goes first, since it and the active host
  // pointer are still tied to the previous callbacks.
  shutdown();
  reset_trace(std::getenv("FERRANT_TRACE_DSP_LLE") != nullptr);
  read_batch_setting();
  lle->running = false;
  lle->callbacks = std::move(callbacks);
  const HostCallbacks& host = lle->callbacks;
  // The four memory accessors are required. The callbacks for written memory and interrupts are
  // not tested here; the C entry point wraps them so that they may be absent.
  if (!host.read_memory || !host.write_memory || !host.read_aram || !host.write_aram) return false;

  const std::vector<u8> rom = read_file(rom_path);
  const std::vector<u8> coef = read_file(coef_path);
  if (rom.size() != kRomBytes || coef.size() != kCoefBytes) return false;

  DSP::DSPInitOptions options;
  big_endian_words(rom, options.irom_contents);
  big_endian_words(coef, options.coef_contents);
  options.core_type = DSP::kCoreTypeInterpreter;
  options.capture_logger = std::make_unique<DSP::DefaultDSPCaptureLogger>();
  // The opcode table has to be filled before Reset, whose analysis of the instruction memory looks
  // up the size of each opcode it meets.
  DSP::InitInstructionTable();

  // The active host is a process-wide pointer into this adapter's state. It is set before the core
  // starts up and withdrawn again if that fails.
  DSP::Host::SetActiveHost(&lle->callbacks);
  lle->initialized = lle->core.Initialize(std::move(options));
  if (!lle->initialized) {
    DSP::Host::SetActiveHost(nullptr);
    return false;
  }
  // Puts the program counter at the ROM entry, but running stays false, so run_cycles returns 0
  // until a control write releases INIT or an instruction DMA through write_ifx sets it.
  lle->core.Reset();
  return true;
}

s32 Adapter::run_cycles(s32 cycles) {
  // A stopped core uses up the budget: the caller gets 0 back rather than its cycles.
  if (!lle->initialized || !lle->running) return 0;
  DSP::SDSP& dsp = lle->core.dsp;
  auto& interpreter = lle->core.GetInterpreter();
  TraceState& t = trace_state();
  if (t.enabled && t.runs < 8) {
    ++t.runs;
    trace("[dsp-lle-trace] run cycles=%d pc=0x%04X control=0x%04X\n", cycles, dsp.pc,
          interpreter.ReadControlRegister());
  }
  while (cycles > 0) {
    // A request made while the DSP masks external interrupts stays in the control register, so it
    // is tried again before each batch. The batch size therefore sets how often that happens: 300
    // cycles at the default limit run as 128, 128 and 44.
    if ((dsp.control & kControlExternalInt) != 0) {
      lle->core.CheckExternalInterrupt();
      lle->core.CheckExceptions();
    }
    if (!t.enabled) {
      const s32 n = std::min(cycles, g_batch_limit);
      // With a limit of 8, a full batch is stepped here one instruction at a time and stops early
      // at HALT; a shorter last batch goes through RunCycles.
      if (g_batch_limit == 8 && n == 8) {
        for (int i = 0; i < 8 && (dsp.control & kControlHalt) == 0; ++i) interpreter.Step();
      } else {
        lle->core.RunCycles(n);
      }
      // The whole batch is charged even if the core halted partway, so the loop ends and a
      // positive budget comes back as 0.
      cycles -= n;
      continue;
    }
    // The trace needs the state on both sides of an instruction, so batches are dropped and each
    // pass costs one cycle.
    traced_step(*lle);
    cycles -= 1;
  }
  return cycles;
}

void Adapter::write_control(u16 value) {
  if (!lle->initialized) return;
  DSP::SDSP& dsp = lle->core.dsp;
  auto& interpreter = lle->core.GetInterpreter();
  // Read before the write, because the DSP starts on the change of INIT from 1 to 0, not on its
  // level: old 0x0804 and new 0x0000 start it, while 0x0000 after 0x0000 does not.
  const u16 old = interpreter.ReadControlRegister();
  trace("[dsp-lle-trace] control old=0x%04X new=0x%04X pc=0x%04X\n", old, value, dsp.pc);
  // Releasing INIT starts the DSP at its ROM; code reaches IRAM only through the DSP's own DMA.
  if ((old & kControlInit) != 0 && (value & kControlInit) == 0) {
    lle->running = true;
    dsp.control &= static_cast<u16>(~kControlInit);
  }
  interpreter.WriteControlRegister(value);
  if ((value & kControlExternalInt) != 0) {
    // The stored register is tested as well as the written value, so the interrupt is raised here
    // only if the bit is still set after the write. If the DSP masks it, the bit stays and
    // run_cycles tries again.
    if ((dsp.control & kControlExternalInt) != 0) {
      lle->core.CheckExternalInterrupt();
      lle->core.CheckExceptions();
    }
    trace_line(trace_state().external, 8, "[dsp-lle-trace] external-int value=0x%04X cpu=0x%08X dsp=0x%08X pc=0x%04X\n",
               value, dsp.PeekMailbox(DSP::SDSP::kCpuMailbox), dsp.PeekMailbox(DSP::SDSP::kDspMailbox), dsp.pc);
  }
}

u16 Adapter::read_control() { return lle->initialized ? lle->core.GetInterpreter().ReadControlRegister() : 0; }

void Adapter::write_cpu_mailbox(u32 value) {
  if (!lle->initialized) return;
  DSP::SDSP& dsp = lle->core.dsp;
  trace_line(trace_state().mailbox, 128, "[dsp-lle-trace] cpu-mailbox value=0x%08X pc=0x%04X control=0x%04X\n", value,
             dsp.pc, dsp.control);
  trace("[dsp-lle-trace] cpu-mailbox value=0x%08X pc=0x%04X\n", value, dsp.pc);
  // The mail goes in as two halves, upper first: 0x80F3A001 is written as 0x80F3 and then 0xA001.
  dsp.WriteMailboxHigh(DSP::SDSP::kCpuMailbox, static_cast<u16>(value >> 16));
  dsp.WriteMailboxLow(DSP::SDSP::kCpuMailbox, static_cast<u16>(value));
}

u32 Adapter::peek_cpu_mailbox() { return lle->initialized ? lle->core.dsp.PeekMailbox(DSP::SDSP::kCpuMailbox) : 0; }
u32 Adapter::peek_dsp_mailbox() { return lle->initialized ? lle->core.dsp.PeekMailbox(DSP::SDSP::kDspMailbox) : 0; }

u16 Adapter::read_dsp_mailbox_low() {
  if (!lle->initialized) return 0;
  DSP::SDSP& dsp = lle->core.dsp;
  // Peeked first because the read may change the mailbox. The trace shows both values, and just
  // for mails whose top bit was set.
  const u32 before = dsp.PeekMailbox(DSP::SDSP::kDspMailbox);
  const u16 value = dsp.ReadMailboxLow(DSP::SDSP::kDspMailbox);
  if ((before & 0x80000000u) != 0) {
    trace_line(trace_state().mail_reads, 16,
               "[dsp-lle-trace] dsp-mail-read-low value=0x%04X mailbox=0x%08X->0x%08X pc=0x%04X\n", value, before,
               dsp.PeekMailbox(DSP::SDSP::kDspMailbox), dsp.pc);
  }
  return value;
}

void Adapter::write_ifx(u16 address, u16 value) {
  if (!lle->initialized) return;
  DSP::SDSP& dsp = lle->core.dsp;
  const u8 reg = static_cast<u8>(address);
  // The low byte of the address picks the register, so 0xFFCB means DSBL. Bit 15 of its value is
  // dropped: 0x8020 is written as 0x0020.
  const u16 written = reg == kDSBL ? static_cast<u16>(value & kDsblMask) : value;
  // Address and control are taken before the write, so they describe the transfer as it was
  // programmed, whatever the write does to the registers. DSMAH 0x8039 and DSMAL 0x9420 give
  // 0x80399420.
  const u32 ext = u32{dsp.ifx[kDSMAH]} << 16 | dsp.ifx[kDSMAL];
  const u16 dscr = dsp.ifx[kDSCR];
  if (reg == kDSCR || reg == kDSBL || reg == kDSPA || reg == kDSMAH || reg == kDSMAL) {
    const DSP::Registers& r = dsp.regs;
    trace_line(trace_state().dma_ifx, 64,
               "[dsp-lle-trace] dma-ifx address=0x%02X value=0x%04X ext=0x%08X dsp=0x%04X ctl=0x%04X pc=0x%04X "
               "ar0=0x%04X ar1=0x%04X ac0=0x%04X%04X ac1=0x%04X%04X dmem356=0x%04X dmem357=0x%04X written=0x%04X\n",
               reg, value, ext, dsp.ifx[kDSPA], dscr, dsp.pc, r.ar[0], r.ar[1], static_cast<u16>(r.ac[0] >> 16),
               static_cast<u16>(r.ac[0]), static_cast<u16>(r.ac[1] >> 16), static_cast<u16>(r.ac[1]),
               dsp.ReadDMEM(0x356), dsp.ReadDMEM(0x357), written);
    trace("[dsp-lle-trace] ifx=0x%02X value=0x%04X ext=0x%08X dsp=0x%04X ctl=0x%04X pc=0x%04X\n", reg, value, ext,
          dsp.ifx[kDSPA], dscr, dsp.pc);
  }
  dsp.WriteIFX(address, written);
  // A nonzero length with DSCR at exactly 2 loads instruction memory from main memory. The first
  // two source bytes decide whether the core runs: if both are 0, running becomes false and the
  // next run_cycles returns 0; otherwise it becomes true, even if it was false before.
  if (reg == kDSBL && written != 0 && dscr == kImemFromMain) {
    const HostCallbacks& host = lle->callbacks;
    lle->running = host.read_memory(ext) != 0 || host.read_memory(ext + 1) != 0;
    if (!lle->running) std::fprintf(stderr, "[dsp-lle] DSP IMEM DMA source empty at 0x%08X\n", ext);
  }
}

u16 Adapter::read_ifx(u16 address) { return lle->initialized ? lle->core.dsp.ReadIFX(address) : 0; }

}  // namespace ferrant::dsp

extern "C" FerrantDspAdapter* ferrant_dsp_adapter_create(const char* rom_path, const char* coef_path, void* context,
                                                         ferrant::dsp::ReadByteCallback read_memory,
                                                         ferrant::dsp::WriteByteCallback write_memory,
                                                         ferrant::dsp::ReadByteCallback read_aram,
                                                         ferrant::dsp::WriteByteCallback write_aram,
                                                         ferrant::dsp::MemoryWrittenCallback memory_written,
                                                         ferrant::dsp::InterruptCallback interrupt_request) {
  // Both paths and the four memory accessors are required; memory_written and interrupt_request
  // may be null and are tested when they are due.
  if (rom_path == nullptr || coef_path == nullptr || read_memory == nullptr || write_memory == nullptr ||
      read_aram == nullptr || write_aram == nullptr) {
    return nullptr;
  }
  auto* adapter = new (std::nothrow) FerrantDspAdapter;
  if (adapter == nullptr) return nullptr;
  // The lambdas below read these fields through the adapter at each call, so they must be set
  // before initialize hands the callbacks to the core.
  adapter->host_context = context;
  adapter->read_memory = read_memory;
  adapter->write_memory = write_memory;
  adapter->read_aram = read_aram;
  adapter->write_aram = write_aram;
  adapter->memory_written = memory_written;
  adapter->interrupt_request = interrupt_request;
  // The lambdas hold the bare adapter pointer, so the object must stay at this address for as long
  // as the core can call them.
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
  // On failure the adapter is deleted here and the caller gets null; on success the caller owns
  // it.
  if (!adapter->initialize(rom_path, coef_path, std::move(callbacks))) {
    delete adapter;
    return nullptr;
  }
  return adapter;
}

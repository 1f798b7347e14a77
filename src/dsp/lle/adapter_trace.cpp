/*
 * Steps the DSP core one instruction at a time and prints what changed around it. traced_step
 * takes a snapshot of the program counter, opcode, mailboxes and DMA registers, prints the lines
 * that depend on the state before the instruction, runs it and then compares the snapshot with the
 * new state. The counters, remembered values and mode flags live in one process-wide record that
 * reset_trace clears, so adapters share the caps. The look at the task DMA stands apart: it gets a
 * transfer's address and reads the source through the active host.
 */
#include "dsp/lle/adapter_trace.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "dsp/lle/host.hpp"
#include "dsp/lle/instruction_table.hpp"
#include "dsp/lle/lle_state.hpp"
#include "dsp/tools/disassembler.hpp"

namespace ferrant::dsp {
namespace {

constexpr u16 kDSCR = 0xC9, kDSPA = 0xCD, kDSMAH = 0xCE, kDSMAL = 0xCF;

// Places in the task microcode that the trace watches: its message loop, the task entry and the ROM's
// hand-over points, and the data words of its message queue.
constexpr u16 kTaskLoopFirst = 0x06C5;
constexpr u16 kTaskLoopLast = 0x06F3;
constexpr u16 kTaskWaitAgain = 0x06C7;
// The last address listed, itself included, which is why the copy in task_listing takes one word
// more.
constexpr u16 kTaskListingEnd = 0x070F;
constexpr std::array<u16, 2> kTaskEntry{0x0682, 0x0683};
constexpr std::array<u16, 11> kRomPoints{0x00B2, 0x00B9, 0x0523, 0x0525, 0x052C, 0x0532,
                                         0x0600, 0x0618, 0x0627, 0x062C, 0x06C5};
constexpr u16 kQueueWrite = 0x350, kQueueRead = 0x351, kQueueCount = 0x352;
constexpr u16 kQueueWords = 0x280, kQueueReadWords = 0x288, kQueueTailWords = 0x290;
constexpr u16 kFrameMail = 0x8207;  // the CPU's frame command in the mailbox's upper half
constexpr u32 kTaskDmaAddress = 0x80399420;
constexpr u32 kFrameStepLines = 256;
constexpr u32 kFrameStepsBeforeState = 31;

TraceState g_trace;

// A subset of the loop, 0x06C5 to 0x06CC and three later addresses, so that the capped
// frame-task-loop lines stretch over more passes.
bool is_frame_loop_point(u16 pc) {
  return (pc >= kTaskLoopFirst && pc <= 0x06CC) || pc == 0x06E9 || pc == 0x06F1 || pc == kTaskLoopLast;
}

// An accumulator is printed in three 16-bit parts: 0x00123456789A gives high 0x0012, mid 0x3456
// and low 0x789A.
u16 ac_high(const DSP::Registers& r, int n) { return static_cast<u16>(r.ac[n] >> 32); }
u16 ac_mid(const DSP::Registers& r, int n) { return static_cast<u16>(r.ac[n] >> 16); }
u16 ac_low(const DSP::Registers& r, int n) { return static_cast<u16>(r.ac[n]); }
u16 ax_high(const DSP::Registers& r, int n) { return static_cast<u16>(r.ax[n] >> 16); }
u16 ax_low(const DSP::Registers& r, int n) { return static_cast<u16>(r.ax[n]); }

void task_listing(const DSP::SDSP& dsp) {
  // Copies instruction memory from address 0, not from the start of the loop, so that an index
  // into the copy equals the DSP address held in pc.
  std::vector<u16> copy(dsp.iram, dsp.iram + kTaskListingEnd + 1);
  DSP::AssemblerSettings settings;
  settings.show_words = true;
  settings.show_address = true;
  settings.symbolic_addresses = true;
  settings.symbolic_registers = true;
  const DSP::DSPDisassembler disassembler(settings);
  std::string text;
  u16 pc = kTaskLoopFirst;
  while (pc <= kTaskListingEnd) {
    // The call moves pc past the instruction. A failure ends the listing, and the text gathered so
    // far is still printed.
    const bool ok = disassembler.DisassembleOpcode(copy.data(), copy.size(), &pc, text);
    text += '\n';
    if (!ok) break;
  }
  // Raises the counter to 1, which is what stops before_step from building the listing again.
  trace_line(g_trace.task_disasm, 1, "[dsp-lle-trace] task-disasm\n%s", text.c_str());
}

void before_step(DSP::SDSP& dsp) {
  const u16 pc = dsp.pc;
  const DSP::Registers& r = dsp.regs;
  // Set when the loop start is reached with messages queued, and cleared by traced_step when a
  // step lands on 0x06F3.
  if (pc == kTaskLoopFirst && dsp.ReadDMEM(kQueueCount) != 0) g_trace.task_message = true;
  if (pc == kTaskLoopFirst && g_trace.task_disasm == 0) task_listing(dsp);

  const u16 write = dsp.ReadDMEM(kQueueWrite), read = dsp.ReadDMEM(kQueueRead), count = dsp.ReadDMEM(kQueueCount);
  // The remembered values are 0 after a reset, so a queue whose three words are still 0 prints
  // nothing. They follow the queue even once the cap is reached.
  if (write != g_trace.last_queue_write || read != g_trace.last_queue_read || count != g_trace.last_queue_count) {
    trace_line(g_trace.queue_cursor, 32,
               "[dsp-lle-trace] queue-cursor pc=0x%04X write=0x%04X read=0x%04X count=0x%04X "
               "near=0x%04X,0x%04X,0x%04X,0x%04X,0x%04X,0x%04X\n",
               pc, write, read, count, dsp.ReadDMEM(0x28C), dsp.ReadDMEM(0x28B), dsp.ReadDMEM(0x28A),
               dsp.ReadDMEM(0x289), dsp.ReadDMEM(0x288), dsp.ReadDMEM(0x287));
  }
  g_trace.last_queue_write = write;
  g_trace.last_queue_read = read;
  g_trace.last_queue_count = count;

  if (g_trace.task_message && pc >= kTaskLoopFirst && pc <= kTaskLoopLast) {
    // The mask wraps the look at the following two words at the end of instruction memory instead
    // of reading past it.
    const auto iram = [&](int offset) { return dsp.iram[(pc + offset) & DSP::kMemoryAddressMask]; };
    trace_line(g_trace.task_loop, 192,
               "[dsp-lle-trace] task-loop pc=0x%04X op=0x%04X next=0x%04X arg=0x%04X ar=0x%04X,0x%04X,0x%04X,0x%04X "
               "ax0=0x%04X%04X ax1=0x%04X%04X ac0=0x%04X%04X%04X ac1=0x%04X%04X%04X st0=0x%04X st2=0x%04X "
               "st3=0x%04X sr=0x%04X\n",
               pc, iram(0), iram(1), iram(2), r.ar[0], r.ar[1], r.ar[2], r.ar[3], ax_high(r, 0), ax_low(r, 0),
               ax_high(r, 1), ax_low(r, 1), ac_high(r, 0), ac_mid(r, 0), ac_low(r, 0), ac_high(r, 1), ac_mid(r, 1),
               ac_low(r, 1), r.st[DSP::kCallStack], r.st[DSP::kLoopAddressStack], r.st[DSP::kLoopCounterStack], r.sr);
  }
  // frame_steps stays nonzero after its 256 lines, so these lines can go on until they reach their
  // own cap of 48.
  if (g_trace.frame_steps != 0 && is_frame_loop_point(pc)) {
    trace_line(g_trace.frame_task_loop, 48,
               "[dsp-lle-trace] frame-task-loop pc=0x%04X op=0x%04X next=0x%04X arg=0x%04X ar0=0x%04X wr0=0x%04X "
               "wr1=0x%04X wr2=0x%04X wr3=0x%04X ax0=0x%04X%04X sr=0x%04X queue-read=0x%04X count=0x%04X\n",
               pc, dsp.FetchInstruction(pc), dsp.FetchInstruction(static_cast<u16>(pc + 1)),
               dsp.FetchInstruction(static_cast<u16>(pc + 2)), r.ar[0], r.wr[0], r.wr[1], r.wr[2], r.wr[3],
               ax_high(r, 0), ax_low(r, 0), r.sr, dsp.ReadDMEM(kQueueRead), dsp.ReadDMEM(kQueueCount));
  }
}

struct Before {
  u16 pc;
  u16 op;
  u32 cpu;
  u32 dsp;
  // Holds DSCR, DSPA, DSMAH and DSMAL in that order; after_step prints them by index.
  std::array<u16, 4> dma;
};

std::array<u16, 4> dma_registers(const DSP::SDSP& dsp) {
  return {dsp.ifx[kDSCR], dsp.ifx[kDSPA], dsp.ifx[kDSMAH], dsp.ifx[kDSMAL]};
}

void frame_state(DSP::SDSP& dsp) {
  const auto m = [&](u16 address) { return dsp.ReadDMEM(address); };
  trace_line(g_trace.frame_state, 2,
             "[dsp-lle-trace] frame-state pc=0x%04X dmem350=0x%04X dmem351=0x%04X dmem352=0x%04X dmem343=0x%04X "
             "dmem344=0x%04X dmem345=0x%04X dmem346=0x%04X dmem347=0x%04X dmem348=0x%04X dmem349=0x%04X "
             "dmem386=0x%04X dmem387=0x%04X queue=0x%04X,0x%04X,0x%04X,0x%04X,0x%04X,0x%04X "
             "read=0x%04X,0x%04X,0x%04X,0x%04X,0x%04X,0x%04X tail=0x%04X,0x%04X,0x%04X,0x%04X,0x%04X,0x%04X "
             "dscr=0x%04X dspa=0x%04X\n",
             dsp.pc, m(0x350), m(0x351), m(0x352), m(0x343), m(0x344), m(0x345), m(0x346), m(0x347), m(0x348), m(0x349),
             m(0x386), m(0x387), m(kQueueWords), m(kQueueWords + 1), m(kQueueWords + 2), m(kQueueWords + 3),
             m(kQueueWords + 4), m(kQueueWords + 5), m(kQueueReadWords), m(kQueueReadWords + 1), m(kQueueReadWords + 2),
             m(kQueueReadWords + 3), m(kQueueReadWords + 4), m(kQueueReadWords + 5), m(kQueueTailWords),
             m(kQueueTailWords + 1), m(kQueueTailWords + 2), m(kQueueTailWords + 3), m(kQueueTailWords + 4),
             m(kQueueTailWords + 5), dsp.ifx[kDSCR], dsp.ifx[kDSPA]);
}

void after_step(DSP::SDSP& dsp, const Before& before) {
  const u16 pc = dsp.pc;
  const u32 cpu = dsp.PeekMailbox(DSP::SDSP::kCpuMailbox);
  const u32 mail = dsp.PeekMailbox(DSP::SDSP::kDspMailbox);
  // The counter runs one ahead of the lines: 1 means started with nothing printed, and 257 ends
  // the printing while still marking the frame trace as started.
  if (g_trace.frame_steps >= 1 && g_trace.frame_steps <= kFrameStepLines) {
    // An opcode without a table entry is printed with a question mark for its mnemonic.
    const DSP::DSPOPCTemplate* opc = DSP::FindOpInfoByOpcode(before.op);
    std::fprintf(stderr,
                 "[dsp-lle-trace] frame-step #%u pc=0x%04X->0x%04X op=0x%04X(%s) control=0x%04X cpu=0x%08X "
                 "dsp=0x%08X\n",
                 g_trace.frame_steps, before.pc, pc, before.op, opc != nullptr ? opc->mnemonic : "?", dsp.control, cpu,
                 mail);
    ++g_trace.frame_steps;
  }
  const std::array<u16, 4> dma = dma_registers(dsp);
  if (dma != before.dma) {
    trace_line(g_trace.dma_state, 48,
               "[dsp-lle-trace] dma-state pc=0x%04X->0x%04X dscr=0x%04X->0x%04X dspa=0x%04X->0x%04X "
               "ext=0x%04X%04X->0x%04X%04X\n",
               before.pc, pc, before.dma[0], dma[0], before.dma[1], dma[1], before.dma[2], before.dma[3], dma[2],
               dma[3]);
  }
  // Leaving the same watched point several times in a row prints once, so a loop through one of
  // them does not use up the cap. Unwatched addresses in between do not clear the remembered
  // point.
  if (std::find(kRomPoints.begin(), kRomPoints.end(), before.pc) != kRomPoints.end() &&
      before.pc != g_trace.last_rom_pc) {
    g_trace.last_rom_pc = before.pc;
    trace_line(g_trace.rom_pc, 96, "[dsp-lle-trace] rom-pc=0x%04X->0x%04X cpu-mailbox=0x%08X dsp-mailbox=0x%08X\n",
               before.pc, pc, cpu, mail);
  }
  const auto is_entry = [](u16 at) { return std::find(kTaskEntry.begin(), kTaskEntry.end(), at) != kTaskEntry.end(); };
  // Either side counts, so both arriving at the entry and leaving it print; the step from 0x0682
  // to 0x0683 gives one line.
  if (is_entry(before.pc) || is_entry(pc)) {
    trace_line(g_trace.task_pc, 24, "[dsp-lle-trace] task-pc 0x%04X->0x%04X dsp-mailbox=0x%08X\n", before.pc, pc, mail);
  }
  // Takes off the lead of one: after 32 printed steps frame_steps is 33 and this is 32, the first
  // value above the threshold of 31.
  const u32 frame_steps_traced = g_trace.frame_steps == 0 ? 0 : g_trace.frame_steps - 1;
  if (frame_steps_traced > kFrameStepsBeforeState && (pc == kTaskLoopFirst || pc == kTaskWaitAgain)) frame_state(dsp);
  if (cpu != before.cpu || mail != before.dsp) {
    trace_line(g_trace.mailbox_state, 128,
               "[dsp-lle-trace] mailbox-state cpu=0x%08X->0x%08X dsp=0x%08X->0x%08X pc=0x%04X\n", before.cpu, cpu,
               before.dsp, mail, pc);
  }
}

}  // namespace

TraceState& trace_state() { return g_trace; }

void reset_trace(bool enabled) {
  g_trace = TraceState{};
  g_trace.enabled = enabled;
}

void traced_step(LleState& lle) {
  DSP::SDSP& dsp = lle.core.dsp;
  // Taken before anything runs, since the step may overwrite the program counter, the mailboxes
  // and the DMA registers.
  const Before before{dsp.pc, dsp.FetchInstruction(dsp.pc), dsp.PeekMailbox(DSP::SDSP::kCpuMailbox),
                      dsp.PeekMailbox(DSP::SDSP::kDspMailbox), dma_registers(dsp)};
  // A CPU mail such as 0x82070000 starts the frame trace, once per reset. This comes ahead of
  // before_step so that the instruction about to run is already covered.
  if (g_trace.frame_steps == 0 && (before.cpu >> 16) == kFrameMail) g_trace.frame_steps = 1;
  before_step(dsp);
  lle.core.RunCycles(1);
  after_step(dsp, before);
  if (g_trace.task_message && dsp.pc == kTaskLoopLast) g_trace.task_message = false;
}

void trace_dma_to_dsp(u32 main_address, u32 size) {
  // The cap is tested here too, so that main memory is not read for a line that would not be
  // printed. The address has to match exactly; a transfer from further inside the task is ignored.
  if (!g_trace.enabled || main_address != kTaskDmaAddress || g_trace.task_dma >= 4) return;
  const HostCallbacks* host = DSP::Host::ActiveHost();
  if (host == nullptr || !host->read_memory) return;
  std::array<u16, 4> words{};
  for (u32 i = 0; i < words.size(); ++i) {
    // The upper half of a word comes first in memory: word 1 takes the byte at offset 2 as its
    // upper half and the one at offset 3 as its lower.
    words[i] =
        static_cast<u16>(host->read_memory(main_address + 2 * i) << 8 | host->read_memory(main_address + 2 * i + 1));
  }
  trace_line(g_trace.task_dma, 4, "[dsp-lle-trace] task-dma-to-iram address=0x%08X size=%u words=%04X,%04X,%04X,%04X\n",
             main_address, size, words[0], words[1], words[2], words[3]);
}

}  // namespace ferrant::dsp

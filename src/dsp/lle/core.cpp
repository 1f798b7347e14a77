/*
 * Holds the DSP's machine state and the core that runs it. Initialize allocates the four memories,
 * checks the ROM images and leaves the DSP halted in INIT; Reset then sets the entry point and
 * analyses the code, and RunCycles spends a budget through the recompiler or the interpreter. The
 * register, stack, exception and memory helpers work on that same state, and DoState saves or
 * restores it. Single steps are handed between threads with a flag, a mutex and a condition
 * variable.
 */
#include "dsp/lle/core.hpp"

#include "dsp/hash.hpp"
#include "dsp/lle/host.hpp"
#include "dsp/lle/instruction_table.hpp"
#include "dsp/lle/interpreter.hpp"
#include "dsp/lle/rom_digests.hpp"
#include "dsp/log.hpp"
#include "dsp/memory_pages.hpp"

namespace DSP {
namespace {

constexpr std::size_t kMemoryBytes = kMemoryWords * 2;
constexpr std::size_t kCoefBytes = kCoefWords * 2;
constexpr u16 kHaltInstruction = 0x0021;
constexpr u16 kCoefBase = 0x1000;
constexpr u16 kCoefAddressMask = 0x07FF;
constexpr u16 kHardwareBase = 0xF000;
// Works as a wrap-around because the depth of 32 is a power of two: 31 + 1 becomes 0.
constexpr u16 kStackIndexMask = kStackDepth - 1;

// Replaces allocation alone. Blocks are still released through Common::FreeMemoryPages, so a
// replacement must return memory which that function can free.
PageAllocator g_page_allocator = nullptr;

void* allocate_pages(std::size_t bytes) {
  return g_page_allocator != nullptr ? g_page_allocator(bytes) : Common::AllocateMemoryPages(bytes);
}

std::span<const u8> bytes_of(const u16* words, std::size_t count) {
  return {reinterpret_cast<const u8*>(words), count * 2};
}

}  // namespace

void SetPageAllocator(PageAllocator allocator) { g_page_allocator = allocator; }

SDSP::SDSP(DSPCore& owner) : core(owner) {}

SDSP::~SDSP() { FreeMemoryPages(); }

void SDSP::FreeMemoryPages() {
  Common::FreeMemoryPages(irom, kMemoryBytes);
  Common::FreeMemoryPages(iram, kMemoryBytes);
  Common::FreeMemoryPages(dram, kMemoryBytes);
  Common::FreeMemoryPages(coef, kCoefBytes);
  // Cleared so that a second call, such as the destructor's after Shutdown, does not release the
  // same blocks again.
  irom = iram = dram = coef = nullptr;
}

bool SDSP::Initialize(const DSPInitOptions& options) {
  step_count = 0;
  accelerator = std::make_unique<LLEAccelerator>(*this);

  FreeMemoryPages();
  irom = static_cast<u16*>(allocate_pages(kMemoryBytes));
  iram = static_cast<u16*>(allocate_pages(kMemoryBytes));
  dram = static_cast<u16*>(allocate_pages(kMemoryBytes));
  coef = static_cast<u16*>(allocate_pages(kCoefBytes));
  // One failed allocation gives up all four blocks, so a failed start holds no pages.
  if (irom == nullptr || iram == nullptr || dram == nullptr || coef == nullptr) {
    FreeMemoryPages();
    return false;
  }
  std::copy(options.irom_contents.begin(), options.irom_contents.end(), irom);
  std::copy(options.coef_contents.begin(), options.coef_contents.end(), coef);

  // The digests run over the words as they lie in host memory, so the byte order within a word
  // affects them.
  const u32 irom_digest = Common::HashAdler32(bytes_of(irom, kMemoryWords));
  const u32 coef_digest = Common::HashAdler32(bytes_of(coef, kCoefWords));
  const RomVerdict verdict = ClassifyRomDigests(irom_digest, coef_digest);
  if (verdict != RomVerdict::Accepted) {
    const bool stop =
        verdict == RomVerdict::Outdated
            ? AlertYesNo("{}", Common::GetStringT(
                                   "You are using an old free DSP ROM.\nDue to emulation accuracy improvements, this "
                                   "ROM no longer works correctly.\n\nDelete the dsp_rom.bin and dsp_coef.bin files "
                                   "to use the most recent free DSP ROM, or replace them with good dumps from a real "
                                   "GameCube/Wii.\n\nWould you like to stop now to fix the problem?\nIf you select "
                                   "\"No\", audio might be garbled."))
            : AlertYesNo("{}", Common::GetStringT(
                                   "Your DSP ROMs have incorrect hashes.\n\nDelete the dsp_rom.bin and dsp_coef.bin "
                                   "files to use the free DSP ROM, or replace them with good dumps from a real "
                                   "GameCube/Wii.\n\nWould you like to stop now to fix the problem?\nIf you select "
                                   "\"No\", audio might be garbled."));
    // Answering no goes on with the images as loaded.
    if (stop) {
      FreeMemoryPages();
      return false;
    }
  }

  regs = Registers{};
  stack_index.fill(0);
  for (auto& stack : stacks) stack.fill(0);
  // Instruction memory that has not been loaded reads as HALT, so a jump into it stops the DSP.
  // The fill has to come before the memory is write-protected below.
  std::fill(iram, iram + kMemoryWords, kHaltInstruction);
  std::fill(dram, dram + kMemoryWords, u16{0});
  regs.wr.fill(0xFFFF);
  // INIT is set from the start because the adapter's write_control starts the DSP when it sees
  // this bit go from 1 to 0.
  control = CONTROL_INIT | CONTROL_HALT;
  regs.sr = SR_INT_ENABLE | SR_EXT_INT_ENABLE;
  InitializeIFX();
  ProtectInstructionMemory();
  return true;
}

// The memories, the stacks, the control register and the remaining registers are left as they are.
void SDSP::Reset() {
  pc = kRomEntry;
  regs.wr.fill(0xFFFF);
}

void SDSP::UnprotectInstructionMemory() {
  if (iram != nullptr) Common::UnWriteProtectMemory(iram, kMemoryBytes, false);
}

void SDSP::ProtectInstructionMemory() {
  if (iram != nullptr) Common::WriteProtectMemory(iram, kMemoryBytes, false);
}

void SDSP::CheckExternalInterrupt() {
  // While the interrupt is masked, the request bit stays in control so that the caller can try
  // again; it is cleared once the exception is pending.
  if ((regs.sr & SR_EXT_INT_ENABLE) == 0) return;
  SetException(ExceptionType::ExternalInterrupt);
  control &= static_cast<u16>(~CONTROL_EXT_INT);
}

bool SDSP::CheckExceptions() {
  if (pending_exceptions == 0) return false;
  // The highest pending number wins, and at most one exception is taken per call.
  for (int n = 7; n >= 1; --n) {
    if ((pending_exceptions & (1u << n)) == 0) continue;
    const bool external = n == static_cast<int>(ExceptionType::ExternalInterrupt);
    // A masked exception stays pending and ends the search. The external one is not tested here,
    // as CheckExternalInterrupt looks at its enable bit before raising it.
    if (!external && (regs.sr & SR_INT_ENABLE) == 0) return false;
    StoreStack(kCallStack, pc);
    // Saved before the enable bit is cleared below, so the stacked copy holds the status from
    // before the exception.
    StoreStack(kDataStack, regs.sr);
    // Vectors are two words apart: exception 5 enters at 0x000A and exception 7 at 0x000E.
    pc = static_cast<u16>(n * 2);
    pending_exceptions &= static_cast<u8>(~(1u << n));
    regs.sr &= static_cast<u16>(external ? ~SR_EXT_INT_ENABLE : ~SR_INT_ENABLE);
    return true;
  }
  return false;
}

// The register holds the top of the stack and the array what lies below it, so a push first moves
// the old top into the array. The index wraps, so one push too many overwrites the oldest entry
// without an error.
void SDSP::StoreStack(StackRegister stack, u16 value) {
  u8& index = stack_index[stack];
  index = static_cast<u8>((index + 1) & kStackIndexMask);
  stacks[stack][index] = regs.st[stack];
  regs.st[stack] = value;
}

u16 SDSP::PopStack(StackRegister stack) {
  u8& index = stack_index[stack];
  const u16 value = regs.st[stack];
  // Reverses StoreStack: the saved entry becomes the top again before the index steps back, which
  // from 0 leads to 31.
  regs.st[stack] = stacks[stack][index & kStackIndexMask];
  index = static_cast<u8>((index - 1) & kStackIndexMask);
  return value;
}

u16 SDSP::ReadRegister(std::size_t number) const {
  switch (number) {
    case 0:
    case 1:
    case 2:
    case 3: return regs.ar[number];
    case 4:
    case 5:
    case 6:
    case 7: return regs.ix[number - 4];
    case 8:
    case 9:
    case 10:
    case 11: return regs.wr[number - 8];
    case 12:
    case 13:
    case 14:
    case 15: return regs.st[number - 12];
    case 16:
    case 17: return static_cast<u16>(regs.ac[number - 16] >> 32);
    case 18: return regs.cr;
    case 19: return regs.sr;
    case 20:
    case 21:
    case 22:
    // The product is read in four 16-bit parts, so number 22 shifts it right by 32.
    case 23: return static_cast<u16>(regs.prod >> (16 * (number - 20)));
    case 24:
    case 25: return static_cast<u16>(regs.ax[number - 24]);
    case 26:
    case 27: return static_cast<u16>(regs.ax[number - 26] >> 16);
    case 28:
    case 29: return static_cast<u16>(regs.ac[number - 28]);
    case 30:
    case 31: return static_cast<u16>(regs.ac[number - 30] >> 16);
    default:
      Alert(
          "An error occurred.\n\ncannot happen\n\n  Condition: {}\n  File: {}\n  Line: {}\n  Function: {}\n\nIgnore "
          "and "
          "continue?",
          "0", __FILE__, __LINE__, "ReadRegister");
      return 0;
  }
}

void SDSP::WriteRegister(std::size_t number, u16 value) {
  const auto set_part = [](u64& word, int shift, u16 part) {
    // Replaces 16 bits and keeps the rest: part 0xABCD at shift 16 turns 0x11112222 into
    // 0xABCD2222.
    word = (word & ~(u64{0xFFFF} << shift)) | (u64{part} << shift);
  };
  switch (number) {
    case 0:
    case 1:
    case 2:
    case 3: regs.ar[number] = value; break;
    case 4:
    case 5:
    case 6:
    case 7: regs.ix[number - 4] = value; break;
    case 8:
    case 9:
    case 10:
    case 11: regs.wr[number - 8] = value; break;
    case 12:
    case 13:
    case 14:
    case 15: regs.st[number - 12] = value; break;
    case 16:
    // Bits 48 and up become 0 and are not filled with the sign: writing 0xFF80 over a lower half
    // of 0x12345678 gives 0x0000FF8012345678.
    case 17: regs.ac[number - 16] = (regs.ac[number - 16] & 0xFFFFFFFF) | (u64{value} << 32); break;
    case 18: regs.cr = value; break;
    case 19: regs.sr = value; break;
    case 20:
    case 21:
    case 22:
    case 23: set_part(regs.prod, 16 * static_cast<int>(number - 20), value); break;
    case 24:
    case 25: regs.ax[number - 24] = (regs.ax[number - 24] & 0xFFFF0000u) | value; break;
    case 26:
    case 27: regs.ax[number - 26] = (regs.ax[number - 26] & 0xFFFFu) | (u32{value} << 16); break;
    case 28:
    case 29: set_part(regs.ac[number - 28], 0, value); break;
    case 30:
    case 31: set_part(regs.ac[number - 30], 16, value); break;
    // An unknown number is ignored here, whereas ReadRegister raises an alert and returns 0.
    default: break;
  }
}

u16 SDSP::ReadIMEMFallback(u16 address) const {
  LogError("{:04x} DSP ERROR: Executing from invalid ({:04x}) memory", pc, address);
  return 0;
}

u16 SDSP::ReadDMEMOutside(u16 address) {
  // Addresses below 0x1000 must have been handled by the caller, since they would pass this test
  // as well. The mask repeats the 2048 coefficients, so 0x1800 reads the first one again.
  if (address < kCoefBase + kMemoryWords) return coef[address & kCoefAddressMask];
  if (address >= kHardwareBase) return ReadIFX(address);
  LogError("{:04x} DSP ERROR: Read from UNKNOWN ({:04x}) memory", pc, address);
  return 0;
}

void SDSP::WriteDMEMOutside(u16 address, u16 value) {
  if (address >= kHardwareBase) {
    WriteIFX(address, value);
  } else {
    // Coefficients cannot be written from here: a write to 0x1000 is logged and dropped.
    LogError("{:04x} DSP ERROR: Write to UNKNOWN ({:04x}) memory", pc, address);
  }
}

// Moves past the whole instruction, so a two-word one advances pc by 2 and its operand is not run
// as code.
void SDSP::SkipInstruction() { pc = static_cast<u16>(pc + GetOpTemplate(FetchInstruction(pc))->size); }

// One sequence of calls serves both saving and loading, so its order is the format. The DSP must
// have been initialised, as the accelerator and the memories have to exist.
void SDSP::DoState(PointerWrap& p) {
  p.DoBytes(&regs, sizeof(regs));
  p.Do(pc);
  p.Do(control);
  p.Do(init_code_deadline);
  p.DoArray(stack_index);
  // A stack index from outside must stay inside its 32 entries.
  if (p.IsReadMode()) {
    for (u8& index : stack_index) index &= kStackIndexMask;
  }
  p.Do(pending_exceptions);
  // The atomics pass through a plain copy, which is stored back on loading alone.
  bool waiting = external_interrupt_waiting.load();
  p.Do(waiting);
  if (p.IsReadMode()) external_interrupt_waiting.store(waiting);
  for (auto& stack : stacks) p.DoArray(stack);
  p.Do(step_count);
  p.DoArray(ifx);
  accelerator->DoState(p);
  for (auto& mailbox : mailbox_) {
    u32 word = mailbox.load();
    p.Do(word);
    if (p.IsReadMode()) mailbox.store(word);
  }
  // Loading writes into instruction memory, which is otherwise write-protected.
  UnprotectInstructionMemory();
  p.DoArray(iram, kMemoryWords);
  ProtectInstructionMemory();
  // Comes after the instruction memory is restored, so the host is told when the new code is
  // already in place.
  if (p.IsReadMode()) Host::CodeLoaded(core);
  p.DoArray(dram, kMemoryWords);
}

DSPCore::DSPCore() : dsp(*this), interpreter_(std::make_unique<Interpreter::Interpreter>(*this)) {}

DSPCore::~DSPCore() = default;

bool DSPCore::Initialize(DSPInitOptions options) {
  // A failed start returns before the recompiler, the logger and the run state are touched.
  if (!dsp.Initialize(options)) return false;
  if (options.core_type == kCoreTypeCodeGenerator) jit_ = JIT::CreateDSPEmitter();
  capture_logger_ = std::move(options.capture_logger);
  state_ = State::Running;
  return true;
}

void DSPCore::Shutdown() {
  if (state_ == State::Stopped) return;
  state_ = State::Stopped;
  jit_.reset();
  dsp.FreeMemoryPages();
  capture_logger_.reset();
}

void DSPCore::Reset() {
  dsp.Reset();
  // Needs the ROM in place and the opcode table filled, because the analyser decodes the memory
  // contents.
  dsp.analyzer.Analyze(dsp);
}

s32 DSPCore::RunCycles(s32 cycles) {
  if (jit_) return jit_->RunCycles(static_cast<u16>(cycles));
  while (cycles > 0) {
    switch (state_) {
      case State::Running: cycles = interpreter_->RunCycles(cycles); break;
      case State::Stepping: {
        std::unique_lock lock(step_mutex_);
        // Sleeps until ReleaseStepEvent sets the flag, which also filters out wake-ups without a
        // request. Two requests made before the wait count as one step.
        step_condition_.wait(lock, [this] { return step_flag_; });
        step_flag_ = false;
        // Unlocked before the step, so that the next request can be made while the instruction
        // runs.
        lock.unlock();
        // The wake-up may come from SetState(State::Running); then no step is taken and the loop
        // goes on with the interpreter's normal run.
        if (state_ == State::Stepping) {
          interpreter_->Step();
          cycles -= 1;
        }
        break;
      }
      case State::Stopped: return cycles;  // nothing to run; the caller keeps its budget
    }
  }
  return cycles;
}

void DSPCore::ReleaseStepEvent() {
  {
    std::lock_guard lock(step_mutex_);
    step_flag_ = true;
  }
  step_condition_.notify_one();
}

void DSPCore::Step() {
  if (state_ == State::Stepping) ReleaseStepEvent();
}

void DSPCore::SetState(State state) {
  // Set before the release, so that the woken thread finds the new state.
  state_ = state;
  if (state == State::Running) ReleaseStepEvent();
}

void DSPCore::LogIFXRead(u16 address, u16 value) {
  // The logger is absent after Shutdown, or when the options brought none.
  if (capture_logger_) capture_logger_->LogIFXRead(address, value);
}

void DSPCore::LogIFXWrite(u16 address, u16 value) {
  if (capture_logger_) capture_logger_->LogIFXWrite(address, value);
}

void DSPCore::LogDMA(u16 control, u32 main_address, u16 dsp_address, u16 length, const void* data) {
  if (capture_logger_) capture_logger_->LogDMA(control, main_address, dsp_address, length, data);
}

}  // namespace DSP

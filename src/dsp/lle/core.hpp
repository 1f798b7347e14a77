// The audio DSP as an instruction-level machine: its register file, stacks, exceptions, the four memories,
// the hardware registers and mailboxes, and the core object that owns the state together with its
// interpreter. Instruction memory 0x0000-0x0FFF is IRAM and 0x8000-0x8FFF the boot ROM; data memory
// 0x0000-0x0FFF is DRAM, 0x1000-0x1FFF the coefficient ROM (twice) and 0xF000-0xFFFF the hardware registers.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <span>

#include "base/types.hpp"
#include "dsp/accelerator.hpp"
#include "dsp/lle/analyzer.hpp"
#include "dsp/lle/dsp_emitter.hpp"
#include "dsp/pointer_wrap.hpp"

namespace DSP {

// DSPCore owns one SDSP, the interpreter and, if asked for, a code generator, and forwards
// exception and snapshot calls to the SDSP. SDSP holds the machine state: its inline memory
// accessors serve IRAM, DRAM and boot ROM directly and pass other addresses to out-of-line
// functions. Events inside the DSP become bits in pending_exceptions, while the external interrupt
// arrives through a separate atomic flag. The memory pointers start out null and the accessors do
// not check them, so the memories must be in place before the first fetch or data access.
constexpr u16 CONTROL_RESET = 0x0001;
constexpr u16 CONTROL_EXT_INT = 0x0002;
constexpr u16 CONTROL_HALT = 0x0004;
constexpr u16 CONTROL_INIT_CODE = 0x0400;
constexpr u16 CONTROL_INIT = 0x0800;

constexpr u16 SR_CARRY = 0x0001;
constexpr u16 SR_OVERFLOW = 0x0002;
constexpr u16 SR_ZERO = 0x0004;
constexpr u16 SR_SIGN = 0x0008;
constexpr u16 SR_ABOVE_S32 = 0x0010;
constexpr u16 SR_TOP_BITS_EQUAL = 0x0020;
constexpr u16 SR_LOGIC_ZERO = 0x0040;
constexpr u16 SR_OVERFLOW_STICKY = 0x0080;
constexpr u16 SR_INT_ENABLE = 0x0200;
constexpr u16 SR_EXT_INT_ENABLE = 0x0800;
constexpr u16 SR_MUL_NO_SHIFT = 0x2000;
constexpr u16 SR_MID_SATURATE = 0x4000;
constexpr u16 SR_MUL_UNSIGNED = 0x8000;
// The six low flags, 0x0001 to 0x0020 combined; the logic-zero flag (0x0040) and the sticky
// overflow (0x0080) lie outside this mask.
constexpr u16 SR_ARITHMETIC_FLAGS = 0x003F;
// Every bit except bit 8: masking 0xFFFF with it gives 0xFEFF.
constexpr u16 SR_WRITABLE = 0xFEFF;

constexpr std::size_t kMemoryWords = 0x1000;
constexpr std::size_t kCoefWords = 0x0800;
// Equal to kMemoryWords - 1, which works as a wrap only while the size is a power of two: 0x8123
// becomes offset 0x123.
constexpr u16 kMemoryAddressMask = 0x0FFF;
constexpr u16 kRomEntry = 0x8000;
constexpr int kStackDepth = 32;

enum StackRegister : int { kCallStack = 0, kDataStack = 1, kLoopAddressStack = 2, kLoopCounterStack = 3 };

// Exception n jumps to vector 2n; 7 is the external interrupt and outranks the rest.
enum class ExceptionType : int {
  StackOverflow = 1,
  Exception2 = 2,
  AcceleratorRawReadEnd = 3,
  AcceleratorRawWrite = 4,
  AcceleratorSampleEnd = 5,
  Exception6 = 6,
  ExternalInterrupt = 7,
};

enum class State : int { Stopped = 0, Running = 1, Stepping = 2 };

// The register file as a snapshot stores it: 72 bytes in host order.
struct Registers {
  std::array<u16, 4> ar{};
  std::array<u16, 4> ix{};
  std::array<u16, 4> wr{};
  std::array<u16, 4> st{};
  u16 cr = 0;
  u16 sr = 0;
  // Fills bytes 36-39 so that prod starts at offset 40, a multiple of 8, without an unnamed gap in
  // the stored bytes.
  u32 padding = 0;
  u64 prod = 0;  // PROD.L, PROD.M1, PROD.H, PROD.M2 from the lowest bits up
  std::array<u32, 2> ax{};
  std::array<u64, 2> ac{};  // 40-bit values, sign-extended
};
// Catches a change of size only; swapping two fields of equal width would pass here and still
// alter the snapshot layout.
static_assert(sizeof(Registers) == 72);

class DSPCaptureLogger {
 public:
  virtual ~DSPCaptureLogger() = default;
  virtual void LogIFXRead(u16 address, u16 value) = 0;
  virtual void LogIFXWrite(u16 address, u16 value) = 0;
  virtual void LogDMA(u16 control, u32 main_address, u16 dsp_address, u16 length, const void* data) = 0;
};

class DefaultDSPCaptureLogger final : public DSPCaptureLogger {
 public:
  void LogIFXRead(u16, u16) override {}
  void LogIFXWrite(u16, u16) override {}
  void LogDMA(u16, u32, u16, u16, const void*) override {}
};

constexpr int kCoreTypeInterpreter = 0;
constexpr int kCoreTypeCodeGenerator = 1;

// Move-only because of capture_logger, which is why DSPCore::Initialize takes it by value and
// SDSP::Initialize by const reference.
struct DSPInitOptions {
  std::array<u16, kMemoryWords> irom_contents{};
  std::array<u16, kCoefWords> coef_contents{};
  // The default selects the generator, and the one this program has executes nothing; a caller
  // that wants DSP code to run must set kCoreTypeInterpreter.
  int core_type = kCoreTypeCodeGenerator;
  std::unique_ptr<DSPCaptureLogger> capture_logger;
};

class DSPCore;
class SDSP;

// How Initialize gets its page-granular memories; tests put a failing allocator in. Null restores the default.
using PageAllocator = void* (*)(std::size_t bytes);
void SetPageAllocator(PageAllocator allocator);

class LLEAccelerator final : public Accelerator {
 public:
  explicit LLEAccelerator(SDSP& dsp) : dsp_(dsp) {}

 protected:
  void OnRawReadEndException() override;
  void OnRawWriteEndException() override;
  void OnSampleReadEndException() override;
  u8 ReadMemory(u32 address) override;
  void WriteMemory(u32 address, u8 value) override;

 private:
  // Borrowed, so the SDSP must outlive this object.
  SDSP& dsp_;
};

class SDSP {
 public:
  explicit SDSP(DSPCore& core);
  ~SDSP();
  SDSP(const SDSP&) = delete;
  SDSP& operator=(const SDSP&) = delete;

  bool Initialize(const DSPInitOptions& options);
  void Reset();
  void Shutdown() { FreeMemoryPages(); }
  void FreeMemoryPages();
  void DoState(PointerWrap& p);

  // Only records the exception: AcceleratorSampleEnd sets 1 << 5 = 0x20. Raising a type again
  // before it is taken leaves one bit, not a count. The byte is not atomic, so callers must not
  // race with other users of it.
  void SetException(ExceptionType type) { pending_exceptions |= static_cast<u8>(1u << static_cast<int>(type)); }
  void SetExternalInterrupt(bool value) { external_interrupt_waiting.store(value); }
  void CheckExternalInterrupt();
  bool CheckExceptions();

  void StoreStack(StackRegister stack, u16 value);
  u16 PopStack(StackRegister stack);
  u16 ReadRegister(std::size_t number) const;
  void WriteRegister(std::size_t number, u16 value);

  // The address 0x8010 reads irom[0x010], while 0x9010 fails both tests and goes to the fallback.
  u16 FetchInstruction(u16 address) const {
    if (address < kMemoryWords) return iram[address];
    if ((address & 0xF000) == kRomEntry) return irom[address & kMemoryAddressMask];
    return ReadIMEMFallback(address);
  }
  u16 ReadIMEMFallback(u16 address) const;
  // Not const, because a read outside DRAM may reach a hardware register, and some of those change
  // when read.
  u16 ReadDMEM(u16 address) { return address < kMemoryWords ? dram[address] : ReadDMEMOutside(address); }
  void WriteDMEM(u16 address, u16 value) {
    if (address < kMemoryWords) {
      dram[address] = value;
    } else {
      WriteDMEMOutside(address, value);
    }
  }
  void SkipInstruction();

  // Hardware registers and mailboxes.
  void InitializeIFX();
  u16 ReadIFX(u16 address);
  // Does the read without the log entry, but with the same side effects, such as taking mail or
  // advancing the accelerator.
  u16 ReadIFXImpl(u16 address);
  void WriteIFX(u32 address, u16 value);
  u32 PeekMailbox(int mailbox) const { return mailbox_[mailbox].load(); }
  // Bit 15 of the result is the mail-valid flag. Reading this half changes nothing, so it can be
  // polled before the low half is taken.
  u16 ReadMailboxHigh(int mailbox) const { return static_cast<u16>(mailbox_[mailbox].load() >> 16); }
  u16 ReadMailboxLow(int mailbox);
  void WriteMailboxHigh(int mailbox, u16 value);
  void WriteMailboxLow(int mailbox, u16 value);

  // Must precede a write to iram, with ProtectInstructionMemory after it, as IDMAIn does.
  void UnprotectInstructionMemory();
  void ProtectInstructionMemory();

  Registers regs;
  u16 pc = 0;
  u16 control = 0;
  u64 init_code_deadline = 0;
  std::array<u8, 4> stack_index{};
  u8 pending_exceptions = 0;
  std::atomic<bool> external_interrupt_waiting{false};
  std::array<std::array<u16, kStackDepth>, 4> stacks{};
  u16* iram = nullptr;
  u16* dram = nullptr;
  u16* irom = nullptr;
  u16* coef = nullptr;
  u32 code_crc = 0;
  u64 step_count = 0;
  // Indexed by the low byte of the register address. Accelerator and mailbox registers keep their
  // values elsewhere, so their slots here do not show them.
  std::array<u16, 256> ifx{};
  std::unique_ptr<Accelerator> accelerator;
  DSPCore& core;
  Analyzer analyzer;

  static constexpr int kCpuMailbox = 0;
  static constexpr int kDspMailbox = 1;

 private:
  u16 ReadDMEMOutside(u16 address);
  void WriteDMEMOutside(u16 address, u16 value);
  void DoDMA();
  // The four directions of a DMA, from a DSP byte address: each returns the DSP words it copied, null when
  // it copied nothing.
  const u16* IDMAIn(u16 dsp_address, u32 main_address, u32 size);
  const u16* IDMAOut(u16 dsp_address, u32 main_address, u32 size);
  const u16* DDMAIn(u16 dsp_address, u32 main_address, u32 size);
  const u16* DDMAOut(u16 dsp_address, u32 main_address, u32 size);
  void StartDMA(u16 length);
  // Both halves and the valid flag share one atomic word, so PeekMailbox sees them as of a single
  // moment.
  std::array<std::atomic<u32>, 2> mailbox_{};
};

namespace Interpreter {
class Interpreter;
}

class DSPCore {
 public:
  DSPCore();
  // Defined out of line because Interpreter is only forward-declared here, and destroying the
  // unique_ptr needs its full definition.
  ~DSPCore();
  DSPCore(const DSPCore&) = delete;
  DSPCore& operator=(const DSPCore&) = delete;

  bool Initialize(DSPInitOptions options);
  void Shutdown();
  void Reset();
  s32 RunCycles(s32 cycles);
  void Step();
  void SetState(State state);
  State GetState() const { return state_; }
  void ClearIRAM() {
    if (jit_) jit_->ClearIRAM();
  }
  // True for the null generator too, so it does not mean that compiled code runs.
  bool IsJITCreated() const { return jit_ != nullptr; }
  // The DSP state comes first and the generator's second; saving and loading share this sequence,
  // so changing it breaks existing snapshots.
  void DoState(PointerWrap& p) {
    dsp.DoState(p);
    if (jit_) jit_->DoState(p);
  }

  void SetException(ExceptionType type) { dsp.SetException(type); }
  void SetExternalInterrupt(bool value) { dsp.SetExternalInterrupt(value); }
  void CheckExternalInterrupt() { dsp.CheckExternalInterrupt(); }
  bool CheckExceptions() { return dsp.CheckExceptions(); }

  void LogIFXRead(u16 address, u16 value);
  void LogIFXWrite(u16 address, u16 value);
  void LogDMA(u16 control, u32 main_address, u16 dsp_address, u16 length, const void* data);

  Interpreter::Interpreter& GetInterpreter() { return *interpreter_; }

  // Declared before interpreter_ and jit_, so it is destroyed after them.
  SDSP dsp;
  // One entry for each possible 16-bit address, so a pc indexes it without a range check.
  std::array<u8, 0x10000> breakpoints{};

 private:
  void ReleaseStepEvent();

  State state_ = State::Stopped;
  std::unique_ptr<Interpreter::Interpreter> interpreter_;
  std::unique_ptr<JIT::DSPEmitter> jit_;  // only when the options asked for a code generator
  std::unique_ptr<DSPCaptureLogger> capture_logger_;
  bool step_flag_ = false;
  std::mutex step_mutex_;
  std::condition_variable step_condition_;
};

}  // namespace DSP

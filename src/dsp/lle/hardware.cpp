// The DSP's hardware registers: the DMA engine, the sample accelerator, the interrupt line and the mailboxes.
#include <algorithm>

#include "dsp/lle/core.hpp"
#include "dsp/lle/host.hpp"
#include "dsp/lle/instruction_table.hpp"
#include "dsp/log.hpp"

namespace DSP {
namespace {

// Carries out the DSP's register reads and writes, choosing the register by the low byte of the
// address. Reads pass through ReadIFX, which logs what ReadIFXImpl returns, and writes through
// WriteIFX, which logs before acting. The values live in three places: the accelerator object, the
// two mailbox words and, for the rest, the ifx array. Writing the DMA length starts a transfer
// that ends before the write returns, so the addresses and control must be set beforehand.
constexpr u8 kCoefFirst = 0xA0;
constexpr u8 kDSCR = 0xC9, kDSBL = 0xCB, kDSPA = 0xCD, kDSMAH = 0xCE, kDSMAL = 0xCF;
constexpr u8 kFORMAT = 0xD1, kACDRAW = 0xD3;
constexpr u8 kACSAH = 0xD4, kACSAL = 0xD5, kACEAH = 0xD6, kACEAL = 0xD7, kACCAH = 0xD8, kACCAL = 0xD9;
constexpr u8 kPRED_SCALE = 0xDA, kYN1 = 0xDB, kYN2 = 0xDC, kACDSAMP = 0xDD, kGAIN = 0xDE, kACIN = 0xDF;
constexpr u8 kAMDM = 0xEF, kDIRQ = 0xFB, kDMBH = 0xFC, kDMBL = 0xFD, kCMBH = 0xFE, kCMBL = 0xFF;

// The two low control bits pick the direction together: 0 loads data memory, 1 stores it, 2 loads
// instruction memory, and 3 is refused.
constexpr u16 kDmaToMainMemory = 0x0001;
constexpr u16 kDmaInstructionMemory = 0x0002;
constexpr u16 kDmaBusy = 0x0004;
constexpr u32 kMaxDmaLength = 0x4000;
// Bit 31 of the mail, which is bit 15 of its high half, so a message carries 31 bits of its own.
constexpr u32 kMailValid = 0x80000000;
constexpr u16 kInterruptRequest = 0x0001;

// Replaces one half and keeps the other: with_high(0x12345678, 0xABCD) gives 0xABCD5678.
u32 with_high(u32 word, u16 half) { return (word & 0x0000FFFF) | (u32{half} << 16); }
u32 with_low(u32 word, u16 half) { return (word & 0xFFFF0000) | half; }

// Registers without a name in the label table are plain storage whose use is reported.
bool is_named(u8 address) {
  const u32 full = 0xFF00u | address;
  // The range test comes first because a smaller address would make the unsigned subtraction wrap
  // and index far outside the table.
  return full >= kFirstPredefinedLabel && pdlabels[full - kFirstPredefinedLabel].description != nullptr;
}

}  // namespace

void LLEAccelerator::OnRawReadEndException() { dsp_.SetException(ExceptionType::AcceleratorRawReadEnd); }
void LLEAccelerator::OnRawWriteEndException() { dsp_.SetException(ExceptionType::AcceleratorRawWrite); }
void LLEAccelerator::OnSampleReadEndException() { dsp_.SetException(ExceptionType::AcceleratorSampleEnd); }
u8 LLEAccelerator::ReadMemory(u32 address) { return Host::ReadHostMemory(address); }
// The host function takes the value first and the address second, the reverse of this method.
void LLEAccelerator::WriteMemory(u32 address, u8 value) { Host::WriteHostMemory(value, address); }

// Also clears both valid flags, so no mail is waiting afterwards. The accelerator's own registers
// are not touched.
void SDSP::InitializeIFX() {
  ifx.fill(0);
  for (auto& mailbox : mailbox_) mailbox.store(0);
}

u16 SDSP::ReadMailboxLow(int mailbox) {
  // Fetches the word and drops its valid flag in one atomic step: 0x81234567 returns 0x4567 and
  // leaves 0x01234567. The high half must therefore be read first if its flag matters.
  const u32 word = mailbox_[mailbox].fetch_and(~kMailValid);
  return static_cast<u16>(word);
}

void SDSP::WriteMailboxHigh(int mailbox, u16 value) {
  // Clears the flag so that a half-written message does not look complete. Writing 0x8ABC over
  // 0x81234567 leaves 0x0ABC4567; the sender's own bit 15 is dropped.
  mailbox_[mailbox].store(with_high(mailbox_[mailbox].load(), value) & ~kMailValid);
}

void SDSP::WriteMailboxLow(int mailbox, u16 value) {
  // Completes the message, so the low half must be written last: 0x0010 over 0x0ABC4567 gives
  // 0x8ABC0010.
  mailbox_[mailbox].store(with_low(mailbox_[mailbox].load(), value) | kMailValid);
}

u16 SDSP::ReadIFX(u16 address) {
  // Read once and kept, since a second read for the log could take mail or consume a sample.
  const u16 value = ReadIFXImpl(address);
  core.LogIFXRead(address, value);
  return value;
}

u16 SDSP::ReadIFXImpl(u16 address) {
  const u8 reg = static_cast<u8>(address);
  Accelerator& acc = *accelerator;
  switch (reg) {
    case kDMBH: return ReadMailboxHigh(kDspMailbox);
    case kDMBL: return ReadMailboxLow(kDspMailbox);
    case kCMBH: return ReadMailboxHigh(kCpuMailbox);
    case kCMBL: return ReadMailboxLow(kCpuMailbox);
    case kDSCR:
    case kDSBL:
    case kDSPA:
    case kDSMAH:
    case kDSMAL:
    case kAMDM:
    case kDIRQ: return ifx[reg];
    case kFORMAT: return acc.GetSampleFormat();
    case kACDRAW: return acc.ReadRaw();
    case kACSAH: return static_cast<u16>(acc.GetStartAddress() >> 16);
    case kACSAL: return static_cast<u16>(acc.GetStartAddress());
    case kACEAH: return static_cast<u16>(acc.GetEndAddress() >> 16);
    case kACEAL: return static_cast<u16>(acc.GetEndAddress());
    case kACCAH: return static_cast<u16>(acc.GetCurrentAddress() >> 16);
    case kACCAL: return static_cast<u16>(acc.GetCurrentAddress());
    case kPRED_SCALE: return acc.GetPredScale();
    case kYN1: return static_cast<u16>(acc.GetYn1());
    case kYN2: return static_cast<u16>(acc.GetYn2());
    case kACDSAMP: {
      // The coefficients are ordinary ifx words, 0xA0 to 0xAF, gathered afresh for each sample, so
      // a changed coefficient counts from the next read.
      std::array<s16, 16> coefficients{};
      for (std::size_t i = 0; i < coefficients.size(); ++i) coefficients[i] = static_cast<s16>(ifx[kCoefFirst + i]);
      return static_cast<u16>(acc.ReadSample(coefficients.data()));
    }
    case kGAIN: return static_cast<u16>(acc.GetGain());
    case kACIN: return acc.GetInput();
    default: {
      const u16 value = ifx[reg];
      if (!is_named(reg)) LogError("{:04x} MR {:04x} ({:04x})", pc, address, value);
      return value;
    }
  }
}

void SDSP::WriteIFX(u32 address, u16 value) {
  const u8 reg = static_cast<u8>(address);
  // Logged before the switch, so a write that starts a DMA appears ahead of the transfer's own
  // entry.
  core.LogIFXWrite(static_cast<u16>(address), value);
  Accelerator& acc = *accelerator;
  switch (reg) {
    case kDIRQ:
      // Only bit 0 requests an interrupt: 3 raises one without a warning, 2 only warns, and 0 does
      // nothing. The value is not stored in ifx.
      if ((value & kInterruptRequest) != 0) {
        Host::InterruptRequest();
      } else if (value != 0) {
        LogWarning("Unknown Interrupt Request pc={:#06x} ({:#06x})", pc, value);
      }
      return;
    case kDMBH: return WriteMailboxHigh(kDspMailbox, value);
    case kDMBL: return WriteMailboxLow(kDspMailbox, value);
    case kCMBH: return WriteMailboxHigh(kCpuMailbox, value);
    case kCMBL: return WriteMailboxLow(kCpuMailbox, value);
    case kDSBL: return StartDMA(value);
    case kFORMAT: return acc.SetSampleFormat(value);
    case kACDRAW: return acc.WriteRaw(value);
    // Each address is set by halves through read-modify-write, so between two writes the
    // accelerator is given a mix of new and old: high 0x0002 over 0x00001000 passes 0x00021000.
    case kACSAH: return acc.SetStartAddress(with_high(acc.GetStartAddress(), value));
    case kACSAL: return acc.SetStartAddress(with_low(acc.GetStartAddress(), value));
    case kACEAH: return acc.SetEndAddress(with_high(acc.GetEndAddress(), value));
    case kACEAL: return acc.SetEndAddress(with_low(acc.GetEndAddress(), value));
    case kACCAH: return acc.SetCurrentAddress(with_high(acc.GetCurrentAddress(), value));
    case kACCAL: return acc.SetCurrentAddress(with_low(acc.GetCurrentAddress(), value));
    case kPRED_SCALE: return acc.SetPredScale(value);
    case kYN1: return acc.SetYn1(static_cast<s16>(value));
    case kYN2: return acc.SetYn2(static_cast<s16>(value));
    case kGAIN: return acc.SetGain(static_cast<s16>(value));
    case kACIN: return acc.SetInput(value);
    default:
      if (!is_named(reg)) LogError("{:04x} MW {:04x} ({:04x})", pc, address, value);
      // The DMA addresses, control and mask and the coefficients land here, to be picked up by a
      // later transfer or sample read.
      ifx[reg] = value;
      return;
  }
}

void SDSP::StartDMA(u16 length) {
  // The copy runs inside this call, so DSP code that polls the busy bit after writing the length
  // finds it already clear.
  ifx[kDSCR] |= kDmaBusy;
  ifx[kDSBL] = length;
  // A masked transfer copies nothing but still clears the busy bit and length below, so code
  // waiting for it goes on.
  if (ifx[kAMDM] != 0) {
    LogNotice("Masked DMA skipped");
  } else {
    DoDMA();
  }
  ifx[kDSCR] &= static_cast<u16>(~kDmaBusy);
  ifx[kDSBL] = 0;
}

void SDSP::DoDMA() {
  const u32 main_address = u32{ifx[kDSMAH]} << 16 | ifx[kDSMAL];
  const u16 dma_control = ifx[kDSCR];
  // A word address becomes a byte address cut to 16 bits. The lost top bit does not matter after
  // wrapping: DSPA 0x8010 gives 0x0020, word 0x010, the same as 0x8010 & 0x0FFF.
  const u16 dsp_address = static_cast<u16>(ifx[kDSPA] * 2);
  const u32 length = ifx[kDSBL];
  // The limit itself is accepted: 0x4000 passes and 0x4001 is reported.
  if (length > kMaxDmaLength) {
    LogError("DMA ERROR: PC: {:04x}, Control: {:04x}, Address: {:08x}, DSP Address: {:04x}, Size: {:04x}", pc,
             dma_control, main_address, dsp_address, length);
    Host::StopForOversizeDma();
  }
  const u16* copied = nullptr;
  // Masking leaves out the busy bit that StartDMA has just set: control 0x0006 selects case 2.
  switch (dma_control & (kDmaToMainMemory | kDmaInstructionMemory)) {
    case 0: copied = DDMAIn(dsp_address, main_address, length); break;
    case kDmaToMainMemory: copied = DDMAOut(dsp_address, main_address, length); break;
    case kDmaInstructionMemory: copied = IDMAIn(dsp_address, main_address, length); break;
    // Returns before LogDMA, because no words were copied that could be logged.
    default: IDMAOut(dsp_address, main_address, length); return;
  }
  core.LogDMA(dma_control, main_address, dsp_address, static_cast<u16>(length), copied);
}

// Every transferred word's DSP address wraps inside its 4,096-word memory, whatever DSPA and the length say.
const u16* SDSP::DDMAIn(u16 dsp_address, u32 main_address, u32 size) {
  const u32 first_word = dsp_address / 2u;
  Host::DMAToDSP({dram, kMemoryWords}, first_word, main_address, size);
  // Masked so that the pointer stays inside DRAM: byte address 0x2006 is word 0x1003 and yields
  // dram + 3. It points at live memory, not a copy, and a transfer that wrapped continues at
  // dram[0].
  return dram + (first_word & kMemoryAddressMask);
}

const u16* SDSP::DDMAOut(u16 dsp_address, u32 main_address, u32 size) {
  const u32 first_word = dsp_address / 2u;
  Host::DMAFromDSP({dram, kMemoryWords}, first_word, main_address, size);
  return dram + (first_word & kMemoryAddressMask);
}

const u16* SDSP::IDMAIn(u16 dsp_address, u32 main_address, u32 size) {
  const u32 first_word = dsp_address / 2u;
  // Writing is enabled for the copy alone. CodeLoaded follows the copy, so that it finds the new
  // words already in iram.
  UnprotectInstructionMemory();
  Host::DMAToDSP({iram, kMemoryWords}, first_word, main_address, size);
  ProtectInstructionMemory();
  Host::CodeLoaded(core);
  LogNotice("*** Copy new UCode from {:#010x} to {:#06x} (crc: {:#08x})", main_address, dsp_address, code_crc);
  return iram + (first_word & kMemoryAddressMask);
}

// Instruction memory cannot be copied out.
const u16* SDSP::IDMAOut(u16 dsp_address, u32 main_address, u32 size) {
  LogError("*** idma_out IRAM_DSP ({:#06x}) -> RAM ({:#010x}) : size ({:#010x})", dsp_address / 2u, main_address, size);
  return nullptr;
}

}  // namespace DSP

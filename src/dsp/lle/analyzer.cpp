/*
 * Classifies the addresses of the DSP's instruction RAM and ROM in one flag table. A first pass
 * walks from instruction to instruction and marks starts, loops and exception points; a second
 * compares the raw words at each address with known polling loops. Both add bits to the same
 * table, and the first relies on the opcode table being set up.
 */
#include "dsp/lle/analyzer.hpp"

#include "dsp/lle/core.hpp"
#include "dsp/lle/instruction_table.hpp"
#include "dsp/log.hpp"

namespace DSP {
namespace {

constexpr u16 kAnyWord = 0xFFFF;
// The longest signature has six words, so each array ends in at least one zero, which
// FindIdleSkips takes as its end. A signature can therefore hold neither 0x0000 nor a literal
// 0xFFFF.
constexpr std::size_t kSignatureLength = 7;

// Mailbox polling loops: read a mailbox (or a flag word), test its top bit, jump back while it is unchanged.
constexpr std::array<std::array<u16, kSignatureLength>, 8> kIdleSignatures{{
    {0x26FC, 0x02C0, 0x8000, 0x029D, kAnyWord},
    {0x27FC, 0x03C0, 0x8000, 0x029D, kAnyWord},
    {0x26FE, 0x02C0, 0x8000, 0x029C, kAnyWord},
    {0x27FE, 0x03C0, 0x8000, 0x029C, kAnyWord},
    {0x26FC, 0x02A0, 0x8000, 0x029C, kAnyWord},
    {0x27FC, 0x03A0, 0x8000, 0x029C, kAnyWord},
    {0x00DE, 0xFFFE, 0x02C0, 0x8000, 0x029C, kAnyWord},
    {0x00DA, 0x0352, 0x8600, 0x0295, kAnyWord},
}};

// Instructions after which the next one is a point to look for exceptions: data-memory accesses.
constexpr std::array<u16, 14> kMemoryAccessOpcodes{0x1600, 0x2C00, 0x00C0, 0x00E0, 0x1800, 0x1880, 0x1900,
                                                   0x1980, 0x1A00, 0x1A80, 0x1B00, 0x1B80, 0x2000, 0x2800};

}  // namespace

void Analyzer::Analyze(const SDSP& dsp) {
  Reset();
  FindInstructionStarts(dsp, 0x0000, 0x1000);
  FindIdleSkips(dsp, 0x0000, 0x1000);
  LogInfo("Finished analysis.");
  FindInstructionStarts(dsp, 0x8000, 0x9000);
  FindIdleSkips(dsp, 0x8000, 0x9000);
  LogInfo("Finished analysis.");
}

// Adds flags without clearing those already there, whereas Analyze clears the whole table first.
void Analyzer::AnalyzeRange(const SDSP& dsp, u16 start, u16 end) {
  FindInstructionStarts(dsp, start, end);
  FindIdleSkips(dsp, start, end);
  LogInfo("Finished analysis.");
}

void Analyzer::FindInstructionStarts(const SDSP& dsp, u16 start, u16 end) {
  // start has to be an instruction boundary, or an operand would be decoded as an opcode and shift
  // the walk.
  for (u32 address = start; address < end;) {
    const u16 word = dsp.FetchInstruction(static_cast<u16>(address));
    const DSPOPCTemplate* opc = GetOpTemplate(word);
    flags_[address] |= CODE_START_OF_INST;
    if ((word & 0xFFE0) == 0x0060 || (word & 0xFF00) == 0x1100) {
      flags_[address] |= CODE_LOOP_START;
      // These block loops carry their end address in the second word: a loop at 0x0100 followed by
      // 0x0120 marks 0x0120.
      flags_[dsp.FetchInstruction(static_cast<u16>(address + 1))] |= CODE_LOOP_END;
    } else if ((word & 0xFFE0) == 0x0040 || (word & 0xFF00) == 0x1000) {
      flags_[address] |= CODE_LOOP_START;
      // These loops repeat the one instruction after them, so the end mark goes on the next
      // address.
      flags_[static_cast<u16>(address + 1)] |= CODE_LOOP_END;
    }
    bool memory_access = opc->extended;
    for (const u16 opcode : kMemoryAccessOpcodes) memory_access |= opc->mask != 0 && opc->opcode == opcode;
    // The mark goes on the following instruction: a two-word access at 0x0200 marks 0x0202.
    if (memory_access) flags_[static_cast<u16>(address + opc->size)] |= CODE_CHECK_EXC;
    address += opc->size;
  }
}

void Analyzer::FindIdleSkips(const SDSP& dsp, u16 start, u16 end) {
  for (std::size_t number = 0; number < kIdleSignatures.size(); ++number) {
    const auto& signature = kIdleSignatures[number];
    for (u32 address = start; address < end; ++address) {
      bool found = false;
      for (std::size_t j = 0; j < kSignatureLength; ++j) {
        const u16 expected = signature[j];
        // Reaching the terminator means that the words before it matched; a mismatch leaves the
        // loop with found still false.
        if (expected == 0x0000) {
          found = true;
          break;
        }
        if (expected == kAnyWord) continue;
        if (dsp.FetchInstruction(static_cast<u16>(address + j)) != expected) break;
      }
      if (!found) continue;
      flags_[address] |= CODE_IDLE_SKIP;
      LogInfo("Idle skip location found at {:02x} (sigNum:{})", address, number + 1);
    }
  }
}

}  // namespace DSP

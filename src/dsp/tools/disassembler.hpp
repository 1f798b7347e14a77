// Turns DSP instruction words into assembler text, one line per instruction. Without words and addresses
// shown, the text is what the assembler reads back.
#pragma once

#include <span>
#include <string>

#include "base/types.hpp"
#include "dsp/lle/instruction_table.hpp"
#include "dsp/tools/assembler_settings.hpp"

namespace DSP {

class DSPDisassembler {
 public:
  explicit DSPDisassembler(const AssemblerSettings& settings) : settings_(settings) {}

  // The operand text of one template; `second` is 0 for one-word instructions.
  std::string DisassembleParameters(const DSPOPCTemplate& opc, u16 first, u16 second) const;
  // Appends one instruction (without line end) and advances `pc`; false at the end of the words.
  bool DisassembleOpcode(const u16* words, std::size_t count, u16* pc, std::string& dest) const;
  bool DisassembleOpcode(std::span<const u16> words, u16* pc, std::string& dest) const {
    return DisassembleOpcode(words.data(), words.size(), pc, dest);
  }
  // Appends the whole buffer, one line per instruction.
  bool Disassemble(std::span<const u16> code, std::string& text) const;

 private:
  AssemblerSettings settings_;
};

}  // namespace DSP

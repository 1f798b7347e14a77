#include "dsp/tools/disassembler.hpp"

#include <fmt/format.h>

#include "dsp/settings.hpp"

namespace DSP {
namespace {

constexpr u16 kAddressMask = 0x7FFF;
constexpr std::size_t kMaxWords = 0xFFFF;
constexpr u16 kSixBitMask = 0x003F;
constexpr std::size_t kColumnWidth = 12;

// The extension template of `word`, when its main template carries one.
const DSPOPCTemplate* extension_of(const DSPOPCTemplate& main, u16 word) {
  const int group = main.opcode >> 12;
  if (group == 3 && (word & 0x7F) != 0) return FindExtOpInfoByOpcode(word & 0x7F);
  if (group > 3 && (word & 0xFF) != 0) return FindExtOpInfoByOpcode(word);
  return nullptr;
}

}  // namespace

std::string DSPDisassembler::DisassembleParameters(const DSPOPCTemplate& opc, u16 first, u16 second) const {
  std::string text;
  for (std::size_t i = 0; i < opc.operand_count; ++i) {
    if (i > 0) text += ", ";
    const OperandTemplate& operand = opc.operands[i];
    u16 field = operand.field(operand.word == 0 ? first : second);
    u32 kind = kind_code(operand.kind);
    if ((kind & 0xFF) == kCheckMarker) kind &= ~0xFFu;

    if ((kind & kRegisterKindBit) != 0) {
      const u32 base = (kind >> 8) & 0x3F;
      bool indirect = false;
      int number = 0;
      if (kind == kind_code(OperandKind::AccumulatorMidOther) || kind == kind_code(OperandKind::AccumulatorOther)) {
        number = static_cast<int>((~field & 1u) | base);
      } else {
        number = static_cast<int>(field | base);
        indirect = (kind & ~0x3F80u) == kIndirectKindBits;
      }
      const char* prefix = indirect ? "@$" : "$";
      if (settings_.symbolic_registers) {
        text += fmt::format("{}{}", prefix, pdregname(number));
      } else {
        text += fmt::format("{}{}", prefix, number);
      }
      continue;
    }

    switch (static_cast<OperandKind>(kind)) {
      case OperandKind::Value:
      case OperandKind::CodeAddress:
      case OperandKind::DataAddress:
        text += settings_.symbolic_addresses ? pdname(field) : fmt::format("0x{:04x}", field);
        break;
      case OperandKind::Immediate:
        if (operand.size == 2) {
          text += fmt::format("#0x{:04x}", field);
        } else if (operand.mask == kSixBitMask) {
          const int value = (field & 0x20) != 0 ? static_cast<int>(field) - 64 : static_cast<int>(field);
          text += fmt::format("#{}", value);
        } else {
          text += fmt::format("#0x{:02x}", field);
        }
        break;
      case OperandKind::Memory:
        if (operand.size != 2) field = static_cast<u16>(static_cast<s16>(static_cast<s8>(field & 0xFF)));
        text += settings_.symbolic_addresses ? fmt::format("@{}", pdname(field)) : fmt::format("@0x{:04x}", field);
        break;
      default: text += "??"; break;
    }
  }
  return text;
}

bool DSPDisassembler::DisassembleOpcode(const u16* words, std::size_t count, u16* pc, std::string& dest) const {
  const u16 index = *pc & kAddressMask;
  if (index >= count) {
    dest += "; outside memory";
    return false;
  }
  const u16 op1 = words[index];
  const DSPOPCTemplate* found = FindOpInfoByOpcode(op1);
  const DSPOPCTemplate& opc = found != nullptr ? *found : cw;
  const DSPOPCTemplate* ext = extension_of(opc, op1);

  if (settings_.show_address) dest += fmt::format("{:04x} ", index);

  u16 op2 = 0;
  if (opc.size == 2) {
    if (index + 1u >= count) {
      if (settings_.show_words) dest += fmt::format("{:04x} ???? ", op1);
      dest += "; Insufficient data for large immediate";
      *pc = static_cast<u16>(*pc + 2);
      return false;
    }
    op2 = words[index + 1];
    if (settings_.show_words) dest += fmt::format("{:04x} {:04x} ", op1, op2);
  } else if (settings_.show_words) {
    dest += fmt::format("{:04x}      ", op1);
  }

  std::string column = opc.mnemonic;
  if (ext != nullptr) column = fmt::format("{}{}{}", column, settings_.extension_separator, ext->mnemonic);
  if (settings_.lowercase_mnemonics) Common::ToLower(column);
  // A column of twelve or more characters still ends in a space, so that the assembler can read the line back.
  if (settings_.use_tabs) {
    dest += fmt::format("{}\t", column);
  } else {
    dest += column.size() < kColumnWidth ? fmt::format("{:<12}", column) : column + ' ';
  }

  if (opc.operand_count > 0) dest += DisassembleParameters(opc, op1, op2);
  if (ext != nullptr) {
    if (opc.operand_count > 0) dest += " ";
    dest += ": ";
    if (ext->operand_count > 0) dest += DisassembleParameters(*ext, op1, op2);
  }
  if (opc.mask == 0) dest += "\t\t; *** UNKNOWN OPCODE ***";

  *pc = static_cast<u16>(*pc + (ext != nullptr ? ext->size : opc.size));
  return true;
}

bool DSPDisassembler::Disassemble(std::span<const u16> code, std::string& text) const {
  if (code.size() > kMaxWords) {
    text += "; code too large for 16-bit addressing\n";
    return false;
  }
  // The position is counted wider than 16 bits so that a two-word instruction at 0xFFFE still ends the walk.
  std::size_t position = 0;
  while (position < code.size()) {
    u16 pc = static_cast<u16>(position);
    const bool ok = DisassembleOpcode(code.data(), code.size(), &pc, text);
    text += "\n";
    if (!ok) return false;
    position += static_cast<u16>(pc - static_cast<u16>(position));
  }
  return true;
}

}  // namespace DSP

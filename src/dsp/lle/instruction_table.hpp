// The DSP's instruction set as data: every main and extension instruction form with its fixed bits, its
// operand fields and its flags, the register names and the named hardware addresses. The interpreter, the
// analyzer, the disassembler and the assembler all read these tables and nothing else.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "base/types.hpp"

namespace DSP {

// Bit 15 marks a register operand, with its base register number in bits 8-13; 0xC000 marks an address
// register used as a pointer; bit 7 names the accumulator the field does not name; a low byte of 0x10
// only picks the assembler's register check.
enum class OperandKind : u32 {
  None = 0x0000,
  Value = 0x0001,
  Immediate = 0x0002,
  Memory = 0x0003,
  String = 0x0004,
  CodeAddress = 0x0005,
  DataAddress = 0x0006,
  Register = 0x8000,
  RegisterFrom04 = 0x8400,
  RegisterFrom10 = 0x9000,
  RegisterFrom18 = 0x9800,
  RegisterAx0Half = 0x9810,
  RegisterFrom19 = 0x9900,
  RegisterAx1Half = 0x9910,
  RegisterFrom1A = 0x9A80,
  AccumulatorLow = 0x9C00,
  RegisterFrom1C = 0x9C10,
  AccumulatorMid = 0x9E00,
  AccumulatorMidOther = 0x9E80,
  Accumulator = 0xA000,
  AccumulatorOther = 0xA080,
  AxRegister = 0xA200,
  AddressIndirect = 0xC000,
};

constexpr u32 kRegisterKindBit = 0x8000;
constexpr u32 kIndirectKindBits = 0xC000;
constexpr u32 kOtherAccumulatorBit = 0x0080;
constexpr u32 kCheckMarker = 0x0010;

constexpr u32 kind_code(OperandKind kind) { return static_cast<u32>(kind); }
constexpr bool is_register_kind(OperandKind kind) { return (kind_code(kind) & kRegisterKindBit) != 0; }
constexpr int kind_base_register(OperandKind kind) { return static_cast<int>((kind_code(kind) >> 8) & 0x3F); }

struct OperandTemplate {
  OperandKind kind = OperandKind::None;
  u8 size = 0;  // 2 for the 16-bit operands that fill the second word
  u8 word = 0;  // 0: the field lies in the first word, 1: in the second
  s8 shift = 0;
  u16 mask = 0;

  // The field's value in `value` (the operand's word).
  constexpr u16 field(u16 value) const {
    const u32 bits = value & mask;
    return static_cast<u16>(shift >= 0 ? bits >> shift : bits << -shift);
  }
  // `value` placed into the operand's bits.
  constexpr u16 encode(u32 value) const {
    const u32 placed = shift >= 0 ? value << shift : value >> -shift;
    return static_cast<u16>(placed & mask);
  }
};

constexpr int kMaxOperands = 8;

struct DSPOPCTemplate {
  const char* mnemonic = nullptr;
  u16 opcode = 0;
  u16 mask = 0;
  u8 size = 0;
  u8 operand_count = 0;
  std::array<OperandTemplate, kMaxOperands> operands{};
  bool extended = false;
  bool control_flow = false;
  bool unconditional = false;
  bool uses_pc = false;
  bool updates_status = false;

  constexpr bool matches(u16 value) const { return (value & mask) == opcode; }
  std::span<const OperandTemplate> operand_list() const { return {operands.data(), operand_count}; }
};

struct RegisterNameEntry {
  u16 number;
  const char* name;
  const char* long_name;
};

struct PredefinedLabelEntry {
  u16 address;
  const char* name;
  const char* description;  // null where the address has no meaning of its own
};

constexpr std::size_t kMainTemplateCount = 230;
constexpr std::size_t kExtensionTemplateCount = 25;
constexpr int kRegisterCount = 36;
constexpr u16 kFirstPredefinedLabel = 0xFFA0;
constexpr std::size_t kPredefinedLabelCount = 96;

// Register numbers of the named registers.
namespace reg {
constexpr int AR0 = 0x00, IX0 = 0x04, WR0 = 0x08, ST0 = 0x0C, ST1 = 0x0D, ST2 = 0x0E, ST3 = 0x0F;
constexpr int AC0_H = 0x10, AC1_H = 0x11, CR = 0x12, SR = 0x13;
constexpr int PROD_L = 0x14, PROD_M1 = 0x15, PROD_H = 0x16, PROD_M2 = 0x17;
constexpr int AX0_L = 0x18, AX1_L = 0x19, AX0_H = 0x1A, AX1_H = 0x1B;
constexpr int AC0_L = 0x1C, AC1_L = 0x1D, AC0_M = 0x1E, AC1_M = 0x1F;
constexpr int ACC0 = 0x20, ACC1 = 0x21, AX0 = 0x22, AX1 = 0x23;
}  // namespace reg

extern const std::array<DSPOPCTemplate, kMainTemplateCount> s_opcodes;
extern const std::array<DSPOPCTemplate, kExtensionTemplateCount> s_opcodes_ext;
// Stands for any word that no main template matches.
extern const DSPOPCTemplate cw;
extern const std::array<RegisterNameEntry, kRegisterCount> regnames;
extern const std::array<PredefinedLabelEntry, kPredefinedLabelCount> pdlabels;

// Linear look-ups for the tools; first match in table order, null when none.
const DSPOPCTemplate* FindOpInfoByOpcode(u16 word);
const DSPOPCTemplate* FindExtOpInfoByOpcode(u16 word);
const DSPOPCTemplate* FindOpInfoByName(std::string_view name);
const DSPOPCTemplate* FindExtOpInfoByName(std::string_view name);

// Direct look-ups after InitInstructionTable: one read per word. Null before it.
const DSPOPCTemplate* GetOpTemplate(u16 word);
// Instructions 0x3000-0x3FFF keep bit 7 for themselves; only their low 7 bits select the extension.
const DSPOPCTemplate* GetExtOpTemplate(u16 word);
void InitInstructionTable();

// Whether `word`'s main instruction carries an extension, and the byte that selects it.
constexpr u16 extension_selector(u16 word) { return (word >> 12) == 3 ? (word & 0x7F) : (word & 0xFF); }

std::string pdname(u16 value);
const char* pdregname(int number);
const char* pdregnamelong(int number);

}  // namespace DSP

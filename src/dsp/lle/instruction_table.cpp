/*
 * Builds the tables that say what a 16-bit DSP instruction word is, and gives names to registers
 * and hardware addresses. Rows made by row() and op() form a main table, put together from a head,
 * seven condition families and a tail, and a second table for the extension byte. The Find
 * functions search those rows directly and need no set-up call, while GetOpTemplate and
 * GetExtOpTemplate read lookup arrays that InitInstructionTable must fill first. Both routes hand
 * out pointers into static tables, so callers share the rows and free nothing. Where two rows fit
 * a word, the earlier one wins.
 */
#include "dsp/lle/instruction_table.hpp"

#include <fmt/format.h>

#include <initializer_list>

namespace DSP {
namespace {

using K = OperandKind;

// Operand as written in the data sheet: kind, word, shift, mask, size.
constexpr OperandTemplate op(K kind, u8 word, s8 shift, u16 mask, u8 size) { return {kind, size, word, shift, mask}; }

// Flag letters: E extended, B control flow, U unconditional, P uses the program counter, S updates status.
constexpr DSPOPCTemplate row(const char* name, u16 opcode, u16 mask, u8 size, std::string_view flags,
                             std::initializer_list<OperandTemplate> operands = {}) {
  DSPOPCTemplate t{};
  t.mnemonic = name;
  t.opcode = opcode;
  t.mask = mask;
  t.size = size;
  t.operand_count = static_cast<u8>(operands.size());
  std::size_t i = 0;
  // The index is not checked against the template's slots, so a row must not list more operands
  // than there is room for. In the constexpr tables such an overrun stops the build. The longest
  // rows here, such as MULMVZ, list three.
  for (const auto& o : operands) t.operands[i++] = o;
  // Letters may stand in any order. One that is not tested below is passed over without an error,
  // so a new flag needs its own test here before a row can use it.
  for (const char c : flags) {
    if (c == 'E') t.extended = true;
    if (c == 'B') t.control_flow = true;
    if (c == 'U') t.unconditional = true;
    if (c == 'P') t.uses_pc = true;
    if (c == 'S') t.updates_status = true;
  }
  return t;
}

using Names = std::array<const char*, 16>;
// Indexed by the condition code, the low four bits of the opcode, in the same order for each
// family: code 5 is the Z form, which gives RETZ here and CALLZ below, and code 15 is the form
// without a condition. The order must not change, because build_main_table adds the index to the
// family's opcode.
constexpr Names kRetNames{"RETGE", "RETL",  "RETG",  "RETLE", "RETNZ",  "RETZ",  "RETNC", "RETC",
                          "RETX8", "RETX9", "RETXA", "RETXB", "RETLNZ", "RETLZ", "RETO",  "RET"};
constexpr Names kRtiNames{"RTIGE", "RTIL",  "RTIG",  "RTILE", "RTINZ",  "RTIZ",  "RTINC", "RTIC",
                          "RTIX8", "RTIX9", "RTIXA", "RTIXB", "RTILNZ", "RTILZ", "RTIO",  "RTI"};
constexpr Names kCallNames{"CALLGE", "CALLL",  "CALLG",  "CALLLE", "CALLNZ",  "CALLZ",  "CALLNC", "CALLC",
                           "CALLX8", "CALLX9", "CALLXA", "CALLXB", "CALLLNZ", "CALLLZ", "CALLO",  "CALL"};
constexpr Names kIfNames{"IFGE", "IFL",  "IFG",  "IFLE", "IFNZ",  "IFZ",  "IFNC", "IFC",
                         "IFX8", "IFX9", "IFXA", "IFXB", "IFLNZ", "IFLZ", "IFO",  "IF"};
constexpr Names kJumpNames{"JGE",   "JL",    "JG",    "JLE",   "JNZ",  "JZ",  "JNC", "JC",
                           "JMPX8", "JMPX9", "JMPXA", "JMPXB", "JLNZ", "JLZ", "JO",  "JMP"};
constexpr Names kJumpRegisterNames{"JRGE",   "JRL",    "JRG",    "JRLE",   "JRNZ",  "JRZ",  "JRNC", "JRC",
                                   "JMPRX8", "JMPRX9", "JMPRXA", "JMPRXB", "JRLNZ", "JRLZ", "JRO",  "JMPR"};
constexpr Names kCallRegisterNames{"CALLRGE",  "CALLRL",  "CALLRG",  "CALLRLE", "CALLRNZ", "CALLRZ",
                                   "CALLRNC",  "CALLRC",  "CALLRX8", "CALLRX9", "CALLRXA", "CALLRXB",
                                   "CALLRLNZ", "CALLRLZ", "CALLRO",  "CALLR"};

// Word 1 is the one that follows the opcode, so a row with this operand must have size 2.
constexpr OperandTemplate kCodeWord2 = op(K::CodeAddress, 1, 0, 0xFFFF, 2);
// Bits 5 to 7 hold the register number, so only registers 0 to 7 can be named. 0x176F is JMPR with
// (0x176F & 0x00E0) >> 5 = 3, which is AR3.
constexpr OperandTemplate kJumpRegister = op(K::Register, 0, 5, 0x00E0, 1);

// Sixteen instructions that differ in their condition code, kept as one record. The opcode is the
// word for code 0 and must have its low four bits clear, since the code is added to it. The mask
// serves all sixteen and must cover those four bits, or the forms could not be told apart.
struct Family {
  const Names* names;
  u16 opcode;
  u16 mask;
  u8 size;
  std::string_view flags;         // codes 0-E
  std::string_view always_flags;  // code F
  bool has_operand;
  OperandTemplate operand;
};

// The two register families share the high byte 0x17 and differ in bit 4, so their mask 0xFF1F has
// to cover that bit as well as the code. 0x1765 is JRZ and 0x1775 is CALLRZ, both with register 3.
constexpr std::array<Family, 7> kFamilies{{
    {&kRetNames, 0x02D0, 0xFFFF, 1, "BP", "BU", false, {}},
    {&kRtiNames, 0x02F0, 0xFFFF, 1, "BP", "BU", false, {}},
    {&kCallNames, 0x02B0, 0xFFFF, 2, "BP", "BUP", true, kCodeWord2},
    {&kIfNames, 0x0270, 0xFFFF, 1, "BP", "BUP", false, {}},
    {&kJumpNames, 0x0290, 0xFFFF, 2, "BP", "BUP", true, kCodeWord2},
    {&kJumpRegisterNames, 0x1700, 0xFF1F, 1, "B", "BU", true, kJumpRegister},
    {&kCallRegisterNames, 0x1710, 0xFF1F, 1, "BP", "BUP", true, kJumpRegister},
}};

// An operand's value is (word & mask) >> shift, counted from the base its kind implies. The same
// choice sits at different bits in different rows, so the constant has to suit the row's mask. CLR
// has mask 0xF700, which leaves bit 11 free, and therefore takes kAcc11: 0x8900 gives (0x8900 &
// 0x0800) >> 11 = 1, the second accumulator.
constexpr OperandTemplate kAccMid8 = op(K::AccumulatorMid, 0, 8, 0x0100, 1);
constexpr OperandTemplate kAcc8 = op(K::Accumulator, 0, 8, 0x0100, 1);
constexpr OperandTemplate kAcc11 = op(K::Accumulator, 0, 11, 0x0800, 1);
constexpr OperandTemplate kImm16 = op(K::Immediate, 1, 0, 0xFFFF, 2);
constexpr OperandTemplate kReg5 = op(K::Register, 0, 0, 0x001F, 1);
constexpr OperandTemplate kReg2 = op(K::Register, 0, 0, 0x0003, 1);
constexpr OperandTemplate kIndirect5 = op(K::AddressIndirect, 0, 5, 0x0060, 1);
constexpr OperandTemplate kIndirect0 = op(K::AddressIndirect, 0, 0, 0x0003, 1);
constexpr OperandTemplate kFrom1A9 = op(K::RegisterFrom1A, 0, 9, 0x0200, 1);
// Reads the same bit 8 as kAccMid8, so in a row such as ANDC a single bit settles both operands.
// kAccOther8 does the same for ADD beside kAcc8.
constexpr OperandTemplate kMidOther8 = op(K::AccumulatorMidOther, 0, 8, 0x0100, 1);
constexpr OperandTemplate kAccOther8 = op(K::AccumulatorOther, 0, 8, 0x0100, 1);
constexpr OperandTemplate kFrom18Pair9 = op(K::RegisterFrom18, 0, 9, 0x0600, 1);
constexpr OperandTemplate kAx9 = op(K::AxRegister, 0, 9, 0x0200, 1);
// Both factors of MUL hang on bit 11. 0x9800 gives 1 in each field, hence register 0x18 + 1,
// AX1.L, on the left and 0x1A + 1, AX1.H, on the right.
constexpr OperandTemplate kMulLeft11 = op(K::RegisterFrom18, 0, 11, 0x0800, 1);
constexpr OperandTemplate kMulRight11 = op(K::RegisterFrom1A, 0, 11, 0x0800, 1);
// The shift is one less than the bit's position, so the field is 0 or 2 and not 0 or 1: the halves
// of AX0 are registers 0x18 and 0x1A, those of AX1 0x19 and 0x1B, each two apart. For MULX 0xB000,
// (0xB000 & 0x1000) >> 11 = 2 picks AX0.H, and (0xB000 & 0x0800) >> 10 = 0 picks AX1.L.
constexpr OperandTemplate kAx0Half11 = op(K::RegisterAx0Half, 0, 11, 0x1000, 1);
constexpr OperandTemplate kAx1Half10 = op(K::RegisterAx1Half, 0, 10, 0x0800, 1);
constexpr OperandTemplate kMid12 = op(K::AccumulatorMid, 0, 12, 0x1000, 1);

// The mask marks the bits that must equal the opcode. NOP leaves the low two free, so 0x0000 to
// 0x0003 are all NOP. 0x001E is ADDARN with 0x001E & 3 = 2, AR2, and (0x001E & 0x000C) >> 2 = 3,
// register 0x04 + 3, IX3.
constexpr std::array<DSPOPCTemplate, 6> kHead{{
    row("NOP", 0x0000, 0xFFFC, 1, ""),
    row("DAR", 0x0004, 0xFFFC, 1, "", {kReg2}),
    row("IAR", 0x0008, 0xFFFC, 1, "", {kReg2}),
    row("SUBARN", 0x000C, 0xFFFC, 1, "", {kReg2}),
    row("ADDARN", 0x0010, 0xFFF0, 1, "", {kReg2, op(K::RegisterFrom04, 0, 2, 0x000C, 1)}),
    row("HALT", 0x0021, 0xFFFF, 1, "BU"),
}};

// Rows with E leave room for the extension: the whole low byte from 0x4000 up, but only seven bits
// in the 0x3000 group, where bit 7 belongs to the opcode. XORR at 0x3000 and XORC at 0x3080 are
// told apart by that bit, so their masks must include 0x0080. Bits that neither the mask nor an
// operand covers have no say: 0x1208 is still SBCLR, with immediate 0.
constexpr std::array<DSPOPCTemplate, 112> kTail{{
    row("SBCLR", 0x1200, 0xFF00, 1, "", {op(K::Immediate, 0, 0, 0x0007, 1)}),
    row("SBSET", 0x1300, 0xFF00, 1, "", {op(K::Immediate, 0, 0, 0x0007, 1)}),
    row("LSL", 0x1400, 0xFEC0, 1, "S", {kAcc8, op(K::Immediate, 0, 0, 0x003F, 1)}),
    row("LSR", 0x1440, 0xFEC0, 1, "S", {kAcc8, op(K::Immediate, 0, 0, 0x003F, 1)}),
    row("ASL", 0x1480, 0xFEC0, 1, "S", {kAcc8, op(K::Immediate, 0, 0, 0x003F, 1)}),
    row("ASR", 0x14C0, 0xFEC0, 1, "S", {kAcc8, op(K::Immediate, 0, 0, 0x003F, 1)}),
    row("LSRN", 0x02CA, 0xFFFF, 1, "S"),
    row("ASRN", 0x02CB, 0xFFFF, 1, "S"),
    row("LRI", 0x0080, 0xFFE0, 2, "P", {kReg5, kImm16}),
    row("LR", 0x00C0, 0xFFE0, 2, "P", {kReg5, op(K::Memory, 1, 0, 0xFFFF, 2)}),
    row("SR", 0x00E0, 0xFFE0, 2, "P", {op(K::Memory, 1, 0, 0xFFFF, 2), kReg5}),
    row("MRR", 0x1C00, 0xFC00, 1, "", {op(K::Register, 0, 5, 0x03E0, 1), kReg5}),
    row("SI", 0x1600, 0xFF00, 2, "P", {op(K::Memory, 0, 0, 0x00FF, 1), kImm16}),
    row("ADDIS", 0x0400, 0xFE00, 1, "S", {kAccMid8, op(K::Immediate, 0, 0, 0x00FF, 1)}),
    row("CMPIS", 0x0600, 0xFE00, 1, "S", {kAccMid8, op(K::Immediate, 0, 0, 0x00FF, 1)}),
    row("LRIS", 0x0800, 0xF800, 1, "S", {op(K::RegisterFrom18, 0, 8, 0x0700, 1), op(K::Immediate, 0, 0, 0x00FF, 1)}),
    row("ADDI", 0x0200, 0xFEFF, 2, "PS", {kAccMid8, kImm16}),
    row("XORI", 0x0220, 0xFEFF, 2, "PS", {kAccMid8, kImm16}),
    row("ANDI", 0x0240, 0xFEFF, 2, "PS", {kAccMid8, kImm16}),
    row("ORI", 0x0260, 0xFEFF, 2, "PS", {kAccMid8, kImm16}),
    row("CMPI", 0x0280, 0xFEFF, 2, "PS", {kAccMid8, kImm16}),
    row("ANDF", 0x02A0, 0xFEFF, 2, "PS", {kAccMid8, kImm16}),
    row("ANDCF", 0x02C0, 0xFEFF, 2, "PS", {kAccMid8, kImm16}),
    row("ILRR", 0x0210, 0xFEFC, 1, "", {kAccMid8, kIndirect0}),
    row("ILRRD", 0x0214, 0xFEFC, 1, "", {kAccMid8, kIndirect0}),
    row("ILRRI", 0x0218, 0xFEFC, 1, "", {kAccMid8, kIndirect0}),
    row("ILRRN", 0x021C, 0xFEFC, 1, "", {kAccMid8, kIndirect0}),
    row("LOOP", 0x0040, 0xFFE0, 1, "BUP", {kReg5}),
    row("BLOOP", 0x0060, 0xFFE0, 2, "BUP", {kReg5, kCodeWord2}),
    row("LOOPI", 0x1000, 0xFF00, 1, "BUP", {op(K::Immediate, 0, 0, 0x00FF, 1)}),
    row("BLOOPI", 0x1100, 0xFF00, 2, "BUP", {op(K::Immediate, 0, 0, 0x00FF, 1), kCodeWord2}),
    row("LRR", 0x1800, 0xFF80, 1, "", {kReg5, kIndirect5}),
    row("LRRD", 0x1880, 0xFF80, 1, "", {kReg5, kIndirect5}),
    row("LRRI", 0x1900, 0xFF80, 1, "", {kReg5, kIndirect5}),
    row("LRRN", 0x1980, 0xFF80, 1, "", {kReg5, kIndirect5}),
    row("SRR", 0x1A00, 0xFF80, 1, "", {kIndirect5, kReg5}),
    row("SRRD", 0x1A80, 0xFF80, 1, "", {kIndirect5, kReg5}),
    row("SRRI", 0x1B00, 0xFF80, 1, "", {kIndirect5, kReg5}),
    row("SRRN", 0x1B80, 0xFF80, 1, "", {kIndirect5, kReg5}),
    row("LRS", 0x2000, 0xF800, 1, "", {op(K::RegisterFrom18, 0, 8, 0x0700, 1), op(K::Memory, 0, 0, 0x00FF, 1)}),
    row("SRSH", 0x2800, 0xFE00, 1, "", {op(K::Memory, 0, 0, 0x00FF, 1), op(K::RegisterFrom10, 0, 8, 0x0100, 1)}),
    row("SRS", 0x2C00, 0xFC00, 1, "", {op(K::Memory, 0, 0, 0x00FF, 1), op(K::RegisterFrom1C, 0, 8, 0x0300, 1)}),
    row("XORR", 0x3000, 0xFC80, 1, "ES", {kAccMid8, kFrom1A9}),
    row("ANDR", 0x3400, 0xFC80, 1, "ES", {kAccMid8, kFrom1A9}),
    row("ORR", 0x3800, 0xFC80, 1, "ES", {kAccMid8, kFrom1A9}),
    row("ANDC", 0x3C00, 0xFE80, 1, "ES", {kAccMid8, kMidOther8}),
    row("ORC", 0x3E00, 0xFE80, 1, "ES", {kAccMid8, kMidOther8}),
    row("XORC", 0x3080, 0xFE80, 1, "ES", {kAccMid8, kMidOther8}),
    row("NOT", 0x3280, 0xFE80, 1, "ES", {kAccMid8}),
    row("LSRNRX", 0x3480, 0xFC80, 1, "ES", {kAcc8, kFrom1A9}),
    row("ASRNRX", 0x3880, 0xFC80, 1, "ES", {kAcc8, kFrom1A9}),
    row("LSRNR", 0x3C80, 0xFE80, 1, "ES", {kAcc8, kMidOther8}),
    row("ASRNR", 0x3E80, 0xFE80, 1, "ES", {kAcc8, kMidOther8}),
    row("ADDR", 0x4000, 0xF800, 1, "ES", {kAcc8, kFrom18Pair9}),
    row("ADDAX", 0x4800, 0xFC00, 1, "ES", {kAcc8, kAx9}),
    row("ADD", 0x4C00, 0xFE00, 1, "ES", {kAcc8, kAccOther8}),
    row("ADDP", 0x4E00, 0xFE00, 1, "ES", {kAcc8}),
    row("SUBR", 0x5000, 0xF800, 1, "ES", {kAcc8, kFrom18Pair9}),
    row("SUBAX", 0x5800, 0xFC00, 1, "ES", {kAcc8, kAx9}),
    row("SUB", 0x5C00, 0xFE00, 1, "ES", {kAcc8, kAccOther8}),
    row("SUBP", 0x5E00, 0xFE00, 1, "ES", {kAcc8}),
    row("MOVR", 0x6000, 0xF800, 1, "ES", {kAcc8, kFrom18Pair9}),
    row("MOVAX", 0x6800, 0xFC00, 1, "ES", {kAcc8, kAx9}),
    row("MOV", 0x6C00, 0xFE00, 1, "ES", {kAcc8, kAccOther8}),
    row("MOVP", 0x6E00, 0xFE00, 1, "ES", {kAcc8}),
    row("ADDAXL", 0x7000, 0xFC00, 1, "ES", {kAcc8, op(K::RegisterFrom18, 0, 9, 0x0200, 1)}),
    row("INCM", 0x7400, 0xFE00, 1, "ES", {kAccMid8}),
    row("INC", 0x7600, 0xFE00, 1, "ES", {kAcc8}),
    row("DECM", 0x7800, 0xFE00, 1, "ES", {kAccMid8}),
    row("DEC", 0x7A00, 0xFE00, 1, "ES", {kAcc8}),
    row("NEG", 0x7C00, 0xFE00, 1, "ES", {kAcc8}),
    row("MOVNP", 0x7E00, 0xFE00, 1, "ES", {kAcc8}),
    row("NX", 0x8000, 0xF700, 1, "E"),
    row("CLR", 0x8100, 0xF700, 1, "ES", {kAcc11}),
    row("CMP", 0x8200, 0xFF00, 1, "ES"),
    row("MULAXH", 0x8300, 0xFF00, 1, "ES"),
    row("CLRP", 0x8400, 0xFF00, 1, "ES"),
    row("TSTPROD", 0x8500, 0xFF00, 1, "ES"),
    row("TSTAXH", 0x8600, 0xFE00, 1, "ES", {op(K::RegisterFrom1A, 0, 8, 0x0100, 1)}),
    row("M2", 0x8A00, 0xFF00, 1, "E"),
    row("M0", 0x8B00, 0xFF00, 1, "E"),
    row("CLR15", 0x8C00, 0xFF00, 1, "E"),
    row("SET15", 0x8D00, 0xFF00, 1, "E"),
    row("SET16", 0x8E00, 0xFF00, 1, "E"),
    row("SET40", 0x8F00, 0xFF00, 1, "E"),
    row("MUL", 0x9000, 0xF700, 1, "ES", {kMulLeft11, kMulRight11}),
    row("ASR16", 0x9100, 0xF700, 1, "ES", {kAcc11}),
    row("MULMVZ", 0x9200, 0xF600, 1, "ES", {kMulLeft11, kMulRight11, kAcc8}),
    row("MULAC", 0x9400, 0xF600, 1, "ES", {kMulLeft11, kMulRight11, kAcc8}),
    row("MULMV", 0x9600, 0xF600, 1, "ES", {kMulLeft11, kMulRight11, kAcc8}),
    row("MULX", 0xA000, 0xE700, 1, "ES", {kAx0Half11, kAx1Half10}),
    row("ABS", 0xA100, 0xF700, 1, "ES", {kAcc11}),
    row("MULXMVZ", 0xA200, 0xE600, 1, "ES", {kAx0Half11, kAx1Half10, kAcc8}),
    row("MULXAC", 0xA400, 0xE600, 1, "ES", {kAx0Half11, kAx1Half10, kAcc8}),
    row("MULXMV", 0xA600, 0xE600, 1, "ES", {kAx0Half11, kAx1Half10, kAcc8}),
    row("TST", 0xB100, 0xF700, 1, "ES", {kAcc11}),
    row("MULC", 0xC000, 0xE700, 1, "ES", {kMid12, kMulRight11}),
    row("CMPAXH", 0xC100, 0xE700, 1, "ES", {kAcc11, op(K::RegisterFrom1A, 0, 12, 0x1000, 1)}),
    row("MULCMVZ", 0xC200, 0xE600, 1, "ES", {kMid12, kMulRight11, kAcc8}),
    row("MULCAC", 0xC400, 0xE600, 1, "ES", {kMid12, kMulRight11, kAcc8}),
    row("MULCMV", 0xC600, 0xE600, 1, "ES", {kMid12, kMulRight11, kAcc8}),
    row("MADDX", 0xE000, 0xFC00, 1, "ES",
        {op(K::RegisterAx0Half, 0, 8, 0x0200, 1), op(K::RegisterAx1Half, 0, 7, 0x0100, 1)}),
    row("MSUBX", 0xE400, 0xFC00, 1, "ES",
        {op(K::RegisterAx0Half, 0, 8, 0x0200, 1), op(K::RegisterAx1Half, 0, 7, 0x0100, 1)}),
    // The second factor is AX0.H or AX1.H, chosen by bit 8, as the multiplier reads it.
    row("MADDC", 0xE800, 0xFC00, 1, "ES",
        {op(K::AccumulatorMid, 0, 9, 0x0200, 1), op(K::RegisterFrom1A, 0, 8, 0x0100, 1)}),
    row("MSUBC", 0xEC00, 0xFC00, 1, "ES",
        {op(K::AccumulatorMid, 0, 9, 0x0200, 1), op(K::RegisterFrom1A, 0, 8, 0x0100, 1)}),
    row("LSL16", 0xF000, 0xFE00, 1, "ES", {kAcc8}),
    row("MADD", 0xF200, 0xFE00, 1, "ES",
        {op(K::RegisterFrom18, 0, 8, 0x0100, 1), op(K::RegisterFrom1A, 0, 8, 0x0100, 1)}),
    row("LSR16", 0xF400, 0xFE00, 1, "ES", {kAcc8}),
    row("MSUB", 0xF600, 0xFE00, 1, "ES",
        {op(K::RegisterFrom18, 0, 8, 0x0100, 1), op(K::RegisterFrom1A, 0, 8, 0x0100, 1)}),
    // The accumulator is bit 8 and AX bit 9, as execution decodes them.
    row("ADDPAXZ", 0xF800, 0xFC00, 1, "ES", {kAcc8, kAx9}),
    row("CLRL", 0xFC00, 0xFE00, 1, "ES", {op(K::AccumulatorLow, 0, 8, 0x0100, 1)}),
    row("MOVPZ", 0xFE00, 0xFE00, 1, "ES", {kAcc8}),
}};

// Lays out head, families and tail in that order. It writes 6 + 7 * 16 + 112 = 230 rows, and
// kMainTemplateCount must equal that sum: a smaller count would run past the table, and a larger
// one would leave unset rows for the searches to meet. A row added to any part has to be counted
// there too.
constexpr std::array<DSPOPCTemplate, kMainTemplateCount> build_main_table() {
  std::array<DSPOPCTemplate, kMainTemplateCount> table{};
  std::size_t n = 0;
  for (const auto& t : kHead) table[n++] = t;
  for (const auto& family : kFamilies) {
    for (u16 code = 0; code < 16; ++code) {
      const bool always = code == 0xF;
      // Code 5 of the CALL family gives CALLZ at 0x02B0 + 5 = 0x02B5 with flags BP, and code 15
      // gives CALL at 0x02BF with BUP.
      DSPOPCTemplate t = row((*family.names)[code], static_cast<u16>(family.opcode + code), family.mask, family.size,
                             always ? family.always_flags : family.flags);
      // The row above was made without operands, so its count and its one slot are filled in here.
      if (family.has_operand) {
        t.operand_count = 1;
        t.operands[0] = family.operand;
      }
      table[n++] = t;
    }
  }
  for (const auto& t : kTail) table[n++] = t;
  return table;
}

// Fields of the extension byte from here on. kFrom18Pair4 has two bits and reaches registers 0x18
// to 0x1B, while kFrom18Three3 has three and reaches 0x18 to 0x1F.
constexpr OperandTemplate kFrom18Pair4 = op(K::RegisterFrom18, 0, 4, 0x0030, 1);
constexpr OperandTemplate kMid0 = op(K::AccumulatorMid, 0, 0, 0x0001, 1);
// LDAX and LD read bits 4 and 5 differently. In LDAX bit 4 picks the AX register and bit 5 the
// pointer; in LD bit 5 picks the half of AX0 and bit 4 the half of AX1, again as 0 or 2. So 0xE1
// is LD with (0xE1 & 0x20) >> 4 = 2, AX0.H, then 0, AX1.L, and pointer 0xE1 & 3 = 1.
constexpr OperandTemplate kAxPick4 = op(K::AxRegister, 0, 4, 0x0010, 1);
constexpr OperandTemplate kPointerPick5 = op(K::AddressIndirect, 0, 5, 0x0020, 1);
constexpr OperandTemplate kAx0Half4 = op(K::RegisterAx0Half, 0, 4, 0x0020, 1);
constexpr OperandTemplate kAx1Half3 = op(K::RegisterAx1Half, 0, 3, 0x0010, 1);
constexpr OperandTemplate kFrom1C3 = op(K::RegisterFrom1C, 0, 3, 0x0018, 1);
constexpr OperandTemplate kFrom18Three3 = op(K::RegisterFrom18, 0, 3, 0x0038, 1);

}  // namespace

// For a word that has a row, FindOpInfoByOpcode and GetOpTemplate give the same address inside
// this array, so rows can be compared by pointer.
const std::array<DSPOPCTemplate, kMainTemplateCount> s_opcodes = build_main_table();

// Order decides here. 0xC3 fits LDAX, as 0xC3 & 0xCF = 0xC3, but also LD, as 0xC3 & 0xCC = 0xC0,
// so the four LDAX rows must stay above the LD rows or they would never be found by opcode. A
// plain case is 0x6A: 0x6A & 0xC4 = 0x40 makes it L, with (0x6A & 0x38) >> 3 = 5, register 0x1D,
// and pointer 0x6A & 3 = 2.
const std::array<DSPOPCTemplate, kExtensionTemplateCount> s_opcodes_ext{{
    row("XXX", 0x0000, 0x00FC, 1, "", {op(K::Value, 0, 0, 0x00FF, 1)}),
    row("DR", 0x0004, 0x00FC, 1, "", {kReg2}),
    row("IR", 0x0008, 0x00FC, 1, "", {kReg2}),
    row("NR", 0x000C, 0x00FC, 1, "", {kReg2}),
    row("MV", 0x0010, 0x00F0, 1, "", {op(K::RegisterFrom18, 0, 2, 0x000C, 1), op(K::RegisterFrom1C, 0, 0, 0x0003, 1)}),
    row("S", 0x0020, 0x00E4, 1, "", {kIndirect0, kFrom1C3}),
    row("SN", 0x0024, 0x00E4, 1, "", {kIndirect0, kFrom1C3}),
    row("L", 0x0040, 0x00C4, 1, "", {kFrom18Three3, kIndirect0}),
    row("LN", 0x0044, 0x00C4, 1, "", {kFrom18Three3, kIndirect0}),
    row("LS", 0x0080, 0x00CE, 1, "", {kFrom18Pair4, kMid0}),
    row("SL", 0x0082, 0x00CE, 1, "", {kMid0, kFrom18Pair4}),
    row("LSN", 0x0084, 0x00CE, 1, "", {kFrom18Pair4, kMid0}),
    row("SLN", 0x0086, 0x00CE, 1, "", {kMid0, kFrom18Pair4}),
    row("LSM", 0x0088, 0x00CE, 1, "", {kFrom18Pair4, kMid0}),
    row("SLM", 0x008A, 0x00CE, 1, "", {kMid0, kFrom18Pair4}),
    row("LSNM", 0x008C, 0x00CE, 1, "", {kFrom18Pair4, kMid0}),
    row("SLNM", 0x008E, 0x00CE, 1, "", {kMid0, kFrom18Pair4}),
    row("LDAX", 0x00C3, 0x00CF, 1, "", {kAxPick4, kPointerPick5}),
    row("LDAXN", 0x00C7, 0x00CF, 1, "", {kAxPick4, kPointerPick5}),
    row("LDAXM", 0x00CB, 0x00CF, 1, "", {kAxPick4, kPointerPick5}),
    row("LDAXNM", 0x00CF, 0x00CF, 1, "", {kAxPick4, kPointerPick5}),
    row("LD", 0x00C0, 0x00CC, 1, "", {kAx0Half4, kAx1Half3, kIndirect0}),
    row("LDN", 0x00C4, 0x00CC, 1, "", {kAx0Half4, kAx1Half3, kIndirect0}),
    row("LDM", 0x00C8, 0x00CC, 1, "", {kAx0Half4, kAx1Half3, kIndirect0}),
    row("LDNM", 0x00CC, 0x00CC, 1, "", {kAx0Half4, kAx1Half3, kIndirect0}),
}};

// Stands for a word that is no known instruction; its operand keeps all 16 bits of it. It lives
// outside s_opcodes, so the Find functions answer null where the Get functions answer with this
// row.
const DSPOPCTemplate cw = row("CW", 0x0000, 0x0000, 1, "", {op(K::Value, 0, 0, 0xFFFF, 2)});

// Each entry must stand at the index equal to its number, because pdregname and pdregnamelong
// index by number and do not search. A five-bit register field ends at 0x1F; the four entries
// after that name whole accumulators and AX pairs.
const std::array<RegisterNameEntry, kRegisterCount> regnames{{
    {0x00, "AR0", "Addr Reg 00"},         {0x01, "AR1", "Addr Reg 01"},         {0x02, "AR2", "Addr Reg 02"},
    {0x03, "AR3", "Addr Reg 03"},         {0x04, "IX0", "Index Reg 0"},         {0x05, "IX1", "Index Reg 1"},
    {0x06, "IX2", "Index Reg 2"},         {0x07, "IX3", "Index Reg 3"},         {0x08, "WR0", "Wrapping Register 0"},
    {0x09, "WR1", "Wrapping Register 1"}, {0x0A, "WR2", "Wrapping Register 2"}, {0x0B, "WR3", "Wrapping Register 3"},
    {0x0C, "ST0", "Call stack"},          {0x0D, "ST1", "Data stack"},          {0x0E, "ST2", "Loop addr stack"},
    {0x0F, "ST3", "Loop counter stack"},  {0x10, "AC0.H", "Accu High 0"},       {0x11, "AC1.H", "Accu High 1"},
    {0x12, "CR", "Config Register"},      {0x13, "SR", "Special Register"},     {0x14, "PROD.L", "Prod L"},
    {0x15, "PROD.M1", "Prod M1"},         {0x16, "PROD.H", "Prod H"},           {0x17, "PROD.M2", "Prod M2"},
    {0x18, "AX0.L", "Extra Accu L 0"},    {0x19, "AX1.L", "Extra Accu L 1"},    {0x1A, "AX0.H", "Extra Accu H 0"},
    {0x1B, "AX1.H", "Extra Accu H 1"},    {0x1C, "AC0.L", "Accu Low 0"},        {0x1D, "AC1.L", "Accu Low 1"},
    {0x1E, "AC0.M", "Accu Mid 0"},        {0x1F, "AC1.M", "Accu Mid 1"},        {0x20, "ACC0", "Accu Full 0"},
    {0x21, "ACC1", "Accu Full 1"},        {0x22, "AX0", "Extra Accu 0"},        {0x23, "AX1", "Extra Accu 1"},
}};

namespace {

struct NamedAddress {
  u16 address;
  const char* name;
  const char* description;
};

// Only addresses with a name are listed; a gap such as 0xFFCA gets its hex text in build_labels.
// Entries are matched by address, so their order is free, but if an address stood here twice the
// later entry would win.
constexpr std::array<NamedAddress, 25> kHardwareNames{{
    {0xFFC9, "DSCR", "DSP DMA Control Reg"},
    {0xFFCB, "DSBL", "DSP DMA Block Length"},
    {0xFFCD, "DSPA", "DSP DMA DMEM Address"},
    {0xFFCE, "DSMAH", "DSP DMA Mem Address H"},
    {0xFFCF, "DSMAL", "DSP DMA Mem Address L"},
    {0xFFD1, "FORMAT", "Accelerator sample format"},
    {0xFFD3, "ACDRAW", "Accelerator raw read/write from ARAM"},
    {0xFFD4, "ACSAH", "Accelerator start address H"},
    {0xFFD5, "ACSAL", "Accelerator start address L"},
    {0xFFD6, "ACEAH", "Accelerator end address H"},
    {0xFFD7, "ACEAL", "Accelerator end address L"},
    {0xFFD8, "ACCAH", "Accelerator current address H"},
    {0xFFD9, "ACCAL", "Accelerator current address L"},
    {0xFFDA, "PRED_SCALE", "ADPCM predictor and scale"},
    {0xFFDB, "YN1", "ADPCM output history Y[N - 1]"},
    {0xFFDC, "YN2", "ADPCM output history Y[N - 2]"},
    {0xFFDD, "ACDSAMP", "Accelerator processed sample read from ARAM or ACIN"},
    {0xFFDE, "GAIN", "Gain"},
    {0xFFDF, "ACIN", "Accelerator MMIO PCM input value"},
    {0xFFEF, "AMDM", "ARAM DMA Request Mask"},
    {0xFFFB, "DIRQ", "DSP IRQ Request"},
    {0xFFFC, "DMBH", "DSP Mailbox H"},
    {0xFFFD, "DMBL", "DSP Mailbox L"},
    {0xFFFE, "CMBH", "CPU Mailbox H"},
    {0xFFFF, "CMBL", "CPU Mailbox L"},
}};

// Matched by position and not by address: entry 3, COEF_A2_1, belongs to kFirstPredefinedLabel +
// 3.
constexpr std::array<const char*, 16> kCoefficientNames{
    "COEF_A1_0", "COEF_A2_0", "COEF_A1_1", "COEF_A2_1", "COEF_A1_2", "COEF_A2_2", "COEF_A1_3", "COEF_A2_3",
    "COEF_A1_4", "COEF_A2_4", "COEF_A1_5", "COEF_A2_5", "COEF_A1_6", "COEF_A2_6", "COEF_A1_7", "COEF_A2_7"};

// "0xffb0" and its kind for every address without a name; the texts live as long as the table.
struct UnnamedTexts {
  // Seven characters hold the prefix, four digits and the terminator, which lets each text serve
  // as a C string.
  std::array<std::array<char, 7>, kPredefinedLabelCount> text{};
  constexpr UnnamedTexts() {
    constexpr const char* kDigits = "0123456789abcdef";
    for (std::size_t i = 0; i < kPredefinedLabelCount; ++i) {
      // Digits are taken from the top four bits down, so 0xffb0 yields 15, 15, 11 and 0 as indexes
      // into kDigits.
      const u32 address = kFirstPredefinedLabel + static_cast<u32>(i);
      text[i] = {'0',
                 'x',
                 kDigits[(address >> 12) & 0xF],
                 kDigits[(address >> 8) & 0xF],
                 kDigits[(address >> 4) & 0xF],
                 kDigits[address & 0xF],
                 '\0'};
    }
  }
};
constexpr UnnamedTexts kUnnamed{};

// Fills each label in up to three steps, where a later one replaces an earlier: hex text,
// coefficient name, hardware name. The steps must keep this order, or the hex text would overwrite
// the real names.
constexpr std::array<PredefinedLabelEntry, kPredefinedLabelCount> build_labels() {
  std::array<PredefinedLabelEntry, kPredefinedLabelCount> labels{};
  for (std::size_t i = 0; i < kPredefinedLabelCount; ++i) {
    const u16 address = static_cast<u16>(kFirstPredefinedLabel + i);
    // The name points into kUnnamed and not into a local, so it outlives this function. The
    // description stays null for these labels, and readers have to allow for that.
    labels[i] = {address, kUnnamed.text[i].data(), nullptr};
    if (i < kCoefficientNames.size()) labels[i] = {address, kCoefficientNames[i], kCoefficientNames[i]};
    for (const auto& named : kHardwareNames) {
      if (named.address == address) labels[i] = {address, named.name, named.description};
    }
  }
  return labels;
}

}  // namespace

// The index is the address minus kFirstPredefinedLabel, which pdname relies on.
const std::array<PredefinedLabelEntry, kPredefinedLabelCount> pdlabels = build_labels();

namespace {

// Each word's template as a byte, 0 until the table is built: 1 + its row, or kRawWordRow for none. One byte
// a word keeps the table small, as every start writes all of it.
constexpr u8 kRawWordRow = kMainTemplateCount + 1;
static_assert(kRawWordRow <= 0xFF);
std::array<u8, 0x10000> s_op_rows{};
// Null in each entry until InitInstructionTable runs; afterwards each points at an extension row
// or at cw.
std::array<const DSPOPCTemplate*, 256> s_ext_op_table{};

// Walks the rows in order and stops at the first fit, which is what gives the table order its
// meaning. The result is null when nothing fits.
template <std::size_t N>
const DSPOPCTemplate* find_by_opcode(const std::array<DSPOPCTemplate, N>& table, u16 word) {
  for (const auto& t : table) {
    if (t.matches(word)) return &t;
  }
  return nullptr;
}

// Compares the full name with case, so "add" does not find ADD. Each row must have a mnemonic,
// because the comparison reads it as a C string.
template <std::size_t N>
const DSPOPCTemplate* find_by_name(const std::array<DSPOPCTemplate, N>& table, std::string_view name) {
  for (const auto& t : table) {
    if (name == t.mnemonic) return &t;
  }
  return nullptr;
}

}  // namespace

const DSPOPCTemplate* FindOpInfoByOpcode(u16 word) { return find_by_opcode(s_opcodes, word); }
// Cuts the word to its low byte as it stands, while GetExtOpTemplate leaves the choice of bits to
// extension_selector. A caller with a word from the 0x3000 group, where bit 7 is part of the
// opcode, should keep that difference in mind.
const DSPOPCTemplate* FindExtOpInfoByOpcode(u16 word) { return find_by_opcode(s_opcodes_ext, word & 0xFF); }
const DSPOPCTemplate* FindOpInfoByName(std::string_view name) { return find_by_name(s_opcodes, name); }
const DSPOPCTemplate* FindExtOpInfoByName(std::string_view name) { return find_by_name(s_opcodes_ext, name); }

// One array read in place of a search. Null means that the table has not been built yet, not that
// the word is unknown: 0x0022 has no row and gives cw after InitInstructionTable.
const DSPOPCTemplate* GetOpTemplate(u16 word) {
  const u8 row = s_op_rows[word];
  if (row == 0) return nullptr;
  // Stored numbers are one above the row index, so that 0 stays free for the unbuilt state. NOP is
  // row 0 and is stored as 1.
  return row == kRawWordRow ? &cw : &s_opcodes[row - 1u];
}
const DSPOPCTemplate* GetExtOpTemplate(u16 word) { return s_ext_op_table[extension_selector(word)]; }

// Must run before the Get functions are used. It rewrites both arrays from the constant rows, so a
// repeated call ends with the same contents.
void InitInstructionTable() {
  for (u32 b = 0; b < 256; ++b) {
    const DSPOPCTemplate* found = FindExtOpInfoByOpcode(static_cast<u16>(b));
    // The fallback keeps GetExtOpTemplate from returning null once the table is built.
    s_ext_op_table[b] = found != nullptr ? found : &cw;
  }
  // Has to come before the rows claim their words: what no row claims keeps this number and so
  // reads as cw.
  s_op_rows.fill(kRawWordRow);
  // Each row claims the words its free bits span; walking the rows from last to first leaves the first
  // matching row in place, as a first-match search would find it.
  for (std::size_t row = kMainTemplateCount; row-- > 0;) {
    const DSPOPCTemplate& t = s_opcodes[row];
    const u16 free_bits = static_cast<u16>(~t.mask);
    u16 bits = 0;
    // The test comes last because a full mask leaves no free bits: HALT, with mask 0xFFFF, must
    // still claim its one word.
    do {
      // Relies on the opcode having no bits outside its mask. A stray one would be set in each
      // word the row claims, and the words without it would be missed.
      s_op_rows[t.opcode | bits] = static_cast<u8>(row + 1);
      // Steps to the next higher combination of the free bits and returns to 0 after the last.
      // ILRR has mask 0xFEFC and so free bits 0x0103: the values run 0, 1, 2, 3, 0x100, 0x101,
      // 0x102, 0x103, then 0 again, which claims 0x0210 to 0x0213 and 0x0310 to 0x0313.
      bits = static_cast<u16>((bits - free_bits) & free_bits);
    } while (bits != 0);
  }
}

// Gives 0xFFC9 as "DSCR" and 0x0010, which lies below the labels, as "0x0010".
std::string pdname(u16 value) {
  // Only the lower bound is tested, so the labels must run without a gap up to 0xFFFF:
  // kFirstPredefinedLabel + kPredefinedLabelCount has to be 0x10000.
  if (value >= kFirstPredefinedLabel) return pdlabels[value - kFirstPredefinedLabel].name;
  return fmt::format("0x{:04x}", value);
}

const char* pdregname(int number) {
  return number >= 0 && number < kRegisterCount ? regnames[static_cast<std::size_t>(number)].name : "??";
}

const char* pdregnamelong(int number) {
  return number >= 0 && number < kRegisterCount ? regnames[static_cast<std::size_t>(number)].long_name : "??";
}

}  // namespace DSP

/*
 * Classifies guest instructions by their semantics name, table flags and encoded fields, to tell
 * which registers, condition fields and carry they touch. The queries keep no state between calls;
 * singles_after takes the set of known registers and returns the next one, so it has to be applied
 * in instruction order. Some build on others: gpr_use first asks reaches_state_gprs, cr_fields_set
 * asks gpr_use whether a general register is written, and addend_holds_single extends
 * operands_hold_singles. The name lists match whole names, so a semantics missing from them falls
 * through to the query's later tests and closing return.
 */
#include "translator/instruction_registers.hpp"

#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "runtime/isa/fields.hpp"

namespace sablon::translator {
namespace {

bool named(std::string_view name, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}
template <std::size_t N>
bool named(std::string_view name, const std::string_view (&names)[N]) {
  return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

// Encodes ori r0, r0, 0. Without its own case in gpr_use it would count as reading and writing r0,
// as op_ori does with these fields.
constexpr u32 kNop = 0x60000000;
// The forms that read 0 in place of r0 as rA.
constexpr std::string_view kZeroForR0[] = {
    "op_addi",   "op_addis",    "op_lbz",   "op_lhz",    "op_lha",   "op_lwz",        "op_lbzx",
    "op_lhzx",   "op_lhax",     "op_lwzx",  "op_lwbrx",  "op_lhbrx", "op_lwarx",      "op_eciwx",
    "op_stb",    "op_sth",      "op_stw",   "op_stbx",   "op_sthx",  "op_stwx",       "op_stwbrx",
    "op_sthbrx", "op_stwcx_rc", "op_ecowx", "op_lfs",    "op_lfd",   "op_stfs",       "op_stfd",
    "op_psq_l",  "op_psq_st",   "op_lfsx",  "op_lfdx",   "op_stfsx", "op_stfdx",      "op_stfiwx",
    "op_psq_lx", "op_psq_stx",  "op_dcbz",  "op_dcbz_l", "op_icbi",  "op_cache_hint", "op_dcbi"};

}  // namespace

bool reaches_state_gprs(const isa::Instruction* row) {
  return row != nullptr && named(row->semantics, {"op_lmw", "op_stmw", "op_lswi", "op_lswx", "op_stswi", "op_stswx"});
}

bool reaches_state_fpscr(const isa::Instruction* row, u32 bits) {
  if (row == nullptr) return false;
  const std::string_view name = row->semantics;
  if (name == "op_host_call") return true;
  // The moves and selects leave the FPSCR alone; their record forms copy it to CR1.
  if (!isa::rc(bits) &&
      named(name, {"op_fmr", "op_fneg", "op_fabs", "op_fnabs", "op_fsel", "op_ps_mr", "op_ps_neg", "op_ps_abs",
                   "op_ps_nabs", "op_ps_sel", "op_ps_merge00", "op_ps_merge01", "op_ps_merge10", "op_ps_merge11"})) {
    return false;
  }
  // A record form of the moves, such as fmr., gets this far and is judged by its flags like the
  // rest.
  return (row->flags & (isa::kFloat | isa::kPaired)) != 0 && (row->flags & (isa::kMemory | isa::kArithmetic)) == 0;
}

GprUse gpr_use(const isa::Instruction* row, u32 bits) {
  // An empty answer here means that no register is named, not that none is touched: op_lmw writes
  // registers and still gives 0. may_write_gpr is the query that leans towards yes.
  if (row == nullptr || (row->flags & isa::kBranch) != 0 || reaches_state_gprs(row) ||
      std::string_view(row->semantics) == "op_host_call") {
    return {};
  }
  const std::string_view name = row->semantics;
  if (name.starts_with("op_cr") ||
      named(name, {"op_mcrf", "op_mcrxr", "op_sc", "op_rfi", "op_sync", "op_eieio", "op_isync", "op_tlb"})) {
    return {};
  }
  // The no-op (ori 0, 0, 0).
  if (bits == kNop) return {};
  // Each register becomes one bit: lwz r3, 8(r1) gives reads 0x2 and writes 0x8. With rA = 0, addi
  // r3, 0, 5 reads nothing, but addic really reads r0, which is why kZeroForR0 leaves it out.
  const u32 d = 1u << isa::rd(bits);
  // rA as a base or addend reads nothing where it is 0 in the forms that take it as zero then.
  const u32 a = isa::ra(bits) == 0 && named(name, kZeroForR0) ? 0 : 1u << isa::ra(bits);
  const u32 b = 1u << isa::rb(bits);
  if (named(name, {"op_addi", "op_addis", "op_addic", "op_addic_rc", "op_subfic", "op_mulli", "op_addme", "op_addze",
                   "op_subfme", "op_subfze", "op_neg", "op_lbz", "op_lhz", "op_lha", "op_lwz"})) {
    return {a, d};
  }
  if (named(name, {"op_add", "op_addc", "op_adde", "op_subf", "op_subfc", "op_subfe", "op_mullw", "op_mulhw",
                   "op_mulhwu", "op_divw", "op_divwu", "op_lbzx", "op_lhzx", "op_lhax", "op_lwzx", "op_lwbrx",
                   "op_lhbrx", "op_lwarx", "op_eciwx"})) {
    return {a | b, d};
  }
  if (named(name, {"op_and", "op_andc", "op_or", "op_orc", "op_xor", "op_nand", "op_nor", "op_eqv", "op_slw", "op_srw",
                   "op_sraw", "op_rlwnm"})) {
    // The logical and shift forms swap the roles of the fields: the source sits in the rD field
    // and the result goes to rA. For or r5, r3, r4 the reads are 0x18 (r3 and r4) and the write is
    // 0x20 (r5).
    return {d | b, a};
  }
  if (named(name, {"op_rlwinm", "op_srawi", "op_ori", "op_oris", "op_xori", "op_xoris", "op_andi_rc", "op_andis_rc",
                   "op_extsb", "op_extsh", "op_cntlzw"})) {
    return {d, a};
  }
  // The rotated bits are inserted into rA, so its old value is an input too.
  if (named(name, {"op_rlwimi"})) return {d | a, a};
  // The update forms write the effective address back to rA besides loading rD.
  if (named(name, {"op_lbzu", "op_lhzu", "op_lhau", "op_lwzu"})) return {a, d | a};
  if (named(name, {"op_lbzux", "op_lhzux", "op_lhaux", "op_lwzux"})) return {a | b, d | a};
  if (named(name, {"op_stb", "op_sth", "op_stw"})) return {d | a, 0};
  if (named(name, {"op_stbu", "op_sthu", "op_stwu"})) return {d | a, a};
  if (named(name, {"op_stbx", "op_sthx", "op_stwx", "op_stwbrx", "op_sthbrx", "op_stwcx_rc", "op_ecowx"})) {
    return {d | a | b, 0};
  }
  if (named(name, {"op_stbux", "op_sthux", "op_stwux"})) return {d | a | b, a};
  // The rD field names no general register here: it holds a floating-point register, a condition
  // field or the trap condition, so d stays out of both sets.
  if (named(name,
            {"op_lfs", "op_lfd", "op_stfs", "op_stfd", "op_psq_l", "op_psq_st", "op_cmpi", "op_cmpli", "op_twi"})) {
    return {a, 0};
  }
  if (named(name, {"op_lfsu", "op_lfdu", "op_stfsu", "op_stfdu", "op_psq_lu", "op_psq_stu"})) return {a, a};
  if (named(name, {"op_lfsx", "op_lfdx", "op_stfsx", "op_stfdx", "op_stfiwx", "op_psq_lx", "op_psq_stx", "op_cmp",
                   "op_cmpl", "op_tw", "op_dcbz", "op_dcbz_l", "op_icbi", "op_cache_hint", "op_dcbi"})) {
    return {a | b, 0};
  }
  if (named(name, {"op_lfsux", "op_lfdux", "op_stfsux", "op_stfdux", "op_psq_lux", "op_psq_stux"})) return {a | b, a};
  if (named(name, {"op_mfcr", "op_mfmsr", "op_mfspr", "op_mftb", "op_mfsr"})) return {0, d};
  if (named(name, {"op_mfsrin"})) return {b, d};
  if (named(name, {"op_mtcrf", "op_mtmsr", "op_mtspr", "op_mtsr"})) return {d, 0};
  if (named(name, {"op_mtsrin"})) return {d | b, 0};
  if ((row->flags & (isa::kFloat | isa::kPaired)) != 0) return {};
  // An integer form that no list names counts as reading all three fields and writing rD and rA.
  return {d | a | b, d | a};
}

bool may_write_gpr(const isa::Instruction* row, u32 bits, u32 r) {
  static constexpr std::string_view kWriteRdAlone[] = {
      "op_addi",  "op_addis",  "op_addic", "op_addic_rc", "op_subfic", "op_mulli",  "op_add",    "op_addc", "op_adde",
      "op_addme", "op_addze",  "op_subf",  "op_subfc",    "op_subfe",  "op_subfme", "op_subfze", "op_neg",  "op_mullw",
      "op_mulhw", "op_mulhwu", "op_divw",  "op_divwu",    "op_lwz",    "op_lbz",    "op_lhz",    "op_lha",  "op_lwzx",
      "op_lbzx",  "op_lhzx",   "op_lhax",  "op_lwbrx",    "op_lhbrx",  "op_mfcr"};
  // The floating-point loads belong here because their rD field is a floating-point register: lfs
  // f3, 0(r1) would otherwise count as writing r3 and r1.
  static constexpr std::string_view kWriteNone[] = {"op_stw",  "op_stb",    "op_sth",    "op_stwx",  "op_stbx",
                                                    "op_sthx", "op_stwbrx", "op_sthbrx", "op_cmp",   "op_cmpl",
                                                    "op_cmpi", "op_cmpli",  "op_lfs",    "op_lfd",   "op_lfsx",
                                                    "op_lfdx", "op_stfs",   "op_stfd",   "op_stfsx", "op_stfdx"};
  if (row == nullptr) return true;
  const std::string_view name = row->semantics;
  if (named(name, {"op_lmw", "op_lswi", "op_lswx"})) return true;
  if (named(name, kWriteNone)) return false;
  if (named(name, kWriteRdAlone)) {
    return isa::rd(bits) == r;
  }
  // Errs towards yes: or r5, r3, r4 answers true for r3 as well as r5, although gpr_use names r5
  // alone as written.
  return isa::rd(bits) == r || isa::ra(bits) == r;
}

u32 cr_fields_set(const isa::Instruction* row, u32 bits) {
  if (row == nullptr || (row->flags & (isa::kBranch | isa::kFloat | isa::kPaired)) != 0) return 0;
  const std::string_view name = row->semantics;
  // Bit 0 stands for CR0, so a record form answers 1, while a compare into cr7 answers 0x80.
  if (named(name, {"op_cmp", "op_cmpl", "op_cmpi", "op_cmpli"})) return 1u << isa::crfd(bits);
  // andi., andis., addic. and stwcx., and the forms whose record bit asks for CR0.
  if (name.ends_with("_rc")) return 1;
  // (Only the forms of primary opcode 31 and the rotates have a record bit: in the others the bit is the
  // immediate's lowest.)
  const u32 primary = bits >> 26;
  // In li r3, 1 (0x38600001) the lowest bit is set, but the primary opcode is 14, so it is not
  // taken for a record bit.
  const bool has_record_bit = primary == 31 || primary == 20 || primary == 21 || primary == 23;
  // Asking for a written register keeps out forms such as op_mtspr and op_tw, which share primary
  // opcode 31 but give no result to record.
  if (has_record_bit && (row->flags & isa::kMemory) == 0 && isa::rc(bits) && gpr_use(row, bits).writes != 0) return 1;
  return 0;
}

namespace {

bool rounds_to_single(const isa::Instruction* row, u32 bits) {
  constexpr u32 kSinglePrecision = 59;  // the primary opcode of the single-precision arithmetic
  return row != nullptr && (row->flags & isa::kArithmetic) != 0 && (bits >> 26) == kSinglePrecision;
}

}  // namespace

u32 singles_after(const isa::Instruction* row, u32 bits, u32 singles) {
  if (row == nullptr) return singles;
  const std::string_view name = row->semantics;
  // An enabled invalid or zero-divide exception that the MSR does not take keeps the target's old value,
  // which may be any double; the arithmetic after it skips its operand test only once the exception is
  // disabled, which takes a move to the FPSCR: after one, nothing is known.
  if (name == "op_host_call" || named(name, {"op_mtfsf", "op_mtfsfi", "op_mtfsb0", "op_mtfsb1"})) return 0;
  if ((row->flags & (isa::kFloat | isa::kPaired)) == 0) return singles;
  const u32 d = 1u << isa::rd(bits);
  // Stores and compares write no floating-point register (a compare's field there names CR).
  const bool store = (row->flags & isa::kMemory) != 0 && (name.starts_with("op_st") || name.starts_with("op_psq_st"));
  if (store || name.find("cmp") != std::string_view::npos) return singles;
  if (rounds_to_single(row, bits) || named(name, {"op_frsp", "op_lfs", "op_lfsu", "op_lfsx", "op_lfsux"})) {
    return singles | d;
  }
  if (named(name, {"op_fmr", "op_fneg", "op_fabs", "op_fnabs"})) {
    // The target takes over the source's bit from the old set: for fmr f1, f2, singles 0x4 becomes
    // 0x6, and 0x2 becomes 0. The old bit of f1 must be cleared first, or it would outlive an
    // unknown source.
    return (singles & ~d) | (((singles >> isa::rb(bits)) & 1) << isa::rd(bits));
  }
  // Whatever else reaches here, op_lfd and the paired forms included, makes its target unknown.
  return singles & ~d;
}

bool operands_hold_singles(const isa::Instruction* row, u32 bits, u32 singles) {
  if (!rounds_to_single(row, bits) || std::string_view(row->semantics) == "op_fres") return false;
  const bool product = named(row->semantics, {"op_fmuls", "op_fmadds", "op_fmsubs", "op_fnmadds", "op_fnmsubs"});
  // The second factor of a product is in the frC field: fmuls f1, f2, f3 needs bits 2 and 3, 0xC,
  // and singles 0x4 answers false.
  const u32 needed = (1u << isa::ra(bits)) | (1u << (product ? isa::rc_field(bits) : isa::rb(bits)));
  return (singles & needed) == needed;
}

bool addend_holds_single(const isa::Instruction* row, u32 bits, u32 singles) {
  return operands_hold_singles(row, bits, singles) &&
         named(row->semantics, {"op_fmadds", "op_fmsubs", "op_fnmadds", "op_fnmsubs"}) &&
         ((singles >> isa::rb(bits)) & 1) != 0;
}

bool runs_on_interpreter(const isa::Instruction* row) {
  return row != nullptr && named(row->semantics, {"op_fadds", "op_fsubs", "op_fmuls", "op_fdivs", "op_fmadds",
                                                  "op_fmsubs", "op_fnmadds", "op_fnmsubs"});
}

bool raises_only_fp_unavailable(const isa::Instruction* row, u16 flags) {
  // This test uses the flags argument alone, so it can answer true even with a null row.
  if ((flags & isa::kFloat) != 0 && (flags & isa::kMemory) != 0 && (flags & isa::kPaired) == 0) return true;
  return row != nullptr && named(row->semantics, {"op_fmr", "op_fneg", "op_fabs", "op_fnabs", "op_fsel"});
}

bool extends_carry(const isa::Instruction* row) {
  // op_addc and op_subfc are not listed, since they set the carry without reading it.
  return row != nullptr &&
         named(row->semantics, {"op_adde", "op_addze", "op_addme", "op_subfe", "op_subfze", "op_subfme"});
}

}  // namespace sablon::translator

#include "translator/page_word.hpp"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "runtime/isa/branch.hpp"
#include "runtime/isa/fields.hpp"
#include "runtime/spr.hpp"
#include "translator/instruction_registers.hpp"

namespace sablon::translator {
namespace {

// BO bits that make a conditional branch always taken: the condition is ignored and CTR is left alone.
constexpr u32 kBoAlways = 0x14;

// Moves to and from LR, CTR and XER have no side effects and cannot raise; every other move to an SPR
// sends control back to the dispatcher, since it may change the deadline, the paired-single unit or the
// time base.
bool plain_spr_move(const Word& w) {
  if (!is(w.row, "op_mtspr") && !is(w.row, "op_mfspr")) return false;
  const u32 spr = isa::spr_number(w.bits);
  return spr == kSprXer || spr == kSprLr || spr == kSprCtr;
}

}  // namespace

Word analyse(u32 address, u32 bits) {
  Word w{address, bits, isa::decode(bits)};
  if (w.row == nullptr) {
    w.falls_through = false;
    return w;
  }
  w.flags = plain_spr_move(w) ? 0 : w.row->flags;
  const u16 flags = w.flags;
  if (is(w.row, "op_b")) {
    w.static_target = (isa::aa(bits) ? 0 : address) + isa::li(bits);
    w.unconditional = true;
  } else if (is(w.row, "op_bc")) {
    w.static_target = (isa::aa(bits) ? 0 : address) + isa::bd(bits);
    w.unconditional = (isa::bo(bits) & kBoAlways) == kBoAlways;
  } else if (flags & isa::kBranch) {
    w.unconditional = (isa::bo(bits) & kBoAlways) == kBoAlways;
  }
  // Calls leave the page (the return comes back through the dispatcher), as do unconditional branches
  // out of it, dynamic branches and the instructions after which the dispatcher must look again.
  if ((flags & isa::kEndsBlock) || ((flags & isa::kBranch) && (w.unconditional || isa::lk(bits)))) {
    w.falls_through = false;
  }
  return w;
}

// The floating-point and paired-single compares, which set their field through their environment (they
// ignore the record bit).
bool float_compare(const Word& w) {
  return w.row != nullptr && (w.flags & (isa::kFloat | isa::kPaired)) != 0 &&
         std::string_view(w.row->semantics).find("cmp") != std::string_view::npos;
}

// The floating-point and paired-single instructions whose meaning sets a condition register field in the
// state rather than through its environment: mcrfs and the record forms. The page stores its condition
// register before them and reads it back after.
bool sets_state_cr(const Word& w) {
  if (w.row == nullptr || (w.flags & (isa::kFloat | isa::kPaired)) == 0 || (w.flags & isa::kMemory) != 0) return false;
  if (float_compare(w)) return false;
  return isa::rc(w.bits) || is(w.row, "op_mcrfs");
}

// The instructions whose single-precision result may leave its register's second half owed in a page's
// own code (see page_pay_halves): the arithmetic's common case and the single loads. Every other one that
// writes a floating-point register writes both halves or the first alone.
bool may_owe_half(const Word& w) {
  static constexpr std::string_view kOwing[] = {"op_fadds",  "op_fsubs",  "op_fmuls",   "op_fdivs",
                                                "op_fmadds", "op_fmsubs", "op_fnmadds", "op_fnmsubs",
                                                "op_lfs",    "op_lfsu",   "op_lfsx",    "op_lfsux"};
  return w.row != nullptr && std::find(std::begin(kOwing), std::end(kOwing), w.row->semantics) != std::end(kOwing);
}

// Whether the instruction may write the first half of the register its rD field names without the second:
// the floating-point instructions but those that may owe the second and the stores, whose rD field names the
// register whose first half they store.
bool may_write_first_half(const Word& w) {
  if ((w.flags & isa::kFloat) == 0 || may_owe_half(w)) return false;
  return (w.flags & isa::kMemory) == 0 || !std::string_view(w.row->semantics).starts_with("op_stf");
}

// The instructions before which every owed second half is paid: those that leave the block's code or reach
// the state beyond their operands (a paired-single one reads second halves).
bool pays_all_before(const Word& w) {
  return (w.flags & (isa::kBranch | isa::kEndsBlock | isa::kPaired)) != 0 || is(w.row, "op_host_call") ||
         reaches_state_gprs(w.row);
}

u32 compare_tested(std::span<const Word> words, u32 k) {
  const Word& w = words[k];
  const bool compare = is(w.row, "op_cmp") || is(w.row, "op_cmpl") || is(w.row, "op_cmpi") || is(w.row, "op_cmpli");
  if (!compare || k + 1 >= words.size() || !is(words[k + 1].row, "op_bc")) return 0;
  const u32 branch = words[k + 1].bits;
  if ((isa::bo(branch) & isa::kBoIgnoreCondition) != 0 || isa::bi(branch) / 4 != isa::crfd(w.bits)) return 0;
  return isa::bi(branch) % 4 == 0 ? isa::kCrLt : isa::bi(branch) % 4 == 1 ? isa::kCrGt : 0;
}

}  // namespace sablon::translator

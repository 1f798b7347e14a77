/*
 * Finds, for each mullw or mulhwu, a later partner within a short reach of the same block that
 * multiplies the same registers, and marks both with the index of the first.
 */
#include "translator/page_products.hpp"

#include "runtime/isa/fields.hpp"
#include "translator/instruction_registers.hpp"

namespace sablon::translator {
namespace {

// How far apart in a block the two halves of a 32 x 32 -> 64 multiply are looked for: compilers schedule
// other work between them.
constexpr u32 kProductReach = 12;

bool is_product_half(const Word& w) { return (is(w.row, "op_mullw") || is(w.row, "op_mulhwu")) && !isa::oe(w.bits); }

}  // namespace

std::vector<std::optional<u32>> product_pairs(const std::vector<Word>& words, const std::vector<u32>& ends,
                                              std::span<const HookSite> sites) {
  std::vector<std::optional<u32>> shared(words.size());
  for (u32 k = 0; k < words.size(); ++k) {
    const Word& first = words[k];
    if (shared[k] || !is_product_half(first) || site_at(sites, first.address) != nullptr) continue;
    const u32 a = isa::ra(first.bits);
    const u32 b = isa::rb(first.bits);
    // Overwriting an operand here would give the second word a different input.
    if (isa::rd(first.bits) == a || isa::rd(first.bits) == b) continue;
    for (u32 j = k + 1; j < ends[k] && j <= k + kProductReach; ++j) {
      const Word& second = words[j];
      const bool operands = (isa::ra(second.bits) == a && isa::rb(second.bits) == b) ||
                            (isa::ra(second.bits) == b && isa::rb(second.bits) == a);
      if (is_product_half(second) && second.row != first.row && operands && !shared[j] &&
          site_at(sites, second.address) == nullptr) {
        // A mullw at 5 and its mulhwu at 7 both get 5, and the filled entries keep either from
        // being paired again.
        shared[k] = k;
        shared[j] = k;
        break;
      }
      // Checked after the match, because the second word may overwrite an operand that it has
      // already read.
      if (may_write_gpr(second.row, second.bits, a) || may_write_gpr(second.row, second.bits, b)) break;
    }
  }
  return shared;
}

}  // namespace sablon::translator

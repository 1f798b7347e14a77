/*
 * Turns a one-block counted loop of 32-bit PowerPC words into C++ text that does its paired
 * arithmetic on 64-bit values. pair_rounds checks the closing branch, then sends the same words
 * through Pass three times, each pass handing what it learned to the next; only the third one's
 * lines reach the output. From that pass it works out which registers go in and come out and which
 * addresses must be tested first, then wraps the lines in a loop and one final round.
 */
#include "translator/page_pairs.hpp"

#include <fmt/format.h>

#include <array>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "runtime/isa/fields.hpp"

namespace sablon::translator {
namespace {

// Patterns look back at how a value was made: product_high wants kAdd, kMullw and kMulhwu, the
// rlwimi case kRlwinm and kRotate, join kIn, and address kConst. Sums by addc or adde, differences
// and logic are kPlain, which ends a match.
enum class Kind : u8 { kIn, kConst, kPlain, kMullw, kMulhwu, kAdd, kRlwinm, kRotate, kLoad };

// A word the round computes, named v<index> in its text.
struct Value {
  Kind kind = Kind::kPlain;
  u32 a = 0;  // operands, by value (kIn: the register; kConst: the constant)
  u32 b = 0;
  u32 shift = 0;  // kRlwinm and kRotate
  u32 mask = 0;   // kRlwinm
  // Where the value is a round-start register plus a constant (an address's base and displacement).
  std::optional<u32> base;
  // Wraps modulo 2^32, so a displacement of -8 is 0xFFFFFFF8.
  u32 offset = 0;
};

// A 64-bit product by its low operands (aL, bL), with its high operands (aH, bH).
using ProductKey = std::pair<u32, u32>;
struct Product {
  u32 a_high, a_low, b_high, b_low;
};

struct Access {
  u32 base;
  u32 offset;
  bool store;
};

// One pass over the block. The first finds the products; the second, knowing them, computes a product where
// its low word is made if its high operands are known there, and finds which registers end the round as
// 64-bit values; the third, knowing those too, carries them from round to round whole.
struct Pass {
  std::span<const Word> words;
  u32 head = 0;
  u32 end = 0;
  const std::map<ProductKey, Product>* products = nullptr;
  const std::map<std::pair<u32, u32>, std::string>* carried = nullptr;  // by (high, low) register

  // A value's number is its index here, and products and pairs found in one pass are looked up by
  // number in the next. So word must push the same values in the same order whatever products and
  // carried hold; only the text may differ.
  std::vector<Value> values;
  std::array<std::optional<u32>, 32> reg{};
  std::vector<std::string> lines;
  std::map<std::pair<u32, u32>, std::string> pairs;  // (high, low) value -> the 64-bit value's name
  std::map<ProductKey, Product> found;
  std::map<ProductKey, std::string> made;           // products computed so far, by low operands
  std::map<ProductKey, u32> high_made;              // the high word of each
  std::map<std::tuple<u32, u32, bool>, u32> known;  // words loaded or stored: (base, offset, reversed)
  std::vector<Access> accesses;
  std::set<std::string> carried_used;
  // The last carrying word: an addc's low operands and result, for the adde that takes its carry.
  std::optional<std::tuple<u32, u32, u32>> addc;
  bool carries = false;
  bool reads_carry_first = false;
  u32 fused = 0;

  u32 add(Value v, const std::string& text) {
    values.push_back(v);
    const u32 k = static_cast<u32>(values.size() - 1);
    lines.push_back(fmt::format("[[maybe_unused]] const u32 v{} = {};", k, text));
    return k;
  }
  // The first use of a register that the round has not yet written makes a kIn value, its own base
  // at offset 0. Later reads reuse the number, so a register has at most one kIn value.
  u32 read(u32 r) {
    if (!reg[r]) {
      Value v{Kind::kIn, r};
      v.base = r;
      reg[r] = add(v, fmt::format("r{}", r));
    }
    return *reg[r];
  }
  // Prefers a 64-bit value made in this round, then one carried over from the round before, which
  // fits only while both halves are round-start values. Failing both, it builds the pair from its
  // words. Noting the carried name makes pair_rounds declare and update it.
  std::string join(u32 high, u32 low) {
    if (auto it = pairs.find({high, low}); it != pairs.end()) return it->second;
    if (carried != nullptr && values[high].kind == Kind::kIn && values[low].kind == Kind::kIn) {
      if (auto it = carried->find({values[high].a, values[low].a}); it != carried->end()) {
        carried_used.insert(it->second);
        return it->second;
      }
    }
    return fmt::format("((u64{{v{}}} << 32) | v{})", high, low);
  }
  // Passes on the base and offset alone, and neither if v has no base. With v at r4 + 8 and by =
  // 0xFFFFFFFC, the offset wraps to 4.
  Value offset_of(u32 v, u32 by) const {
    Value out;
    if (values[v].base) {
      out.base = values[v].base;
      out.offset = values[v].offset + by;
    }
    return out;
  }
  std::optional<u32> constant(u32 v) const {
    if (values[v].kind == Kind::kConst) return values[v].a;
    return std::nullopt;
  }
  // The leaves of a sum of adds.
  void leaves(u32 v, std::vector<u32>& out) const {
    if (values[v].kind == Kind::kAdd) {
      leaves(values[v].a, out);
      leaves(values[v].b, out);
      return;
    }
    out.push_back(v);
  }
  // Whether the sum `v` is the high word of a 64 x 64 product: aL*bH + aH*bL + the high word of aL*bL.
  std::optional<Product> product_high(u32 v) const {
    std::vector<u32> parts;
    leaves(v, parts);
    if (parts.size() != 3) return std::nullopt;
    std::vector<u32> lows, highs;
    for (const u32 p : parts) (values[p].kind == Kind::kMulhwu ? highs : lows).push_back(p);
    if (highs.size() != 1 || lows.size() != 2) return std::nullopt;
    for (const u32 p : lows) {
      if (values[p].kind != Kind::kMullw) return std::nullopt;
    }
    const Value& h = values[highs[0]];
    // Either operand of the mulhwu may be aL, and the cross products come in either order, so all
    // four arrangements are tried. For mulhwu(v1, v3), mullw(v1, v2) and mullw(v0, v3), aL is v1
    // and bL is v3, which leaves bH = v2 and aH = v0: the product (v0:v1) * (v2:v3).
    for (const auto& [a_low, b_low] : {std::pair{h.a, h.b}, std::pair{h.b, h.a}}) {
      for (const auto& [x, y] : {std::pair{lows[0], lows[1]}, std::pair{lows[1], lows[0]}}) {
        const Value& cross_b = values[x];  // aL * bH
        const Value& cross_a = values[y];  // aH * bL
        const bool has_a = cross_b.a == a_low || cross_b.b == a_low;
        const bool has_b = cross_a.a == b_low || cross_a.b == b_low;
        if (!has_a || !has_b) continue;
        const u32 b_high = cross_b.a == a_low ? cross_b.b : cross_b.a;
        const u32 a_high = cross_a.a == b_low ? cross_a.b : cross_a.a;
        return Product{a_high, a_low, b_high, b_low};
      }
    }
    return std::nullopt;
  }
  const Product* product_of(u32 a, u32 b) const {
    if (products == nullptr) return nullptr;
    if (auto it = products->find({a, b}); it != products->end()) return &it->second;
    if (auto it = products->find({b, a}); it != products->end()) return &it->second;
    return nullptr;
  }
  std::optional<std::string> made_product(u32 a, u32 b) const {
    if (auto it = made.find({a, b}); it != made.end()) return it->second;
    if (auto it = made.find({b, a}); it != made.end()) return it->second;
    return std::nullopt;
  }
  std::string product_text(const Product& p) {
    return fmt::format("{} * {}", join(p.a_high, p.a_low), join(p.b_high, p.b_low));
  }

  // An address (base value plus displacement) as a round-start register and an offset.
  std::optional<Access> address(std::optional<u32> base, u32 index_or_displacement, bool indexed, bool store) {
    // Stays without a base, and so refuses the access, unless one part is a round-start register
    // plus a constant and the other is constant. A base of r4 with an index holding 16 gives r4 +
    // 0x10, as does the reverse.
    Value v;
    if (indexed) {
      const u32 x = read(index_or_displacement);
      if (!base) {
        v = offset_of(x, 0);
      } else if (const auto k = constant(*base)) {
        v = offset_of(x, *k);
      } else if (const auto k2 = constant(x)) {
        v = offset_of(*base, *k2);
      }
    } else if (base) {
      v = offset_of(*base, index_or_displacement);
    }
    if (!v.base) return std::nullopt;
    return Access{*v.base, v.offset, store};
  }
  std::string at(const Access& a) const { return fmt::format("window_address(s, r{} + 0x{:X}u)", a.base, a.offset); }

  // Adds one instruction to the round: finds its operands' values, writes its text and points the
  // target register at the result. False means the round cannot hold the instruction, and the pass
  // must then be dropped.
  bool word(const Word& w) {
    const u32 i = w.bits;
    const isa::Instruction* row = w.row;
    if (row == nullptr) return false;
    if (is(row, "op_addi") || is(row, "op_addis")) {
      const u32 k = is(row, "op_addi") ? isa::simm(i) : isa::simm(i) << 16;
      if (isa::ra(i) == 0) {
        reg[isa::rd(i)] = add(Value{Kind::kConst, k}, fmt::format("0x{:X}u", k));
      } else {
        const u32 a = read(isa::ra(i));
        Value v = offset_of(a, k);
        v.kind = Kind::kPlain;
        reg[isa::rd(i)] = add(v, fmt::format("v{} + 0x{:X}u", a, k));
      }
      return true;
    }
    const bool xo = (i >> 26) == 31;
    // Record and OE forms also change condition or overflow bits, which the text does not keep, so
    // they refuse the block. OE is tested for the arithmetic words alone because elsewhere that
    // bit belongs to the opcode: lwbrx, number 534, has it set.
    if (xo && (isa::rc(i) || ((is(row, "op_add") || is(row, "op_addc") || is(row, "op_adde") || is(row, "op_subf") ||
                               is(row, "op_mullw")) &&
                              isa::oe(i)))) {
      return false;
    }
    if (is(row, "op_add") || is(row, "op_subf")) {
      const u32 a = read(isa::ra(i));
      const u32 b = read(isa::rb(i));
      if (is(row, "op_subf")) {
        reg[isa::rd(i)] = add(Value{}, fmt::format("v{} - v{}", b, a));
        return true;
      }
      Value v{Kind::kAdd, a, b};
      if (const auto k = constant(b)) v.base = offset_of(a, *k).base, v.offset = offset_of(a, *k).offset;
      if (const auto k = constant(a)) v.base = offset_of(b, *k).base, v.offset = offset_of(b, *k).offset;
      values.push_back(v);
      const u32 id = static_cast<u32>(values.size() - 1);
      const std::optional<Product> p = product_high(id);
      if (p) found[{p->a_low, p->b_low}] = *p;
      // If a mullw has already formed the product, its upper half is taken. Otherwise, once
      // products is known, the product is formed here, where all four operands exist. The first
      // pass has no products and writes a plain sum, text that is thrown away.
      if (p && made_product(p->a_low, p->b_low)) {
        const std::string name = *made_product(p->a_low, p->b_low);
        lines.push_back(fmt::format("[[maybe_unused]] const u32 v{} = u32({} >> 32);", id, name));
        ++fused;
      } else if (p && products != nullptr) {
        lines.push_back(fmt::format("const u64 p{} = {};", id, product_text(*p)));
        lines.push_back(fmt::format("[[maybe_unused]] const u32 v{} = u32(p{} >> 32);", id, id));
        made[{p->a_low, p->b_low}] = fmt::format("p{}", id);
        ++fused;
      } else {
        lines.push_back(fmt::format("[[maybe_unused]] const u32 v{} = v{} + v{};", id, a, b));
      }
      if (p && made_product(p->a_low, p->b_low)) {
        high_made[{p->a_low, p->b_low}] = id;
        // The low word made before the high one pairs with it.
        for (u32 k = 0; k < id; ++k) {
          const Value& lo = values[k];
          if (lo.kind == Kind::kMullw &&
              ((lo.a == p->a_low && lo.b == p->b_low) || (lo.a == p->b_low && lo.b == p->a_low))) {
            // The cross products reach only the upper word, so a mullw computed on its own still
            // equals the low half of the 64-bit product and can be paired with this sum.
            pairs[{id, k}] = *made_product(p->a_low, p->b_low);
          }
        }
      }
      reg[isa::rd(i)] = id;
      return true;
    }
    if (is(row, "op_mullw") || is(row, "op_mulhwu")) {
      const u32 a = read(isa::ra(i));
      const u32 b = read(isa::rb(i));
      if (is(row, "op_mulhwu")) {
        reg[isa::rd(i)] = add(Value{Kind::kMulhwu, a, b}, fmt::format("u32((u64{{v{}}} * v{}) >> 32)", a, b));
        return true;
      }
      const u32 id = static_cast<u32>(values.size());
      if (const auto name = made_product(a, b)) {
        reg[isa::rd(i)] = add(Value{Kind::kMullw, a, b}, fmt::format("u32({})", *name));
        const auto high = high_made.find({a, b}) != high_made.end() ? high_made.find({a, b}) : high_made.find({b, a});
        if (high != high_made.end()) pairs[{high->second, id}] = *name;
        return true;
      }
      // Values numbered below id are already declared in the text, so the product can be formed
      // here only if both high operands are among them. With id 6 and a_high 9, this stays a
      // 32-bit multiply and the later sum forms the product.
      if (const Product* p = product_of(a, b); p != nullptr && std::max({p->a_high, p->b_high}) < id) {
        lines.push_back(fmt::format("const u64 p{} = {};", id, product_text(*p)));
        made[{p->a_low, p->b_low}] = fmt::format("p{}", id);
        reg[isa::rd(i)] = add(Value{Kind::kMullw, a, b}, fmt::format("u32(p{})", id));
        return true;
      }
      reg[isa::rd(i)] = add(Value{Kind::kMullw, a, b}, fmt::format("v{} * v{}", a, b));
      return true;
    }
    if (is(row, "op_addc") || is(row, "op_adde")) {
      const u32 a = read(isa::ra(i));
      const u32 b = read(isa::rb(i));
      const u32 id = static_cast<u32>(values.size());
      if (is(row, "op_addc")) {
        reg[isa::rd(i)] = add(Value{}, fmt::format("v{} + v{}", a, b));
        // A sum is below its operand exactly when it wrapped: 0xFFFFFFFF + 2 gives 1, so cx is 1.
        lines.push_back(fmt::format("cx = v{} < v{};", id, a));
        addc = std::tuple{a, b, id};
      } else if (addc) {
        // The adde's operands go above the addc's, so the carry between the words happens inside
        // one 64-bit add and cx gets the carry out of the top. For 0:0xFFFFFFFF plus 0:1, s is
        // 0x100000000 and its high word is 1.
        const auto [a_low, b_low, low] = *addc;
        values.push_back(Value{});
        lines.push_back(
            fmt::format("u64 s{}; cx = __builtin_add_overflow({}, {}, &s{});", id, join(a, a_low), join(b, b_low), id));
        lines.push_back(fmt::format("[[maybe_unused]] const u32 v{} = u32(s{} >> 32);", id, id));
        pairs[{id, low}] = fmt::format("s{}", id);
        reg[isa::rd(i)] = id;
        ++fused;
        // The addc's carry is now spent; a further adde of a longer sum takes its carry from cx
        // instead.
        addc.reset();
      } else {
        if (!carries) reads_carry_first = true;
        // The largest sum is 0x1FFFFFFFF, so the carry out is just bit 32.
        lines.push_back(fmt::format("const u64 t{} = u64{{v{}}} + v{} + cx;", id, a, b));
        reg[isa::rd(i)] = add(Value{}, fmt::format("u32(t{})", id));
        lines.push_back(fmt::format("cx = u32(t{} >> 32);", id));
      }
      carries = true;
      return true;
    }
    if (is(row, "op_or") || is(row, "op_xor") || is(row, "op_and")) {
      if (isa::rc(i)) return false;
      // With one source given twice this is a register move. Sharing the value's number writes no
      // text and keeps its base and its pairs known under the new register.
      if (is(row, "op_or") && isa::rs(i) == isa::rb(i)) {
        reg[isa::ra(i)] = read(isa::rs(i));
        return true;
      }
      const u32 a = read(isa::rs(i));
      const u32 b = read(isa::rb(i));
      const char* op = is(row, "op_or") ? "|" : is(row, "op_xor") ? "^" : "&";
      reg[isa::ra(i)] = add(Value{}, fmt::format("v{} {} v{}", a, op, b));
      return true;
    }
    if (is(row, "op_rlwinm") || is(row, "op_rlwimi")) {
      if (isa::rc(i)) return false;
      const u32 x = read(isa::rs(i));
      const u32 sh = isa::sh(i);
      const u32 m = isa::rotate_mask(isa::mb(i), isa::me(i));
      if (is(row, "op_rlwinm")) {
        Value v{Kind::kRlwinm, x};
        v.shift = sh;
        v.mask = m;
        reg[isa::ra(i)] = add(v, fmt::format("std::rotl(v{}, {}) & 0x{:X}u", x, sh, m));
        return true;
      }
      const u32 d = read(isa::ra(i));
      const Value& old = values[d];
      // (x << sh) | (y >> (32 - sh)): the high word of the pair (x, y) rotated left by sh.
      if (sh != 0 && isa::mb(i) == 0 && isa::me(i) == 31 - sh && old.kind == Kind::kRlwinm && old.shift == sh &&
          old.mask == ~m) {
        // The earlier rlwinm left the top sh bits of y at the bottom of the word. With sh = 8, x =
        // 0x11223344 and y = 0x55667788, the insert gives 0x22334400 | 0x55 = 0x22334455, the
        // upper half of rotl(x:y, 8). y is copied before add, which may move the values that old
        // refers to.
        const u32 y = old.a;
        const u32 id = static_cast<u32>(values.size());
        lines.push_back(fmt::format("const u64 q{} = std::rotl({}, {});", id, join(x, y), sh));
        Value v{Kind::kRotate, x, y};
        v.shift = sh;
        reg[isa::ra(i)] = add(v, fmt::format("u32(q{} >> 32)", id));
        // The other word of the rotate is the same step with x and y exchanged. It is the upper
        // half of rotl(y:x) and the lower half of rotl(x:y), so the two words form a 64-bit value
        // in either order.
        for (u32 j = 0; j < id; ++j) {
          if (values[j].kind == Kind::kRotate && values[j].a == y && values[j].b == x && values[j].shift == sh) {
            pairs[{j, id}] = fmt::format("q{}", j);
            pairs[{id, j}] = fmt::format("q{}", id);
          }
        }
        ++fused;
        return true;
      }
      reg[isa::ra(i)] = add(Value{}, fmt::format("(std::rotl(v{}, {}) & 0x{:X}u) | (v{} & 0x{:X}u)", x, sh, m, d, ~m));
      return true;
    }
    const bool load = is(row, "op_lwz") || is(row, "op_lwzx") || is(row, "op_lwbrx");
    const bool store = is(row, "op_stw") || is(row, "op_stwx");
    if (load || store) {
      const bool indexed = is(row, "op_lwzx") || is(row, "op_lwbrx") || is(row, "op_stwx");
      const bool reversed = is(row, "op_lwbrx");
      const std::optional<u32> base = isa::ra(i) == 0 ? std::nullopt : std::optional(read(isa::ra(i)));
      const std::optional<Access> a = address(base, indexed ? isa::rb(i) : isa::simm(i), indexed, store);
      // An address that depends on a value computed inside the round cannot be tested before it
      // runs, so it refuses the block.
      if (!a) return false;
      accesses.push_back(*a);
      // Byte order is part of the key, so an lwbrx of a word just stored still loads and swaps it.
      const auto key = std::tuple{a->base, a->offset, reversed};
      if (store) {
        const u32 v = read(isa::rs(i));
        lines.push_back(fmt::format("guest_store_volatile<u32>({}, v{});", at(*a), v));
        // A store may reach any word known so far.
        known.clear();
        known[key] = v;
        return true;
      }
      if (auto it = known.find(key); it != known.end()) {
        reg[isa::rd(i)] = it->second;
        return true;
      }
      const std::string text = fmt::format("guest_load_volatile<u32>({})", at(*a));
      const u32 id = add(Value{Kind::kLoad}, reversed ? fmt::format("sablon::byte_swap({})", text) : text);
      known[key] = id;
      reg[isa::rd(i)] = id;
      return true;
    }
    return false;
  }

  bool run() {
    for (u32 k = head; k + 1 < end; ++k) {
      if (!word(words[k])) return false;
    }
    return true;
  }
};

// Whether the word is a bdnz back to `target`: CTR counted down, no condition, no link.
bool counts_back_to(const Word& w, u32 target) {
  // In BO, 0x10 set ignores the condition, 0x04 clear counts CTR down and 0x02 clear branches
  // while it is not zero. So 16 and 25 pass, while 18 (bdz) and 20 (always) do not. The bit 2 of
  // the word marks an absolute target.
  if (!is(w.row, "op_bc") || isa::lk(w.bits) || (w.bits & 2) != 0) return false;
  return (isa::bo(w.bits) & 0x16) == 0x10 && w.static_target && *w.static_target == target;
}

}  // namespace

std::optional<PairRounds> pair_rounds(std::span<const Word> words, u32 head, u32 end, const PairRoundNames& names) {
  if (end <= head + 1 || !counts_back_to(words[end - 1], words[head].address)) return std::nullopt;
  Pass first{words, head, end};
  if (!first.run()) return std::nullopt;
  Pass second{words, head, end, &first.found};
  // Whether a word is accepted does not depend on products or carried, so what the first pass
  // accepted is accepted again here and in the third.
  second.run();
  std::map<std::pair<u32, u32>, std::string> carried;
  for (u32 high = 0; high < 32; ++high) {
    for (u32 low = 0; low < 32; ++low) {
      if (second.reg[high] && second.reg[low] && second.pairs.count({*second.reg[high], *second.reg[low]}) != 0) {
        carried[{high, low}] = fmt::format("c{}_{}", high, low);
      }
    }
  }
  Pass round{words, head, end, &first.found, &carried};
  round.run();
  if (round.fused == 0 || (round.carries && names.carry.empty())) return std::nullopt;

  std::vector<u32> read_first, written;
  for (u32 r = 0; r < 32; ++r) {
    if (!round.reg[r]) continue;
    const Value& v = round.values[*round.reg[r]];
    // A register is unchanged only if it ends with its own start value. After a move from r6 to
    // r5, r5 holds a kIn value, but that of r6, so it counts as written.
    if (v.kind != Kind::kIn || v.a != r) written.push_back(r);
  }
  for (const Value& v : round.values) {
    if (v.kind == Kind::kIn) read_first.push_back(v.a);
  }
  // Each access's base register moves by a constant from round to round, so that the next round's
  // addresses are known before this one runs.
  std::map<u32, u32> step;
  for (const Access& a : round.accesses) {
    const Value& last = round.values[*round.reg[a.base]];
    // An addi of 8 to the base gives a step of 8 and an untouched base gives 0. A base that ends
    // as anything else, such as a loaded word, refuses the block.
    if (!last.base || *last.base != a.base) return std::nullopt;
    step[a.base] = last.offset;
  }
  // The accesses' tests: the loads from one base register as one range, which lies in RAM where both of its
  // ends do in one segment (a segment's RAM starts at its first byte), and each store's word apart.
  const auto tests = [&](bool both_rounds) {
    std::map<u32, std::pair<s64, s64>> loads;  // by base register: the lowest and highest offsets
    std::set<std::pair<u32, u32>> stores;
    for (const Access& a : round.accesses) {
      for (const bool next : {false, true}) {
        if (next && !both_rounds) continue;
        // With loads at 0 and 4 and a step of 8, testing both rounds covers offsets 0 to 12, and
        // testing one covers 0 to 4.
        const u32 offset = a.offset + (next ? step[a.base] : 0);
        if (a.store) {
          stores.insert({a.base, offset});
          continue;
        }
        const s64 signed_offset = static_cast<s32>(offset);
        auto it = loads.try_emplace(a.base, signed_offset, signed_offset).first;
        it->second.first = std::min(it->second.first, signed_offset);
        it->second.second = std::max(it->second.second, signed_offset);
      }
    }
    std::string text;
    for (const auto& [base, range] : loads) {
      const std::string low = fmt::format("(r{} + 0x{:X}u)", base, static_cast<u32>(range.first));
      const std::string high = fmt::format("(r{} + 0x{:X}u)", base, static_cast<u32>(range.second));
      // The comparison of the ends rejects a range that wraps past the top of the address space,
      // and equal top four bits keep both ends in one 256 MB segment.
      text += range.first == range.second
                  ? fmt::format(" && fast_load_window<4>(s, {}) != nullptr", low)
                  : fmt::format(
                        " && {0} <= {1} && ({0} >> 28) == ({1} >> 28) && fast_load_window<4>(s, {0}) != nullptr"
                        " && fast_load_window<4>(s, {1}) != nullptr",
                        low, high);
    }
    for (const auto& [base, offset] : stores) {
      text += fmt::format(" && fast_store_window(s, r{} + 0x{:X}u, 4) != nullptr", base, offset);
    }
    return text;
  };
  const u32 count = end - head;
  std::string out = "  {\n";
  for (const u32 r : read_first) out += fmt::format("    u32 r{} = {};\n", r, names.gpr(r));
  for (const u32 r : written) {
    if (std::find(read_first.begin(), read_first.end(), r) == read_first.end()) out += fmt::format("    u32 r{};\n", r);
  }
  out += fmt::format("    u32 ctr = {};\n", names.ctr);
  if (round.carries) out += fmt::format("    u32 cx = page_bit({});\n", names.carry);
  for (const auto& [regs, name] : carried) {
    if (round.carried_used.count(name) != 0) {
      out += fmt::format("    u64 {} = (u64{{r{}}} << 32) | r{};\n", name, regs.first, regs.second);
    }
  }
  std::string body;
  for (const std::string& line : round.lines) body += "      " + line + "\n";
  std::string carry_on;
  for (const auto& [regs, name] : carried) {
    if (round.carried_used.count(name) != 0) {
      carry_on += fmt::format(" {} = {};", name, round.pairs.at({*round.reg[regs.first], *round.reg[regs.second]}));
    }
  }
  const auto assign = [&](bool all) {
    std::string text;
    for (const u32 r : written) {
      // Between rounds, a register that the next round does not read at its start is left out. The
      // right-hand sides are constants of the round, so an exchange such as r3 = v1; r4 = v0;
      // needs no temporary.
      if (all || std::find(read_first.begin(), read_first.end(), r) != read_first.end()) {
        text += fmt::format(" r{} = v{};", r, *round.reg[r]);
      }
    }
    return text;
  };
  // Rounds that another follows, then the last, which leaves every register.
  out += "    bool more = false;\n";
  // A round here leaves some registers stale, so it may run only when the next one is sure to run
  // too: hence the tests and the instruction count for two rounds, and ctr above 2. If the other
  // tests hold, ctr = 5 makes three rounds here, down to 2, and the final round leaves 1 for the
  // block's own code, whose bdnz then falls through.
  out += fmt::format("    while (ctr > 2 && c + {} < end{}) {{\n", 2 * count, tests(true));
  out += body;
  out += fmt::format("     {}{}\n      --ctr;\n      c += {};\n      more = true;\n    }}\n", assign(false), carry_on,
                     count);
  // After a round above, this one must run, and that round's tests already covered it. Without
  // one, it needs tests for itself alone.
  out += fmt::format("    if (more || (ctr > 1 && c + {} < end{})) {{\n", count, tests(false));
  out += body;
  out += fmt::format("     {}\n      --ctr;\n      c += {};\n", assign(true), count);
  // Until this point the rounds have changed registers only in locals, so a failed first test
  // leaves the page's own untouched.
  for (const u32 r : written) out += fmt::format("      {} = r{};\n", names.gpr(r), r);
  out += fmt::format("      {} = ctr;\n", names.ctr);
  if (round.carries) out += fmt::format("      page_set_bit({}, cx != 0);\n", names.carry);
  out += "    }\n  }\n";
  return PairRounds{out, round.carries};
}

}  // namespace sablon::translator

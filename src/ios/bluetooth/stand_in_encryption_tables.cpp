// STAND-IN TABLES. The substitution boxes, answer rows and fallback boxes of the two extension-encryption
// key generators are not reproduced here: these are tables of our own, generated below from fixed seeds,
// so that the whole derivation and the encryption can be built and tested. Every byte the remote
// encrypts with them differs from what a real remote sends, so a program that switches extension
// encryption on decrypts the Nunchuk's registers into nonsense. The fallback masks (0x17, 0xE0) are the
// published values. Replacing this one file with the published tables is all it takes to be exact.
#include <array>

#include "ios/bluetooth/extension_encryption.hpp"

namespace WiimoteEmu {
namespace {

// A 64-bit mixing generator: deterministic, seedable, good enough to shuffle a box.
struct SplitMix {
  u64 state;
  constexpr u64 next() {
    u64 z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
};

// A permutation of 0..255, shuffled from the seed.
constexpr SubstitutionBox shuffled_box(u64 seed) {
  SubstitutionBox box{};
  for (std::size_t i = 0; i < box.size(); ++i) box[i] = static_cast<u8>(i);
  SplitMix random{seed};
  for (std::size_t i = box.size() - 1; i > 0; --i) {
    const std::size_t j = static_cast<std::size_t>(random.next() % (i + 1));
    const u8 held = box[i];
    box[i] = box[j];
    box[j] = held;
  }
  return box;
}

constexpr KeyGenTables make_tables(u64 seed, u8 fallback_mask) {
  KeyGenTables tables{};
  tables.keygen_sbox = shuffled_box(seed);
  SplitMix random{seed ^ 0xA5A5A5A5u};
  for (KeyBytes& row : tables.answers) {
    for (u8& byte : row) byte = static_cast<u8>(random.next());
  }
  for (std::size_t i = 0; i < tables.sboxes.size(); ++i) tables.sboxes[i] = shuffled_box(seed + 101 + i);
  tables.fallback_a = shuffled_box(seed + 201);
  tables.fallback_b = shuffled_box(seed + 202);
  tables.fallback_mask = fallback_mask;
  return tables;
}

constexpr KeyGenTables kFirstParty = make_tables(0x5AB10001, 0x17);
constexpr KeyGenTables kThirdParty = make_tables(0x5AB10003, 0xE0);

}  // namespace

const KeyGenTables& first_party_tables() { return kFirstParty; }
const KeyGenTables& third_party_tables() { return kThirdParty; }

}  // namespace WiimoteEmu

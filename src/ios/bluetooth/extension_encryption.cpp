/*
 * Derives an offset and a mask table from the guest's key data and applies them to register bytes.
 * GenerateFromExtensionKeyData splits the data into rand and key, asks the concrete generator
 * which key each candidate index would give, and lets the first match choose the boxes, or takes
 * the fallback boxes if none matches. The two generators share this path and differ in tables and
 * byte arithmetic. No state is kept between calls.
 */
#include "ios/bluetooth/extension_encryption.hpp"

#include <bit>

namespace WiimoteEmu {
namespace {

// Where each key byte is looked up: key byte = A[x] XOR B[y], x and y naming key or rand bytes.
struct Selection {
  bool x_from_rand;
  u8 x;
  u8 y;  // always a rand byte
};
// Rows 0 to 7 make the offsets and rows 8 to 15 the masks, so row order matters: row 8 gives
// mask[0] = A[key[0]] XOR B[rand[1]].
constexpr std::array<Selection, 16> kSelection = {{
    {false, 4, 3},
    {false, 2, 5},
    {false, 5, 7},
    {false, 0, 2},
    {false, 1, 4},
    {false, 3, 9},
    {true, 0, 6},
    {true, 1, 8},
    {false, 0, 1},
    {false, 5, 4},
    {false, 3, 0},
    {false, 2, 9},
    {false, 4, 7},
    {false, 1, 8},
    {true, 3, 5},
    {true, 2, 6},
}};

// The rand bytes that enter output byte j of a generated key: p, q, s, u.
struct KeyFormula {
  // Indexes into the substituted rand bytes: p is XORed into the answer byte, q sets the rotation,
  // s is subtracted or added, u is XORed last.
  u8 p, q, s, u;
};
constexpr std::array<KeyFormula, 6> kFirstPartyFormula = {{
    {5, 2, 9, 4},
    {1, 0, 5, 7},
    {6, 8, 2, 0},
    {4, 7, 3, 2},
    {1, 6, 3, 4},
    {7, 8, 5, 9},
}};
constexpr std::array<KeyFormula, 6> kThirdPartyFormula = {{
    {0, 1, 6, 7},
    {4, 2, 3, 1},
    {2, 8, 4, 5},
    {6, 9, 7, 0},
    {5, 4, 8, 1},
    {9, 3, 8, 5},
}};

std::array<u8, 10> substitute(const SubstitutionBox& box, const KeyRand& rand) {
  std::array<u8, 10> t{};
  for (std::size_t i = 0; i < t.size(); ++i) t[i] = box[rand[i]];
  return t;
}

}  // namespace

void EncryptionKey::GenerateTables(const KeyRand& rand, const KeyBytes& key, const SubstitutionBox& a,
                                   const SubstitutionBox& b) {
  for (std::size_t i = 0; i < kSelection.size(); ++i) {
    const Selection& pick = kSelection[i];
    const u8 value = a[pick.x_from_rand ? rand[pick.x] : key[pick.x]] ^ b[rand[pick.y]];
    (i < 8 ? offset[i] : mask[i - 8]) = value;
  }
}

void EncryptionKey::Encrypt(u8* data, u32 address, u32 length) const {
  for (u32 i = 0; i < length; ++i) {
    // The key byte follows the register address, so a range encrypted in pieces comes out as it
    // would whole; a read from 0x0E uses key bytes 6, 7, 0, 1.
    const u32 k = (address + i) % 8;
    data[i] = static_cast<u8>((data[i] - offset[k]) ^ mask[k]);
  }
}

void EncryptionKey::Decrypt(u8* data, u32 address, u32 length) const {
  for (u32 i = 0; i < length; ++i) {
    const u32 k = (address + i) % 8;
    // Undoes Encrypt in reverse order, modulo 256: with offset 0x20 and mask 0x0F, 0x10 was
    // encrypted to 0xFF; here 0xFF gives 0xF0, then 0x10.
    data[i] = static_cast<u8>((data[i] ^ mask[k]) + offset[k]);
  }
}

EncryptionKey KeyGen::GenerateFromExtensionKeyData(const KeyData& key_data) const {
  KeyRand rand{};
  KeyBytes key{};
  // Both parts are taken backwards: rand[0] is key_data[9] and key[0] is key_data[15].
  for (std::size_t i = 0; i < rand.size(); ++i) rand[i] = key_data[9 - i];
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = key_data[15 - i];
  for (int index = 0; index < 7; ++index) {
    if (GenerateKeyData(rand, index) == key) return GenerateTables(rand, key, index);
  }
  return GenerateFallbackTables(rand, key);
}

EncryptionKey KeyGen::tables_from(const KeyGenTables& tables, const KeyRand& rand, const KeyBytes& key, int index) {
  EncryptionKey result;
  // Index n takes boxes n and n + 1, so the highest index, 6, ends at the last of the eight boxes.
  result.GenerateTables(rand, key, tables.sboxes[static_cast<std::size_t>(index)],
                        tables.sboxes[static_cast<std::size_t>(index) + 1]);
  return result;
}

EncryptionKey KeyGen::fallback_from(const KeyGenTables& tables, const KeyRand& rand, const KeyBytes& key) {
  EncryptionKey result;
  result.GenerateTables(rand, key, tables.fallback_a, tables.fallback_b);
  for (u8& byte : result.offset) byte ^= tables.fallback_mask;
  for (u8& byte : result.mask) byte ^= tables.fallback_mask;
  return result;
}

KeyBytes KeyGen1stParty::GenerateKeyData(const KeyRand& rand, int index) const {
  const KeyGenTables& tables = first_party_tables();
  const auto t = substitute(tables.keygen_sbox, rand);
  const KeyBytes& row = tables.answers[static_cast<std::size_t>(index)];
  KeyBytes out{};
  for (std::size_t j = 0; j < out.size(); ++j) {
    const KeyFormula& f = kFirstPartyFormula[j];
    // With row[0] = 0x12, t[5] = 0x34, t[2] = 9, t[9] = 0x20 and t[4] = 0x0F, byte 0 starts as
    // 0x26, rotates right by 1 to 0x13, drops by 0x20 to 0xF3 and ends as 0xFC.
    const u8 rotated = std::rotr(static_cast<u8>(row[j] ^ t[f.p]), t[f.q] % 8);
    out[j] = static_cast<u8>(static_cast<u8>(rotated - t[f.s]) ^ t[f.u]);
  }
  return out;
}

EncryptionKey KeyGen1stParty::GenerateTables(const KeyRand& rand, const KeyBytes& key, int index) const {
  return tables_from(first_party_tables(), rand, key, index);
}

EncryptionKey KeyGen1stParty::GenerateFallbackTables(const KeyRand& rand, const KeyBytes& key) const {
  return fallback_from(first_party_tables(), rand, key);
}

KeyBytes KeyGen3rdParty::GenerateKeyData(const KeyRand& rand, int index) const {
  const KeyGenTables& tables = third_party_tables();
  const auto t = substitute(tables.keygen_sbox, rand);
  const KeyBytes& row = tables.answers[static_cast<std::size_t>(index)];
  KeyBytes out{};
  for (std::size_t j = 0; j < out.size(); ++j) {
    const KeyFormula& f = kThirdPartyFormula[j];
    // Rotates left and then adds, where the first generator rotates right and subtracts.
    const u8 rotated = std::rotl(static_cast<u8>(row[j] ^ t[f.p]), t[f.q] % 8);
    out[j] = static_cast<u8>(t[f.u] ^ static_cast<u8>(t[f.s] + rotated));
  }
  return out;
}

EncryptionKey KeyGen3rdParty::GenerateTables(const KeyRand& rand, const KeyBytes& key, int index) const {
  return tables_from(third_party_tables(), rand, key, index);
}

EncryptionKey KeyGen3rdParty::GenerateFallbackTables(const KeyRand& rand, const KeyBytes& key) const {
  return fallback_from(third_party_tables(), rand, key);
}

}  // namespace WiimoteEmu

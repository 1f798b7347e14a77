/*
 * Checks the extension encryption from three sides: applying a key to bytes, generating key bytes
 * from random bytes, and turning both into an offset table and a mask table. The expected values
 * are recomputed here from the formulas or written out by hand, so a mistake in the library is not
 * mirrored in the test. The generator tests share the library's own tables, reached through
 * first_party_tables() and third_party_tables(), so they pin how the tables are used and not what
 * they contain.
 */
#include "ios/bluetooth/extension_encryption.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace WiimoteEmu {
namespace {

// Every offset and mask entry differs from its neighbours, so picking the wrong key byte changes
// the result: offsets run 0x11, 0x22 to 0x88, and masks begin 0xA5, 0xB8, 0x9F.
EncryptionKey sample_key() {
  EncryptionKey key;
  for (u8 i = 0; i < 8; ++i) {
    key.offset[i] = static_cast<u8>(0x11 * (i + 1));
    key.mask[i] = static_cast<u8>(0xA5 ^ (i * 0x1D));
  }
  return key;
}

TEST(ExtensionEncryption, DecryptRestoresWhatEncryptChanged) {
  const EncryptionKey key = sample_key();
  std::vector<u8> data(40);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<u8>(i * 7 + 3);
  const auto original = data;
  // Address 0x13 is 3 modulo 8, so the run starts in the middle of the key and its 40 bytes wrap
  // around it several times. Decrypt has to get the same address, or the key bytes no longer line
  // up.
  key.Encrypt(data.data(), 0x13, static_cast<u32>(data.size()));
  // Without this check, an Encrypt and Decrypt that both did nothing would pass the round trip.
  EXPECT_NE(data, original);
  key.Decrypt(data.data(), 0x13, static_cast<u32>(data.size()));
  EXPECT_EQ(data, original);
}

TEST(ExtensionEncryption, PicksTheKeyByteOfEachRegisterAddress) {
  const EncryptionKey key = sample_key();
  for (const u32 address : {0x00u, 0xFAu}) {
    u8 data[6] = {1, 2, 3, 4, 5, 6};
    key.Encrypt(data, address, 6);
    for (u32 i = 0; i < 6; ++i) {
      const u32 k = (address + i) % 8;  // 0xFA: key bytes 2..7; 0: bytes 0..5
      // Subtract the offset, then XOR the mask, keeping the low eight bits. At 0xFA the first byte
      // uses k = 2: 1 - 0x33 wraps to 0xCE, and 0xCE ^ 0x9F = 0x51.
      EXPECT_EQ(data[i], static_cast<u8>((i + 1 - key.offset[k]) ^ key.mask[k])) << address << " " << i;
    }
  }
}

// Key data whose key bytes are what candidate row `index` generates from its rand bytes.
KeyData key_data_matching(const KeyGen& generator, int index, const KeyRand& rand) {
  const KeyBytes key = generator.GenerateKeyData(rand, index);
  KeyData kd{};
  // Both parts are stored back to front: rand[0] lands in kd[9] and rand[9] in kd[0], while key[0]
  // lands in kd[15] and key[5] in kd[10].
  for (int i = 0; i < 10; ++i) kd[9 - i] = rand[i];
  for (int i = 0; i < 6; ++i) kd[15 - i] = key[i];
  return kd;
}

TEST(ExtensionEncryption, UsesTheBoxesOfTheMatchingRowOrTheFallback) {
  const KeyRand rand = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE, 0x01, 0x23};
  const KeyGen1stParty first;
  const KeyGen3rdParty third;
  const std::pair<const KeyGen*, const KeyGenTables*> generators[] = {{&first, &first_party_tables()},
                                                                      {&third, &third_party_tables()}};
  for (const auto& [generator, table_set] : generators) {
    const KeyGenTables& tables = *table_set;
    const KeyData kd = key_data_matching(*generator, 3, rand);
    const KeyBytes key = generator->GenerateKeyData(rand, 3);
    EncryptionKey expected;
    expected.GenerateTables(rand, key, tables.sboxes[3], tables.sboxes[4]);
    EXPECT_EQ(generator->GenerateFromExtensionKeyData(kd), expected);

    // Flipping a key byte leaves no row matching (with these tables), so the fallback pair applies.
    KeyData other = kd;
    // Byte 15 of the key data holds key[0], so the same flip goes into other_key[0] below to keep
    // the two forms in step.
    other[15] ^= 0x5A;
    KeyBytes other_key = key;
    other_key[0] ^= 0x5A;
    bool any_match = false;
    for (int i = 0; i < 7; ++i) any_match |= generator->GenerateKeyData(rand, i) == other_key;
    ASSERT_FALSE(any_match);
    EncryptionKey fallback;
    fallback.GenerateTables(rand, other_key, tables.fallback_a, tables.fallback_b);
    // The fallback differs from a matching row in more than its boxes: both finished tables are
    // also XORed with fallback_mask.
    for (u8& b : fallback.offset) b ^= tables.fallback_mask;
    for (u8& b : fallback.mask) b ^= tables.fallback_mask;
    EXPECT_EQ(generator->GenerateFromExtensionKeyData(other), fallback);
  }
}

// Counts are reduced modulo 8 because callers pass whole table bytes: a count of 9 turns 0x01 into
// 0x80, and a count of 8 leaves the value as it was.
u8 rotr8(u8 v, unsigned n) { return static_cast<u8>((v >> (n & 7)) | (v << ((8 - (n & 7)) & 7))); }
u8 rotl8(u8 v, unsigned n) { return static_cast<u8>((v << (n & 7)) | (v >> ((8 - (n & 7)) & 7))); }

TEST(ExtensionEncryption, GeneratesKeyBytesByEachGeneratorsOwnFormula) {
  const KeyRand rands[] = {{0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE, 0x01, 0x23},
                           {0xFF, 0x00, 0x7F, 0x80, 0x01, 0xFE, 0x55, 0xAA, 0x33, 0xCC}};
  for (const KeyRand& rand : rands) {
    for (int row = 0; row < 7; ++row) {
      // First party: ((r XOR t[p]) rotated right by t[q] mod 8, minus t[s]) XOR t[u].
      {
        const KeyGenTables& tables = first_party_tables();
        u8 t[10];
        for (int i = 0; i < 10; ++i) t[i] = tables.keygen_sbox[rand[i]];
        const KeyBytes& r = tables.answers[row];
        const KeyBytes expected = {
            static_cast<u8>(static_cast<u8>(rotr8(r[0] ^ t[5], t[2]) - t[9]) ^ t[4]),
            static_cast<u8>(static_cast<u8>(rotr8(r[1] ^ t[1], t[0]) - t[5]) ^ t[7]),
            static_cast<u8>(static_cast<u8>(rotr8(r[2] ^ t[6], t[8]) - t[2]) ^ t[0]),
            static_cast<u8>(static_cast<u8>(rotr8(r[3] ^ t[4], t[7]) - t[3]) ^ t[2]),
            static_cast<u8>(static_cast<u8>(rotr8(r[4] ^ t[1], t[6]) - t[3]) ^ t[4]),
            static_cast<u8>(static_cast<u8>(rotr8(r[5] ^ t[7], t[8]) - t[5]) ^ t[9]),
        };
        EXPECT_EQ(KeyGen1stParty{}.GenerateKeyData(rand, row), expected) << "first party, row " << row;
      }
      // Third party: t[u] XOR (t[s] + ((r XOR t[p]) rotated left by t[q] mod 8)).
      {
        const KeyGenTables& tables = third_party_tables();
        u8 t[10];
        for (int i = 0; i < 10; ++i) t[i] = tables.keygen_sbox[rand[i]];
        const KeyBytes& r = tables.answers[row];
        const KeyBytes expected = {
            static_cast<u8>(t[7] ^ static_cast<u8>(t[6] + rotl8(r[0] ^ t[0], t[1]))),
            static_cast<u8>(t[1] ^ static_cast<u8>(t[3] + rotl8(r[1] ^ t[4], t[2]))),
            static_cast<u8>(t[5] ^ static_cast<u8>(t[4] + rotl8(r[2] ^ t[2], t[8]))),
            static_cast<u8>(t[0] ^ static_cast<u8>(t[7] + rotl8(r[3] ^ t[6], t[9]))),
            static_cast<u8>(t[1] ^ static_cast<u8>(t[8] + rotl8(r[4] ^ t[5], t[4]))),
            static_cast<u8>(t[5] ^ static_cast<u8>(t[8] + rotl8(r[5] ^ t[9], t[3]))),
        };
        EXPECT_EQ(KeyGen3rdParty{}.GenerateKeyData(rand, row), expected) << "third party, row " << row;
      }
    }
  }
}

TEST(ExtensionEncryption, SelectsKeyBytesFromBothBoxesByTheFixedPattern) {
  // Inputs are the sixteen distinct values 0 to 15, so the low digit of a result names the index
  // into A and the high digit the index into B. For example, A[0xE] ^ B[3] = 0x0E ^ 0x30 = 0x3E;
  // swapped boxes would give 0xE3.
  SubstitutionBox a{}, b{};
  for (int i = 0; i < 256; ++i) {
    a[i] = static_cast<u8>(i);       // A[x] = x
    b[i] = static_cast<u8>(i << 4);  // B[y] = y << 4, so each byte shows both picks
  }
  const KeyRand rand = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  const KeyBytes key = {0xA, 0xB, 0xC, 0xD, 0xE, 0xF};
  EncryptionKey out;
  out.GenerateTables(rand, key, a, b);
  // offset: key[4]^r3, key[2]^r5, key[5]^r7, key[0]^r2, key[1]^r4, key[3]^r9, r0^r6, r1^r8
  EXPECT_EQ(out.offset, (std::array<u8, 8>{0x3E, 0x5C, 0x7F, 0x2A, 0x4B, 0x9D, 0x60, 0x81}));
  // mask: key[0]^r1, key[5]^r4, key[3]^r0, key[2]^r9, key[4]^r7, key[1]^r8, r3^r5, r2^r6
  EXPECT_EQ(out.mask, (std::array<u8, 8>{0x1A, 0x4F, 0x0D, 0x9C, 0x7E, 0x8B, 0x53, 0x62}));
}

}  // namespace
}  // namespace WiimoteEmu

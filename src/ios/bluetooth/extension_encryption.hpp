// Wii Remote extension encryption. Once the guest switches encryption on (extension register 0xF0 =
// 0xAA) the remote returns its extension registers encrypted with a key derived from the 16 key-data
// bytes the guest wrote to registers 0x40..0x4F: one of seven candidate table pairs whose generated key
// bytes match, or a fallback pair. Each data byte uses the key byte of its register address modulo 8.
#pragma once

#include <array>

#include "base/types.hpp"

namespace WiimoteEmu {

using KeyRand = std::array<u8, 10>;
using KeyBytes = std::array<u8, 6>;
using KeyData = std::array<u8, 16>;
using SubstitutionBox = std::array<u8, 256>;

struct EncryptionKey {
  std::array<u8, 8> offset{};  // subtracted when encrypting
  std::array<u8, 8> mask{};    // XORed when encrypting

  // Fills the 16 key bytes from two boxes by the fixed selection pattern.
  void GenerateTables(const KeyRand& rand, const KeyBytes& key, const SubstitutionBox& a, const SubstitutionBox& b);
  void Encrypt(u8* data, u32 address, u32 length) const;
  void Decrypt(u8* data, u32 address, u32 length) const;

  friend bool operator==(const EncryptionKey&, const EncryptionKey&) = default;
};

// The constant tables of one key generator.
struct KeyGenTables {
  SubstitutionBox keygen_sbox;
  std::array<KeyBytes, 7> answers;
  std::array<SubstitutionBox, 8> sboxes;
  SubstitutionBox fallback_a;
  SubstitutionBox fallback_b;
  u8 fallback_mask;
};

class KeyGen {
 public:
  virtual ~KeyGen() = default;
  virtual KeyBytes GenerateKeyData(const KeyRand& rand, int index) const = 0;
  virtual EncryptionKey GenerateTables(const KeyRand& rand, const KeyBytes& key, int index) const = 0;
  virtual EncryptionKey GenerateFallbackTables(const KeyRand& rand, const KeyBytes& key) const = 0;

  // The whole derivation from the key-data registers, in register order.
  EncryptionKey GenerateFromExtensionKeyData(const KeyData& key_data) const;

 protected:
  static EncryptionKey tables_from(const KeyGenTables& tables, const KeyRand& rand, const KeyBytes& key, int index);
  static EncryptionKey fallback_from(const KeyGenTables& tables, const KeyRand& rand, const KeyBytes& key);
};

// The generator the emulated remote uses.
class KeyGen1stParty final : public KeyGen {
 public:
  KeyBytes GenerateKeyData(const KeyRand& rand, int index) const override;
  EncryptionKey GenerateTables(const KeyRand& rand, const KeyBytes& key, int index) const override;
  EncryptionKey GenerateFallbackTables(const KeyRand& rand, const KeyBytes& key) const override;
};

// A second generator with its own tables and byte formula; nothing in the system constructs it.
class KeyGen3rdParty final : public KeyGen {
 public:
  KeyBytes GenerateKeyData(const KeyRand& rand, int index) const override;
  EncryptionKey GenerateTables(const KeyRand& rand, const KeyBytes& key, int index) const override;
  EncryptionKey GenerateFallbackTables(const KeyRand& rand, const KeyBytes& key) const override;
};

const KeyGenTables& first_party_tables();
const KeyGenTables& third_party_tables();

}  // namespace WiimoteEmu

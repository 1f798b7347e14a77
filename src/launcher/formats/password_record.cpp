/*
 * Converts a twelve-digit password between its 22-byte saved record and its typed text. The
 * parsers return digits only after every check has passed, so a caller never sees a partial
 * password. Encoding and parsing share one check-byte function and must keep the same layout:
 * magic at 0, version at 8, digits at 9, check byte at 21.
 */
#include "launcher/formats/password_record.hpp"

#include <cstring>

namespace {

constexpr u8 kMagic[8] = {'Z', 'Q', 'V', 'P', 'A', 'S', 'S', 0};
constexpr u8 kVersion = 1;

// Multiplying by an odd number and XOR both lose nothing modulo 256, so changing any single digit
// always changes the result.
u8 check_byte(const PasswordDigits& d) {
  u32 h = d[0] ^ 0x9Au;
  for (int i = 1; i < 12; ++i) h = (h * 33) ^ d[i];
  return static_cast<u8>(h);
}

}  // namespace

std::optional<PasswordDigits> parse_password_record(std::span<const u8> record) {
  // The size test comes first because the others read up to byte 8; bytes past the 22nd are
  // ignored.
  if (record.size() < kPasswordRecordSize || std::memcmp(record.data(), kMagic, 8) != 0 || record[8] != kVersion) {
    return std::nullopt;
  }
  PasswordDigits digits;
  for (int i = 0; i < 12; ++i) {
    digits[i] = record[9 + i];
    if (digits[i] < 1 || digits[i] > 8) return std::nullopt;
  }
  if (record[21] != check_byte(digits)) return std::nullopt;
  return digits;
}

// The digits are not range-checked here, but parse_password_record refuses a record holding any
// outside 1 to 8.
std::array<u8, kPasswordRecordSize> encode_password_record(const PasswordDigits& digits) {
  std::array<u8, kPasswordRecordSize> out{};
  std::memcpy(out.data(), kMagic, 8);
  out[8] = kVersion;
  std::memcpy(out.data() + 9, digits.data(), 12);
  out[21] = check_byte(digits);
  return out;
}

std::string password_text(const PasswordDigits& d) {
  std::string out;
  for (int i = 0; i < 12; ++i) {
    if (i == 4 || i == 8) out += '-';
    out += static_cast<char>('0' + d[i]);
  }
  return out;
}

std::optional<PasswordDigits> parse_password_entry(const char* text) {
  if (text == nullptr) return std::nullopt;
  PasswordDigits digits{};
  int count = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    const char c = *p;
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '-') continue;
    // The count test refuses a thirteenth digit before it could be written past the array.
    if (c < '1' || c > '8' || count == 12) return std::nullopt;
    digits[count++] = static_cast<u8>(c - '0');
  }
  if (count != 12) return std::nullopt;
  return digits;
}

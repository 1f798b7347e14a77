// Any 22 bytes read as a password record, and any text typed as a password, are refused or give
// twelve digits of 1 to 8 that encode back to a record that reads the same.
#include <cstddef>
#include <cstdint>
#include <string>

#include "launcher/formats/password_record.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto check = [](const PasswordDigits& digits) {
    for (const u8 d : digits) {
      if (d < 1 || d > 8) __builtin_trap();
    }
    const auto again = parse_password_record(encode_password_record(digits));
    if (!again || *again != digits) __builtin_trap();
  };
  if (const auto digits = parse_password_record({data, size})) check(*digits);
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (const auto digits = parse_password_entry(text.c_str())) check(*digits);
  return 0;
}

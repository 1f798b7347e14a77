// The game password record kept inside a game's own save file: a magic text, a version, twelve digits of
// value 1 to 8 and a check byte over them; and the password as a person types and reads it.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>

#include "base/types.hpp"

inline constexpr u64 kPasswordRecordSize = 22;
using PasswordDigits = std::array<u8, 12>;

std::optional<PasswordDigits> parse_password_record(std::span<const u8> record);
std::array<u8, kPasswordRecordSize> encode_password_record(const PasswordDigits& digits);
// "1234-5678-1234".
std::string password_text(const PasswordDigits& digits);
// Twelve digits '1' to '8', with blanks, tabs, line ends and '-' between them allowed; anything else refused.
std::optional<PasswordDigits> parse_password_entry(const char* text);

// Whole DSP programs: assembled from text, disassembled, compared word by word, moved between 16-bit words
// and big-endian bytes and files, and a booted microcode dumped with its disassembly.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/types.hpp"

namespace DSP {

// On failure `code` is unchanged.
bool Assemble(std::string_view text, std::vector<u16>& code, bool tolerate_errors = false);
// False for no code.
bool Disassemble(std::span<const u16> code, bool with_addresses, std::string& text);
// Prints the differences to standard output; true when both are the same words.
bool Compare(std::span<const u16> code1, std::span<const u16> code2);
std::string CodeToBinaryStringBE(std::span<const u16> code);
// A last odd byte belongs to no word.
std::vector<u16> BinaryStringBEToCode(std::string_view bytes);
std::optional<std::vector<u16>> LoadBinary(const std::string& path);
bool SaveBinary(std::span<const u16> code, const std::string& path);
// Writes "DSP_UC_<checksum>.bin" with the bytes as booted and ".txt" with their disassembly.
bool DumpDSPCode(const u8* code_be, std::size_t size_in_bytes, u32 checksum);

}  // namespace DSP

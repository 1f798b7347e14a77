#include "dsp/tools/code_util.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "dsp/lle/instruction_table.hpp"
#include "dsp/log.hpp"
#include "dsp/settings.hpp"
#include "dsp/tools/assembler.hpp"
#include "dsp/tools/disassembler.hpp"
#include "platform/path_text.hpp"

namespace DSP {
namespace {

constexpr int kDumpFolder = 24;

AssemblerSettings symbolic_settings() {
  AssemblerSettings settings;
  settings.symbolic_addresses = true;
  settings.symbolic_registers = true;
  settings.extension_separator = '\'';
  settings.lowercase_mnemonics = true;
  return settings;
}

std::string disassemble_at(const DSPDisassembler& disassembler, std::span<const u16> code, std::size_t position) {
  std::string text;
  u16 pc = static_cast<u16>(position);
  disassembler.DisassembleOpcode(code, &pc, text);
  return text;
}

}  // namespace

bool Assemble(std::string_view text, std::vector<u16>& code, bool tolerate_errors) {
  AssemblerSettings settings = symbolic_settings();
  settings.tolerate_errors = tolerate_errors;
  DSPAssembler assembler(settings);
  return assembler.Assemble(text, code);
}

bool Disassemble(std::span<const u16> code, bool with_addresses, std::string& text) {
  if (code.empty()) return false;
  AssemblerSettings settings = symbolic_settings();
  settings.show_words = true;
  settings.show_address = with_addresses;
  return DSPDisassembler(settings).Disassemble(code, text);
}

bool Compare(std::span<const u16> code1, std::span<const u16> code2) {
  const DSPDisassembler disassembler(symbolic_settings());
  if (code1.size() != code2.size()) fmt::print("Size difference! 1={} 2={}\n", code1.size(), code2.size());
  const std::size_t count = std::min(code1.size(), code2.size());
  std::size_t equal = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (code1[i] == code2[i]) {
      ++equal;
      continue;
    }
    fmt::print("!! {:04x} : {:04x} vs {:04x} - {}  vs  {}\n", i, code1[i], code2[i],
               disassemble_at(disassembler, code1, i), disassemble_at(disassembler, code2, i));
    if (i > 0 && code1[i - 1] == code2[i - 1]) {
      const DSPOPCTemplate* previous = FindOpInfoByOpcode(code1[i - 1]);
      if (previous != nullptr && previous->size == 2) {
        fmt::print("   (or {:04x} : {:04x} {:04x} vs {:04x} {:04x} - {}  vs  {})\n", i - 1, code1[i - 1], code1[i],
                   code2[i - 1], code2[i], disassemble_at(disassembler, code1, i - 1),
                   disassemble_at(disassembler, code2, i - 1));
      }
    }
  }
  if (code1.size() != code2.size()) {
    fmt::print("Extra code words:\n");
    const std::span<const u16> longer = code1.size() > code2.size() ? code1 : code2;
    for (std::size_t i = count; i < longer.size(); ++i) {
      fmt::print("!! {:04x} : {:04x} - {}\n", i, longer[i], disassemble_at(disassembler, longer, i));
    }
  }
  fmt::print("Equal instruction words: {} / {}\n", equal, count);
  return code1.size() == code2.size() && equal == code1.size();
}

std::string CodeToBinaryStringBE(std::span<const u16> code) {
  std::string bytes;
  bytes.reserve(code.size() * 2);
  for (const u16 word : code) {
    bytes.push_back(static_cast<char>(word >> 8));
    bytes.push_back(static_cast<char>(word & 0xFF));
  }
  return bytes;
}

std::vector<u16> BinaryStringBEToCode(std::string_view bytes) {
  std::vector<u16> code(bytes.size() / 2);
  for (std::size_t i = 0; i < code.size(); ++i) {
    code[i] = static_cast<u16>(static_cast<u8>(bytes[2 * i]) << 8 | static_cast<u8>(bytes[2 * i + 1]));
  }
  return code;
}

std::optional<std::vector<u16>> LoadBinary(const std::string& path) {
  std::string bytes;
  if (!File::ReadFileToString(sablon::platform::path_from_utf8(path), bytes)) return std::nullopt;
  return BinaryStringBEToCode(bytes);
}

bool SaveBinary(std::span<const u16> code, const std::string& path) {
  return File::WriteStringToFile(sablon::platform::path_from_utf8(path), CodeToBinaryStringBE(code));
}

bool DumpDSPCode(const u8* code_be, std::size_t size_in_bytes, u32 checksum) {
  const std::string root =
      sablon::platform::path_to_utf8(File::GetUserPath(kDumpFolder)) + fmt::format("DSP_UC_{:08X}", checksum);
  const std::string binary_path = root + ".bin";
  const std::string text_path = root + ".txt";
  const std::string_view bytes(reinterpret_cast<const char*>(code_be), size_in_bytes);
  if (!File::WriteStringToFile(sablon::platform::path_from_utf8(binary_path), bytes)) {
    Alert("Can't dump UCode to file '{}'!!", binary_path);
    return false;
  }
  if (size_in_bytes < 2) return false;
  const std::vector<u16> code = BinaryStringBEToCode(bytes);
  std::string text;
  if (!Disassemble(code, true, text)) return false;
  return File::WriteStringToFile(sablon::platform::path_from_utf8(text_path), text);
}

}  // namespace DSP

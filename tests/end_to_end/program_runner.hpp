// Runs sablon-native on a guest program of our own, with the program's symbols at hand for naming the
// stop address and reading what the guest left in its MEM1 dump.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/big_endian.hpp"
#include "platform/file.hpp"
#include "platform/process.hpp"

namespace sablon::end_to_end {

inline std::map<std::string, u32> guest_symbols(const std::string& program) {
  std::map<std::string, u32> symbols;
  std::ifstream in(std::string(SABLON_GUEST_DIR) + "/" + program + ".sym");
  std::string address, name;
  while (in >> address >> name) symbols[name] = static_cast<u32>(std::stoul(address, nullptr, 16));
  return symbols;
}

// True once a program this process started catches `signal`, so that a signal a test sends reaches the
// program's own handler however long the program takes to set it up.
inline bool child_catches(int signal) {
  std::error_code error;
  for (std::filesystem::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
    std::ifstream status(it->path() / "status");
    std::string line;
    bool ours = false;
    unsigned long long caught = 0;
    while (std::getline(status, line)) {
      std::istringstream fields(line);
      std::string key;
      fields >> key;
      if (key == "PPid:") {
        long parent = 0;
        fields >> parent;
        ours = parent == static_cast<long>(::getpid());
      } else if (key == "SigCgt:") {
        fields >> std::hex >> caught;
      }
    }
    if (ours && (caught >> (signal - 1) & 1) != 0) return true;
  }
  return false;
}

inline std::string guest_dol(const std::string& program) {
  return std::string(SABLON_GUEST_DIR) + "/" + program + ".dol";
}

inline platform::ProcessResult run_program(const std::vector<std::string>& arguments,
                                           const platform::ProcessOptions& options = {}) {
  std::error_code error;
  auto result = platform::run_process(SABLON_PROGRAM, arguments, options, error);
  EXPECT_TRUE(result) << error.message();
  return result.value_or(platform::ProcessResult{});
}

// A big-endian word of a MEM1 dump at a cached guest address.
inline u32 dump_word(const std::vector<u8>& dump, u32 address) {
  const u32 offset = address & 0x01FFFFFF;
  EXPECT_LE(offset + 4, dump.size());
  return offset + 4 <= dump.size() ? load_be32(&dump[offset]) : 0;
}

inline std::vector<u8> read_dump(const std::filesystem::path& path) {
  std::error_code error;
  auto bytes = platform::read_file(path, error);
  EXPECT_TRUE(bytes) << path << ": " << error.message();
  return bytes.value_or(std::vector<u8>{});
}

inline std::string hex(u32 value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

// A 16-bit stereo WAV file as the host audio capture writes it: its rate and its left channel.
struct Wav {
  u32 rate = 0;
  u16 channels = 0;
  std::vector<s16> left;
};

inline Wav read_wav(const std::vector<u8>& file) {
  Wav wav;
  if (file.size() < 44 || std::string(file.begin(), file.begin() + 4) != "RIFF") return wav;
  const auto le16 = [&](std::size_t at) { return static_cast<u16>(file[at] | file[at + 1] << 8); };
  wav.channels = le16(22);
  wav.rate = le16(24) | u32{le16(26)} << 16;
  for (std::size_t at = 44; at + 4 <= file.size(); at += 4) wav.left.push_back(static_cast<s16>(le16(at)));
  return wav;
}

}  // namespace sablon::end_to_end

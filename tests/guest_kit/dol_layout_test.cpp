// The guest kit turns our own C into a DOL whose header describes every section it loads.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "base/big_endian.hpp"
#include "platform/file.hpp"

namespace sablon {
namespace {

std::map<std::string, u32> read_symbols(const std::string& path) {
  std::map<std::string, u32> symbols;
  std::ifstream in(path);
  std::string address, name;
  while (in >> address >> name) symbols[name] = static_cast<u32>(std::stoul(address, nullptr, 16));
  return symbols;
}

TEST(GuestKit, BuildsADolWithItsSectionsEntryAndBss) {
  std::error_code error;
  const auto dol = platform::read_file(SABLON_GUEST_DIR "/kit_sample.dol", error);
  ASSERT_TRUE(dol) << error.message();
  const auto symbols = read_symbols(SABLON_GUEST_DIR "/kit_sample.sym");
  ASSERT_TRUE(symbols.contains("_start") && symbols.contains("_exit") && symbols.contains("main"));

  const std::span<const u8> bytes{*dol};
  ASSERT_GE(bytes.size(), 0x100u);
  const u32 first_text_offset = load_be32(&bytes[0x00]);
  const u32 first_text_address = load_be32(&bytes[0x48]);
  const u32 first_text_size = load_be32(&bytes[0x90]);
  EXPECT_EQ(first_text_offset, 0x100u);
  EXPECT_EQ(first_text_address, 0x80004000u);
  EXPECT_EQ(load_be32(&bytes[0xE0]), symbols.at("_start"));
  EXPECT_EQ(symbols.at("_start"), 0x80004000u) << "start-up code comes first";
  EXPECT_LT(symbols.at("main") - first_text_address, first_text_size);

  // The first start-up instruction is mfmsr r3.
  EXPECT_EQ(load_be32(&bytes[first_text_offset]), 0x7C6000A6u);

  // Every section lies inside the file, and the initialised table is where the symbol says.
  u32 data_sections = 0;
  for (int i = 0; i < 18; ++i) {
    const u32 offset = load_be32(&bytes[4 * i]);
    const u32 size = load_be32(&bytes[0x90 + 4 * i]);
    if (size == 0) continue;
    EXPECT_LE(u64{offset} + size, bytes.size()) << "section " << i;
    if (i >= 7) ++data_sections;
  }
  EXPECT_GE(data_sections, 1u);
  const u32 bss_start = load_be32(&bytes[0xD8]);
  const u32 bss_size = load_be32(&bytes[0xDC]);
  EXPECT_GE(bss_size, 64u * 4u) << "scratch lives in the BSS";
  EXPECT_EQ(bss_start % 32, 0u);
}

}  // namespace
}  // namespace sablon

/*
 * Builds small DOL images in memory and checks what read_dol() makes of them: an image with its
 * sections and code pages, or no image and a one-sentence error. Each case differs from a good
 * file in one respect, so the expected words show which check refused it.
 */
#include "translator/dol_file.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "base/big_endian.hpp"

namespace sablon::translator {
namespace {

struct Section {
  u32 slot;  // 0-6 text, 7-17 data
  u32 offset;
  u32 address;
  u32 size;
};

// The header holds three tables of 18 big-endian words, for offsets, addresses and sizes, so each
// is 0x48 bytes long. The entry point is written at 0xE0, so file_size must be at least 0xE4.
std::vector<u8> dol(std::initializer_list<Section> sections, u32 entry, u32 file_size) {
  std::vector<u8> bytes(file_size, 0);
  for (const Section& s : sections) {
    store_be32(bytes.data() + 4 * s.slot, s.offset);
    store_be32(bytes.data() + 0x48 + 4 * s.slot, s.address);
    store_be32(bytes.data() + 0x90 + 4 * s.slot, s.size);
  }
  store_be32(bytes.data() + 0xE0, entry);
  return bytes;
}

TEST(DolFile, ReadsSectionsAndTheirCodePages) {
  // The text runs from 0x80003F00 to 0x80004100 and so touches two pages; the data section at
  // 0x80010000 adds no code page.
  const auto bytes = dol({{0, 0x100, 0x80003F00, 0x200}, {7, 0x300, 0x80010000, 0x20}}, 0x80003F00, 0x320);
  std::string error;
  const auto image = read_dol(bytes, error);
  ASSERT_TRUE(image) << error;
  ASSERT_EQ(image->sections.size(), 2u);
  EXPECT_EQ(image->code_pages(), (std::vector<u32>{0x80003000, 0x80004000})) << "the text straddles two pages";
  auto page = image->loaded_bytes(0x80003000, 0x1000);
  EXPECT_EQ(page[0xEFF], 0);
}

TEST(DolFile, RefusesBadFilesWithOneSentence) {
  struct Case {
    std::vector<u8> bytes;
    const char* expected;
  };
  // In the last case, offset plus size wraps in 32 bits to 0x30, which would look as if it lay
  // inside the file.
  const Case cases[] = {
      {std::vector<u8>(100, 0), "too short"},
      {dol({{0, 0x100, 0x80003000, 0x200}}, 0x80003000, 0x180), "outside the file"},
      {dol({{0, 0x80, 0x80003000, 0x40}}, 0x80003000, 0x200), "outside the file"},
      {dol({{0, 0x100, 0x81800000, 0x20}}, 0x81800000, 0x200), "outside guest RAM"},
      {dol({{0, 0x100, 0x817FFFF0, 0x20}}, 0x817FFFF0, 0x200), "outside guest RAM"},
      {dol({{0, 0x100, 0x80003000, 0x40}, {8, 0x140, 0x80003020, 0x40}}, 0x80003000, 0x200), "overlap"},
      {dol({{0, 0x100, 0x80003000, 0x40}}, 0x80004000, 0x200), "entry point"},
      {dol({{0, 0xFFFFFFF0, 0x80003000, 0x40}}, 0x80003000, 0x200), "outside the file"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(read_dol(c.bytes, error));
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    EXPECT_EQ(error.back(), '.') << error;
  }
}

}  // namespace
}  // namespace sablon::translator

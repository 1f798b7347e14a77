// The DOL reader refuses every program that a loader could not place whole and alone, and loads the rest
// over a cleared BSS; the page generator takes its code pages and their bytes from the same reading.
#include "machine/dol/dol.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "dol_builder.hpp"
#include "machine/boot.hpp"
#include "runtime/memory.hpp"

namespace sablon::machine {
namespace {

using testing::DolBuilder;
using testing::words;

// 24 MiB of MEM1 and 64 MiB of MEM2, which puts their cached ends at 0x81800000 and 0x94000000.
constexpr DolMemoryMap kMap{24u << 20, 64u << 20};

// The smallest useful program: 8 bytes of text in slot 0, 4 bytes of data in slot 7, the first
// data slot, and the entry at the start of the text. The tests below change one field of it at a
// time, so a refusal can be traced to that field.
DolBuilder good_program() {
  return DolBuilder()
      .section(0, 0x80004000, words({0x38600001, 0x4E800020}))
      .section(7, 0x80005000, words({0x11223344}))
      .entry(0x80004000);
}

TEST(DolReader, ReadsTheSectionsBssAndEntry) {
  std::string reason;
  const auto image = parse_dol(good_program().bss(0x80006000, 0x40).bytes(), kMap, reason);
  ASSERT_TRUE(image) << reason;
  EXPECT_EQ(image->entry, 0x80004000u);
  ASSERT_EQ(image->sections.size(), 2u) << "only the slots in use";
  EXPECT_EQ(image->sections[0].address, 0x80004000u);
  EXPECT_EQ(image->sections[0].size, 8u);
  EXPECT_EQ(image->sections[1].size, 4u);
  EXPECT_FALSE(image->sections[1].text);
  EXPECT_EQ(dol_section_name(image->sections[1]), "data0");
  EXPECT_EQ(image->bss_size, 0x40u);
}

TEST(DolReader, RefusesProgramsThatCannotBePlaced) {
  const u32 mem1_end = 0x80000000 + (24u << 20);
  struct Case {
    const char* what;
    std::vector<u8> file;
    const char* reason;
  };
  // Each file breaks one rule. With its 4 bytes, data0 at 0x817FFFFE runs 2 bytes past MEM1, and
  // at 0x80004004 it lies in the second word of text0. A BSS of 0x20 bytes at 0x817FFFF0 ends at
  // 0x81800010. Entry 0x80005000 is in memory but in data, and 0x80004002 is in the text but not
  // on an instruction boundary.
  const std::vector<Case> cases = {
      {"shorter than the header", std::vector<u8>(0xFF, 0), "is truncated: 255 bytes"},
      {"section past the end of the file", good_program().field(7, 2, 0x1000).bytes(), "section data0 needs bytes"},
      {"offset past the end", good_program().field(0, 0, 0xFFFFFFF0).bytes(), "is truncated: section text0"},
      {"section over the end of MEM1", good_program().field(7, 1, mem1_end - 2).bytes(),
       "places section data0 at 0x817ffffe"},
      {"section in the register space", good_program().field(7, 1, 0xCC000000).bytes(), "outside guest memory"},
      {"section between MEM1 and MEM2", good_program().field(7, 1, 0x81800000).bytes(), "outside guest memory"},
      {"overlapping sections", good_program().field(7, 1, 0x80004004).bytes(),
       "has overlapping sections text0 and data0"},
      {"section in the uncached mirror", good_program().field(7, 1, 0xC0005000).bytes(), "outside guest memory"},
      {"section at a physical address", good_program().field(7, 1, 0x00005000).bytes(), "outside guest memory"},
      {"section bytes inside the header", good_program().field(7, 0, 0x80).bytes(), "inside its header"},
      {"BSS outside memory", good_program().bss(0x817FFFF0, 0x20).bytes(), "places its BSS"},
      {"entry outside the text", good_program().entry(0x80005000).bytes(), "entry point 0x80005000"},
      {"unaligned entry", good_program().entry(0x80004002).bytes(), "entry point 0x80004002"},
  };
  for (const Case& c : cases) {
    std::string reason;
    EXPECT_FALSE(parse_dol(c.file, kMap, reason)) << c.what;
    // The expected text is only a fragment, so the rest of the message may change, but it must
    // name the right cause and not just any refusal.
    EXPECT_NE(reason.find(c.reason), std::string::npos) << c.what << ": " << reason;
  }
}

TEST(DolReader, AcceptsMem2AndTheLastByteOfMem1) {
  std::string reason;
  const u32 mem1_end = 0x80000000 + (24u << 20);
  // The 4 bytes end exactly at the end of MEM1; the end address itself is exclusive.
  EXPECT_TRUE(parse_dol(good_program().field(7, 1, mem1_end - 4).bytes(), kMap, reason)) << reason;
  // 0x93FFFFFC + 4 is 0x94000000, the end of MEM2. The next case starts 2 bytes later and no
  // longer fits.
  EXPECT_TRUE(parse_dol(good_program().field(7, 1, 0x93FFFFFC).bytes(), kMap, reason)) << reason;
  EXPECT_FALSE(parse_dol(good_program().field(7, 1, 0x93FFFFFE).bytes(), kMap, reason));
}

TEST(DolReader, GivesTheCodePagesAndTheirLoadedBytes) {
  // Text that straddles two pages, and data on a page of its own.
  const auto file = DolBuilder()
                        .section(0, 0x80003FF8, words({0x60000000, 0x60000000, 0x38600001, 0x4E800020}))
                        .section(7, 0x80010000, words({0xAABBCCDD}))
                        .entry(0x80003FF8)
                        .bytes();
  std::string reason;
  const auto image = parse_dol(file, kMap, reason);
  ASSERT_TRUE(image) << reason;
  // Pages are 4 KiB and given by their start addresses. The 16 bytes of text from 0x80003FF8 put
  // two words on each page, and the data's page is left out because it holds no text.
  EXPECT_EQ(image->code_pages(), (std::vector<u32>{0x80003000, 0x80004000}));
  // The second page begins 8 bytes into the section, so its first word is the third word of the
  // text.
  const auto second = image->loaded_bytes(file, 0x80004000, 0x1000);
  ASSERT_EQ(second.size(), 0x1000u);
  EXPECT_EQ(load_be32(&second[0]), 0x38600001u);
  EXPECT_EQ(load_be32(&second[4]), 0x4E800020u);
  EXPECT_EQ(second[8], 0) << "nothing loads past the section";
  // Data sections are loaded too, although their pages are not code pages. The window opens 4
  // bytes before the data, which therefore starts at index 4.
  EXPECT_EQ(load_be32(&image->loaded_bytes(file, 0x8000FFFC, 8)[4]), 0xAABBCCDDu);
}

TEST(DolLoader, ClearsTheBssBeforeCopyingSectionsThatItCovers) {
  auto cpu = std::make_unique<CPUState>();
  ASSERT_TRUE(cpu_init(cpu.get(), 24u << 20, 64u << 20));
  u32 available = 0;
  u8* low = gcn_mem_resolve(cpu.get(), 0x80005000, &available);
  // Filled with a value other than 0, so that the test can see both what the loader clears and
  // where it stops.
  std::fill(low, low + 0x200, 0xEE);

  // The BSS runs from 0x80005000 to 0x800050FF and covers data0. If the loader copied first and
  // cleared afterwards, the word 0x11223344 would be lost.
  const auto file = good_program().bss(0x80005000, 0x100).bytes();
  std::string reason;
  const auto image = parse_dol(file, kMap, reason);
  ASSERT_TRUE(image) << reason;
  load_dol(cpu.get(), *image, file);
  EXPECT_EQ(mem_read32_legacy(cpu.get(), 0x80004000), 0x38600001u);
  EXPECT_EQ(mem_read32_legacy(cpu.get(), 0x80005000), 0x11223344u) << "the data inside the BSS survives";
  EXPECT_EQ(mem_read32_legacy(cpu.get(), 0x80005004), 0u);
  // The last word of the BSS; the byte after it, at 0x80005100, must keep its fill.
  EXPECT_EQ(mem_read32_legacy(cpu.get(), 0x800050FC), 0u);
  EXPECT_EQ(mem_read8_legacy(cpu.get(), 0x80005100), 0xEEu) << "nothing past the BSS";
  cpu_free(cpu.get());
}

}  // namespace
}  // namespace sablon::machine

// Font lookups over fonts written into guest memory: code maps, widths, sheets and cells, archive fonts'
// missing sheets, and the character writer's glyph records and colour mapping.
#include <gtest/gtest.h>

#include "font_fixture.hpp"

namespace {

using namespace layout_test;
using namespace font_test;

// Each test writes a font, a glyph record or a writer into guest memory, breaks or bends one field
// where needed, and asks the native lookup for the result. Font tests go through look(), which
// calls the lookup at kFont and returns the result, the glyph and the message together. A code
// passes through the map list to a glyph index, which selects a sheet, a cell and a width entry.
// Refusals are told apart by their exact message, so the order in which the lookup checks its
// input matters to these tests.
struct Looked {
  int result;
  WiiMenuGlyph glyph;
  std::string message;
};

// The message buffer starts as "unset", so a successful lookup must clear it to satisfy the tests
// that expect an empty string. Access is taken anew for each call, after whatever edits the test
// has just made.
Looked look(GuestMemory& m, u16 code) {
  const WiiMenuGuestAccess access = m.access();
  Looked out{};
  char message[96] = "unset";
  out.result = wii_menu_font_glyph(&access, kFont, code, &out.glyph, message, sizeof message);
  out.message = message;
  return out;
}

// A sheet has 4 x 2 = 8 cells, so sheet = index / 8. Cells are one texel apart behind a one-texel
// border: x = 21 * column + 1 and y = 25 * row + 1. Index 9 is therefore sheet 1, column 1, row 0,
// at (22, 1).
TEST(FontGlyph, MapsCodesToCellsOfTheirSheets) {
  struct Case {
    u16 code;
    u32 sheet, cell_x, cell_y;
  } cases[] = {
      {u'A', 0, 1, 1},        // index 0
      {u'H', 0, 64, 26},      // index 7: last cell of sheet 0
      {u'J', 1, 22, 1},       // index 9
      {u'a', 0, 22, 26},      // table: index 5
      {u'b', 0, 22, 1},       // table says none: the alternate, index 1
      {u'c', 1, 43, 1},       // table: 10
      {u'\u3042', 1, 64, 1},  // scan: 11
      {u'\u3044', 1, 1, 26},  // scan: 12
      {u'\u3043', 0, 22, 1},  // not in the scan list: the alternate
      {u'~', 0, 22, 1},       // in no map
  };
  GuestMemory m;
  font(m);
  for (const Case& c : cases) {
    const Looked l = look(m, c.code);
    ASSERT_EQ(l.result, 1) << c.code << ": " << l.message;
    EXPECT_EQ(l.message, "");
    // The glyph carries a physical address: the mask turns 0x80200000 into 0x00200000, and sheet 1
    // follows 4096 bytes later at 0x00201000.
    EXPECT_EQ(l.glyph.texture.address, (kTexels & 0x1FFFFFFF) + kSheetBytes * c.sheet) << c.code;
    EXPECT_EQ(l.glyph.cell_x, c.cell_x) << c.code;
    EXPECT_EQ(l.glyph.cell_y, c.cell_y) << c.code;
  }
  // The fixture sets no width list, so left, width and advance come from the defaults in the font
  // information. Left is a signed byte there: 0xFF reads as -1.
  const Looked a = look(m, u'A');
  EXPECT_EQ(a.glyph.texture.size, kSheetBytes);
  EXPECT_EQ(a.glyph.texture.width, 128u);
  EXPECT_EQ(a.glyph.texture.filter, 1u);
  EXPECT_EQ(a.glyph.texture.wrap_s, 0u);
  EXPECT_EQ(a.glyph.left, -1);  // the default widths
  EXPECT_EQ(a.glyph.width, 10u);
  EXPECT_EQ(a.glyph.advance, 12);
  EXPECT_EQ(a.glyph.height, 24u);
  EXPECT_EQ(a.glyph.font_width, 20u);
  EXPECT_EQ(a.glyph.font_height, 24u);
  EXPECT_EQ(a.glyph.ascent, 18u);
  EXPECT_EQ(a.glyph.line_feed, 20);
  EXPECT_EQ(a.glyph.baseline, 18);

  // With a count of zero the scan block still covers U+3042 but lists no code, so the lookup must
  // fall back instead of reading the entries that remain after the count.
  GuestMemory empty_scan;
  font(empty_scan);
  empty_scan.put16(kMaps + 0x20C, 0);
  EXPECT_EQ(look(empty_scan, u'\u3042').glyph.cell_x, 22u);  // the alternate

  // An alternate of 0xFFFF leaves an unmapped code nothing to fall back to, which is an error and
  // not an empty glyph.
  GuestMemory no_alternate;
  font(no_alternate, 0xFFFF);
  EXPECT_EQ(look(no_alternate, u'~').message, "Missing font fallback sheet");
}

// A width block holds its first and last index, a link at +4 and then three bytes per glyph: left,
// width and advance. Both blocks cover index 3, and 'D' must take the earlier one's 0xFE, 15, 16,
// giving left -2 and width 15.
TEST(FontGlyph, WidthsComeFromTheFirstBlockThatCoversTheIndex) {
  GuestMemory m;
  font(m);
  m.put32(kInfo + 12, kWidths);
  m.put(kWidths, {0, 2, 0, 3});
  m.put32(kWidths + 4, kWidths + 0x100);
  m.put(kWidths + 8, {1, 2, 3, 0xFE, 15, 16});  // indices 2 and 3
  m.put(kWidths + 0x100, {0, 0, 0, 9});
  m.put32(kWidths + 0x104, 0);
  m.put(kWidths + 0x108, {5, 6, 7});  // index 0; index 3 is the first block's
  EXPECT_EQ(look(m, u'C').glyph.advance, 3);
  EXPECT_EQ(look(m, u'D').glyph.left, -2);
  EXPECT_EQ(look(m, u'D').glyph.width, 15u);
  EXPECT_EQ(look(m, u'A').glyph.width, 6u);
  EXPECT_EQ(look(m, u'K').glyph.width, 10u);  // past both: the defaults
  // First 9 above last 0 is refused. 'A' is looked up because index 0 lies outside the first
  // block, so the walk has to reach this second one.
  m.put(kWidths + 0x100, {0, 9, 0, 0});
  EXPECT_EQ(look(m, u'A').message, "Invalid font width range");
  m.put(kWidths + 0x100, {0, 0, 0, 9});
  // The second block now links back to the first. 'K' is index 10, which neither covers, so only
  // the limit on the walk can end it.
  m.put32(kWidths + 0x104, kWidths);
  EXPECT_EQ(look(m, u'K').message, "Cyclic or excessive font widths");
}

// The walk visits at most 512 blocks, which bounds both overlong lists and circles. The limit
// counts blocks visited, so a match found earlier still succeeds in a circular list.
TEST(FontGlyph, MapListsEndAtFiveHundredAndTwelveBlocks) {
  // Blocks that cover nothing, chained; the last one maps '!' directly to glyph 3.
  auto chain = [](GuestMemory& m, u32 blocks, u32 last_link) {
    font(m);
    for (u32 i = 0; i < blocks; ++i) {
      // Blocks lie 16 bytes apart, enough for the range, the method, the link at +8 and the direct
      // base at +12.
      const u32 block = 0x80400000 + 16 * i;
      const bool last = i + 1 == blocks;
      m.put(block, last ? std::vector<u8>{0, 0x21, 0, 0x21, 0, 0} : std::vector<u8>{0xFF, 0xF0, 0xFF, 0xF0, 0, 0});
      m.put32(block + 8, last ? last_link : block + 16);
      // Every block gets base 3, but just the last one's range includes '!'. That gives glyph 3 in
      // column 3, at x = 3 * 21 + 1 = 64.
      m.put16(block + 12, 3);
    }
    m.put32(kInfo + 16, 0x80400000);
  };
  GuestMemory exact;
  chain(exact, 512, 0);
  EXPECT_EQ(look(exact, u'!').glyph.cell_x, 64u);  // glyph 3
  EXPECT_EQ(look(exact, u'~').glyph.cell_x, 22u);  // walked to the end: the alternate
  GuestMemory long_list;
  chain(long_list, 513, 0);
  // The mapping for '!' sits in block 513, one past the limit, so the lookup fails even though the
  // list itself ends properly.
  EXPECT_EQ(look(long_list, u'!').message, "Cyclic or excessive font maps");
  GuestMemory circle;
  chain(circle, 3, 0x80400000);
  EXPECT_EQ(look(circle, u'~').message, "Cyclic or excessive font maps");
  EXPECT_EQ(look(circle, u'!').result, 1);  // found before the circle closes
}

// Limits are tested on both sides where a neighbouring value is still accepted. The 1024-wide case
// needs 1024 * 64 / 2 = 32768 bytes of I4 and gets exactly that; the 1025-wide case gets 40000, so
// its refusal is about the width and not about short storage.
TEST(FontGlyph, RefusesSheetsAndFontsItCannotDraw) {
  struct Case {
    const char* name;
    void (*change)(GuestMemory&);
    // An empty message marks a case that must succeed; the expected result is derived from it
    // below.
    const char* message;
  } cases[] = {
      {"1024 wide", [](GuestMemory& m) { m.put16(kSheets + 16, 1024), m.put32(kSheets + 4, 32768); }, ""},
      {"1025 wide", [](GuestMemory& m) { m.put16(kSheets + 16, 1025), m.put32(kSheets + 4, 40000); },
       "Invalid font texture dimensions"},
      {"C4 sheets", [](GuestMemory& m) { m.put16(kSheets + 10, 8); }, "Unsupported font texture format"},
      {"C8 sheets", [](GuestMemory& m) { m.put16(kSheets + 10, 9); }, "Unsupported font texture format"},
      {"short storage", [](GuestMemory& m) { m.put32(kSheets + 4, kSheetBytes - 1); }, "Short font sheet storage"},
      {"sheet past the end", [](GuestMemory& m) { m.put16(kSheets + 8, 1); }, "Font sheet index outside resource"},
      // Cell 1 starts at (22, 1) and its glyph is 10 x 24.
      {"cell on the right edge", [](GuestMemory& m) { m.put16(kSheets + 16, 32); }, ""},
      {"cell past the right edge", [](GuestMemory& m) { m.put16(kSheets + 16, 31); }, "Font glyph outside sheet"},
      {"cell on the bottom edge", [](GuestMemory& m) { m.put16(kSheets + 18, 25); }, ""},
      {"cell past the bottom edge", [](GuestMemory& m) { m.put16(kSheets + 18, 24); }, "Font glyph outside sheet"},
      {"empty grid", [](GuestMemory& m) { m.put16(kSheets + 12, 0); }, "Empty font sheet grid"},
      {"no metrics", [](GuestMemory& m) { m.put8(kInfo + 21, 0); }, "Empty font metrics"},
      {"unmapped texels", [](GuestMemory& m) { m.put32(kSheets + 20, 0x817FF000); }, "Unreadable font resource span"},
      {"texels past 4 GiB", [](GuestMemory& m) { m.put32(kSheets + 20, 0xFFFFF000); }, "Font address overflow"},
      {"class", [](GuestMemory& m) { m.put32(kFont, kClasses.picture); }, "Unbound Menu font class"},
      {"encoding", [](GuestMemory& m) { m.put8(kInfo + 7, 0); }, "Menu text requires UTF-16 font encoding"},
      {"map method", [](GuestMemory& m) { m.put16(kMaps + 4, 3); }, "Unsupported font map method"},
      {"map range", [](GuestMemory& m) { m.put16(kMaps, 0x5B); }, "Invalid font character range"},
  };
  for (const Case& c : cases) {
    GuestMemory m;
    font(m);
    c.change(m);
    // Sheet 1 is what makes the address cases fail: from 0x817FF000 it starts at 0x81800000, just
    // past MEM1, and from 0xFFFFF000 adding 4096 wraps 32 bits. With the sheet count cut to 1,
    // sheet 1 no longer exists.
    const Looked l = look(m, u'J');  // glyph 9: sheet 1, cell 1
    EXPECT_EQ(l.message, c.message) << c.name;
    EXPECT_EQ(l.result, c.message[0] == '\0' ? 1 : 0) << c.name;
  }
}

// The same zero encoding that look() reports as an error passes here, because this entry point
// starts from the information block and not from the font object.
TEST(FontGlyph, TheResourceLookupSkipsTheFontObjectsChecks) {
  GuestMemory m;
  font(m);
  m.put8(kInfo + 7, 0);
  const WiiMenuGuestAccess access = m.access();
  WiiMenuGlyph g{};
  char message[96];
  ASSERT_EQ(wii_resource_font_glyph(&access, kInfo, u'J', 0, &g, message, sizeof message), 1) << message;
  EXPECT_EQ(g.cell_x, 22u);
  // A null output is refused with a message, so the caller can still report why.
  EXPECT_EQ(wii_resource_font_glyph(&access, kInfo, u'J', 0, nullptr, message, sizeof message), 0);
  EXPECT_STREQ(message, "Missing font resource input");
}

// An archive font has a table of one halfword per sheet: 0xFFFF marks a sheet that is absent, and
// another value is subtracted from the glyph index. Widths here are distinct per glyph, with
// advance = index + 1 from index 1 on, so the advance shows which glyph's widths were used.
TEST(FontGlyph, AnArchiveFontDrawsAMissingSheetWithTheAlternate) {
  GuestMemory m;
  font(m);
  m.put32(kFont, kClasses.archive_font);
  m.put32(kInfo + 12, kWidths);
  m.put(kWidths, {0, 0, 0, 9});
  m.put(kWidths + 8, {0, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10, 10});
  // The table pointer at +24 has not been set yet, and an archive font is refused without it.
  EXPECT_EQ(look(m, u'J').message, "Missing archive font sheet offsets");
  m.put32(kFont + 24, kAdjust);
  m.put16(kAdjust, 0);
  m.put16(kAdjust + 2, 0xFFFF);  // sheet 1 is not in memory
  Looked l = look(m, u'J');
  ASSERT_EQ(l.result, 1) << l.message;
  EXPECT_EQ(l.glyph.texture.address, kTexels & 0x1FFFFFFF);
  EXPECT_EQ(l.glyph.cell_x, 22u);  // glyph 1
  EXPECT_EQ(l.glyph.advance, 2);   // and its widths
  m.put16(kAdjust + 2, 4);         // sheet 1 holds glyphs from 12 on: 9 becomes 5
  // With one sheet left, glyph 9 is accepted only because the offset is applied before the sheet
  // is chosen: 9 - 4 = 5, and 5 / 8 is sheet 0.
  m.put16(kSheets + 8, 1);
  l = look(m, u'J');
  ASSERT_EQ(l.result, 1) << l.message;
  EXPECT_EQ(l.glyph.cell_y, 26u);  // cell 5 of sheet 0
  EXPECT_EQ(l.glyph.advance, 10);  // widths of glyph 9
  // The alternate, glyph 1, is on sheet 0. Once that sheet is absent too there is nothing left to
  // draw with.
  m.put16(kAdjust, 0xFFFF);
  m.put16(kAdjust + 2, 0xFFFF);
  EXPECT_EQ(look(m, u'J').message, "Missing font fallback sheet");
}

// The record fits its texture exactly: 52 + 12 = 64 across and 12 + 20 = 32 down. RGB5A3 takes two
// bytes per texel, hence a size of 4096.
TEST(CharWriter, ReadsGlyphRecords) {
  GuestMemory m;
  constexpr u32 kGlyph = 0x80100000;
  m.put32(kGlyph, 0x80200000);
  m.put(kGlyph + 4, {0xFD, 12, 14, 20});
  m.put32(kGlyph + 8, 5);  // RGB5A3
  const u16 geometry[] = {64, 32, 52, 12};
  for (u32 i = 0; i < 4; ++i) m.put16(kGlyph + 12 + 2 * i, geometry[i]);
  const WiiMenuGuestAccess access = m.access();
  WiiMenuGlyph g{};
  char message[96];
  ASSERT_EQ(wii_menu_charwriter_glyph(&access, kGlyph, &g, message, sizeof message), 1) << message;
  EXPECT_EQ(g.texture.address, 0x00200000u);
  EXPECT_EQ(g.texture.size, 64u * 32 * 2);
  EXPECT_EQ(g.left, -3);
  EXPECT_EQ(g.width, 12u);
  EXPECT_EQ(g.advance, 14);
  EXPECT_EQ(g.height, 20u);
  EXPECT_EQ(g.cell_x, 52u);
  EXPECT_EQ(g.cell_y, 12u);
  // The record carries no font metrics, so this stays zero.
  EXPECT_EQ(g.font_height, 0u);
  // One texel further right gives 53 + 12 = 65, past the 64-texel width.
  m.put16(kGlyph + 16, 53);
  EXPECT_EQ(wii_menu_charwriter_glyph(&access, kGlyph, &g, message, sizeof message), 0);
  EXPECT_STREQ(message, "CharWriter glyph outside sheet");
  m.put16(kGlyph + 12, 0);
  EXPECT_EQ(wii_menu_charwriter_glyph(&access, kGlyph, &g, message, sizeof message), 0);
  EXPECT_STREQ(message, "Invalid CharWriter texture dimensions");
}

// The minimum turns white with zero alpha only if three things hold: the mapping runs from all
// zeros to all 255, a font is set, and its sheets have an intensity format. Each later row breaks
// one of them and must leave the colours as written.
TEST(CharWriter, AnIdentityMappingOverAnIntensityFontDrawsWhite) {
  constexpr u32 kWriter = 0x80300000;
  struct Case {
    std::vector<u8> colors;
    u32 font;
    u16 format;
    GcWiiNativeColor minimum, maximum;
    u32 intensity;
  } cases[] = {
      {{0, 0, 0, 0, 255, 255, 255, 255}, kFont, 1, {255, 255, 255, 0}, {255, 255, 255, 255}, 1},
      {{0, 0, 0, 0, 255, 255, 255, 255}, kFont, 5, {0, 0, 0, 0}, {255, 255, 255, 255}, 0},
      {{0, 0, 0, 0, 255, 255, 255, 255}, 0, 1, {0, 0, 0, 0}, {255, 255, 255, 255}, 0},
      {{0, 0, 9, 0, 255, 255, 255, 255}, kFont, 1, {0, 0, 9, 0}, {255, 255, 255, 255}, 0},
  };
  for (const Case& c : cases) {
    GuestMemory m;
    font(m);
    m.put16(kSheets + 10, c.format);
    m.put(kWriter, c.colors);
    m.put32(kWriter + 72, c.font);
    const WiiMenuGuestAccess access = m.access();
    WiiMenuCharWriterStyle style{};
    char message[96];
    ASSERT_EQ(wii_menu_charwriter_style(&access, kWriter, &style, message, sizeof message), 1) << message;
    EXPECT_EQ(std::memcmp(&style.minimum, &c.minimum, sizeof c.minimum), 0) << c.format << " " << c.font;
    EXPECT_EQ(std::memcmp(&style.maximum, &c.maximum, sizeof c.maximum), 0);
    EXPECT_EQ(style.intensity, c.intensity);
  }
  // No font is written this time, so the writer points at memory without a known font class. A
  // nonzero font pointer must lead to a real font, unlike the zero pointer accepted above.
  GuestMemory m;
  m.put(kWriter, {0, 0, 0, 0, 255, 255, 255, 255});
  m.put32(kWriter + 72, kFont);
  const WiiMenuGuestAccess access = m.access();
  WiiMenuCharWriterStyle style{};
  char message[96];
  EXPECT_EQ(wii_menu_charwriter_style(&access, kWriter, &style, message, sizeof message), 0);
  EXPECT_STREQ(message, "Unbound CharWriter font class");
}

}  // namespace

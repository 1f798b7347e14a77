// A font written into guest memory for the font and text tests.
#pragma once

#include <string>

#include "layout_fixture.hpp"
#include "native/menu/menu_text.hpp"

namespace font_test {

using layout_test::GuestMemory;
using layout_test::kClasses;

inline constexpr u32 kFont = 0x80100000;
inline constexpr u32 kInfo = 0x80100100;
inline constexpr u32 kSheets = 0x80100200;
inline constexpr u32 kMaps = 0x80101000;
inline constexpr u32 kWidths = 0x80102000;
inline constexpr u32 kAdjust = 0x80103000;
inline constexpr u32 kTexels = 0x80200000;
inline constexpr u32 kSheetBytes = 4096;  // 128 x 64 of I4

// A UTF-16 font of two sheets of 4 x 2 cells of 20 x 24, alternate glyph 1, with three maps: 'A'..'Z'
// direct from 0, 'a'..'c' by table (b has none), and a scan list of two codes.
inline void font(GuestMemory& m, u16 alternate = 1) {
  m.put32(kFont, kClasses.resource_font);
  m.put32(kFont + 20, kInfo);
  m.put(kInfo, {0, 20, static_cast<u8>(alternate >> 8), static_cast<u8>(alternate), 0xFF, 10, 12, 1});
  m.put32(kInfo + 8, kSheets);
  m.put32(kInfo + 16, kMaps);
  m.put(kInfo + 20, {24, 20, 18});
  m.put(kSheets, {20, 24, 18, 0});
  m.put32(kSheets + 4, kSheetBytes);
  const u16 sheet[] = {2, 0, 4, 2, 128, 64};  // sheets, format, per row, rows, width, height
  for (u32 i = 0; i < 6; ++i) m.put16(kSheets + 8 + 2 * i, sheet[i]);
  m.put32(kSheets + 20, kTexels);

  m.put(kMaps, {0x00, 0x41, 0x00, 0x5A, 0, 0});  // direct, base 0
  m.put32(kMaps + 8, kMaps + 0x100);
  m.put16(kMaps + 12, 0);
  m.put(kMaps + 0x100, {0x00, 0x61, 0x00, 0x63, 0, 1});  // table
  m.put32(kMaps + 0x108, kMaps + 0x200);
  m.put(kMaps + 0x10C, {0, 5, 0xFF, 0xFF, 0, 10});
  m.put(kMaps + 0x200, {0x30, 0x00, 0x30, 0xFF, 0, 2});  // scan
  m.put(kMaps + 0x20C, {0, 2, 0x30, 0x42, 0, 11, 0x30, 0x44, 0, 12});
}

// A TextBox at `box` of 30 glyphs of the font on one line ("ABCDEFGHIJ KLMNOP ABCDEFGHIJKL"), its text at
// `text`, a plain material at `material` and draw information at `info`.
inline void text_box(GuestMemory& m, u32 box, u32 material, u32 text, u32 info) {
  font(m);
  const std::u16string chars = u"ABCDEFGHIJ KLMNOP ABCDEFGHIJKL";
  m.put32(box, kClasses.text_box);
  m.put32(box + 40, material);
  m.putf(box + 76, 1000);
  m.putf(box + 80, 100);
  for (u32 r = 0; r < 3; ++r) m.putf(box + 132 + 4 * (5 * r), 1.0f);
  m.put8(box + 206, 255);
  m.put32(box + 212, text);
  m.put(box + 216, {255, 255, 255, 255, 255, 255, 255, 255});
  m.put32(box + 224, kFont);
  m.putf(box + 228, 20);
  m.putf(box + 232, 24);
  m.put16(box + 248, static_cast<u16>(2 * chars.size()));
  m.put16(box + 250, static_cast<u16>(chars.size()));
  for (u32 i = 0; i < chars.size(); ++i) m.put16(text + 2 * i, chars[i]);
  m.put32(material, kClasses.material);
  layout_test::draw_info(m, info);
}

}  // namespace font_test

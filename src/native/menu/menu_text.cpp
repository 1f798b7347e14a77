// Resource and archive font lookups, and the character writer's glyph records and colour mapping.
#include "native/menu/menu_text.hpp"

#include <array>

#include "native/menu/menu_layout_reader.hpp"

namespace sablon::menu {
namespace {

constexpr Reader::Messages kFontMessages{"Unreadable font resource span", "Nonfinite font geometry",
                                         "Font span overflow"};

// Font object.
constexpr u32 kFontClass = 0;
// The font object holds guest addresses at these offsets: the information block, and for an
// archive font the table of sheet adjustments.
constexpr u32 kFontInfo = 20;
constexpr u32 kFontSheetAdjust = 24;
// Font information block.
constexpr u32 kInfoBytes = 24;
constexpr u32 kInfoLineFeed = 1;
// Glyph index used when a code isn't mapped.
constexpr u32 kInfoAlternate = 2;
// Three bytes, in the same order as a width entry: left bearing, width, advance.
constexpr u32 kInfoDefaultWidths = 4;
constexpr u32 kInfoEncoding = 7;
constexpr u32 kInfoSheets = 8;
constexpr u32 kInfoWidths = 12;
constexpr u32 kInfoMaps = 16;
constexpr u32 kInfoHeight = 20;
constexpr u32 kInfoWidth = 21;
constexpr u32 kInfoAscent = 22;
constexpr u8 kEncodingUtf16 = 1;
// Glyph sheet block.
constexpr u32 kSheetBytes = 24;
// Map and width blocks are linked lists with the data right behind the head. The link to the next
// block is at byte 8 of a map head and byte 4 of a width head; zero ends the list.
constexpr u32 kMapHeadBytes = 12;
constexpr u32 kWidthHeadBytes = 8;
constexpr u32 kMaxListBlocks = 512;
// Marks an unmapped code in the character maps, and a sheet that isn't present in an archive
// font's adjustment table.
constexpr u16 kNoGlyph = 0xFFFF;
constexpr u32 kMaxDimension = 1024;
// Drops the top three address bits, so 0x80001000 and 0xC0001000 both become 0x00001000.
constexpr u32 kPhysicalMask = 0x1FFFFFFF;

enum MapMethod : u16 { kDirect = 0, kTable = 1, kScan = 2 };

// base + offset, refusing a sum past the address space.
u32 at(u32 base, u64 offset) {
  // Summed in 64 bits so that the overflow can be seen; a 32-bit sum would wrap to a low address
  // and pass.
  if (u64{base} + offset > 0xFFFFFFFFull) throw std::runtime_error("Font address overflow");
  return static_cast<u32>(base + offset);
}

// The blocks of one list walk, so that a list that runs in a circle or on and on is refused. Links are
// followed from the block alone, so a block met again means a circle that can only repeat: counting to
// the limit refuses the same lists with the same sentence as remembering every block would.
class Visited {
 public:
  explicit Visited(const char* refusal) : refusal_(refusal) {}
  // Call once per block, before reading it. The 512th block is still accepted and the next one
  // throws.
  void enter(u32) {
    if (count_ == kMaxListBlocks) throw std::runtime_error(refusal_);
    ++count_;
  }

 private:
  const char* refusal_;
  u32 count_ = 0;
};

// A font texture format's blocks; the indexed formats have no palette here.
TextureBlock font_block(u32 format) {
  const TextureBlock block = texture_block(format);
  if (block.bytes == 0 || format == kFormatC4 || format == kFormatC8 || format == kFormatC14X2) {
    throw std::runtime_error("Unsupported font texture format");
  }
  return block;
}

// Only the record gets the physical address. Readability has to be checked with the guest address,
// as both callers do through in.bytes.
GcWiiNativeTexture font_texture(u32 address, u32 size, u32 format, u32 width, u32 height) {
  GcWiiNativeTexture t{};
  t.address = address & kPhysicalMask;
  t.size = size;
  t.format = format;
  t.width = width;
  t.height = height;
  t.filter = 1;
  return t;
}

// The first block whose range holds the code decides, even if its answer is kNoGlyph; later blocks
// aren't tried. A code outside all ranges also gives kNoGlyph, and glyph_lookup then turns to the
// alternate.
u16 map_index(const Reader& in, const u8* info_bytes, u16 code) {
  Visited visited{"Cyclic or excessive font maps"};
  for (u32 block = load_be32(info_bytes + kInfoMaps); block != 0;) {
    visited.enter(block);
    const u8* head = in.bytes(block, kMapHeadBytes);
    const u16 first = load_be16(head), last = load_be16(head + 2), method = load_be16(head + 4);
    if (last < first) throw std::runtime_error("Invalid font character range");
    if (code < first || code > last) {
      block = load_be32(head + 8);
      continue;
    }
    const u32 data = at(block, kMapHeadBytes);
    switch (method) {
      // One stored index stands for the first code and the rest follow in step: first 0x20 with
      // index 5 puts code 0x41 at 38.
      case kDirect: return static_cast<u16>(in.half(data) + (code - first));
      case kTable: return in.half(at(data, 2u * (code - first)));
      case kScan: {
        const u32 count = in.half(data);
        // Pairs of code and glyph index, four bytes each. The search halves the range from low up
        // to but not including high, so the pairs must be in ascending order of code.
        const u8* entries = in.bytes(at(data, 2), 4 * count);
        u32 low = 0, high = count;
        while (low < high) {
          const u32 middle = low + (high - low) / 2;
          const u16 found = load_be16(entries + 4 * middle);
          if (found == code) return load_be16(entries + 4 * middle + 2);
          if (found > code) {
            high = middle;
          } else {
            low = middle + 1;
          }
        }
        return kNoGlyph;
      }
      default: throw std::runtime_error("Unsupported font map method");
    }
  }
  return kNoGlyph;
}

// Left bearing, glyph width and advance of a glyph index.
std::array<u8, 3> widths_of(const Reader& in, const u8* info_bytes, u16 index) {
  // Walks the width list for the block that covers the index. A glyph in no block takes the
  // default widths from the information block, so a lookup here doesn't fail for want of an entry.
  Visited visited{"Cyclic or excessive font widths"};
  for (u32 block = load_be32(info_bytes + kInfoWidths); block != 0;) {
    visited.enter(block);
    const u8* head = in.bytes(block, kWidthHeadBytes);
    const u16 first = load_be16(head), last = load_be16(head + 2);
    if (last < first) throw std::runtime_error("Invalid font width range");
    if (index >= first && index <= last) {
      // Entries are three bytes: with first 10, index 12 is at block + 8 + 6.
      const u8* entry = in.bytes(at(block, kWidthHeadBytes + 3ull * (index - first)), 3);
      return {entry[0], entry[1], entry[2]};
    }
    block = load_be32(head + 4);
  }
  const u8* defaults = info_bytes + kInfoDefaultWidths;
  return {defaults[0], defaults[1], defaults[2]};
}

// Turns a code into a glyph record in steps: code to index, index to sheet and cell, cell to
// pixels, with the widths looked up on the side. A sheet_adjust of 0 means that all sheets are
// present and indexes are used as they are.
WiiMenuGlyph glyph_lookup(const Reader& in, u32 info, u16 code, u32 sheet_adjust) {
  const u8* info_bytes = in.bytes(info, kInfoBytes);
  const u8* sheets = in.bytes(load_be32(info_bytes + kInfoSheets), kSheetBytes);
  const u32 cell_width = sheets[0], cell_height = sheets[1];
  const s32 baseline = static_cast<s8>(sheets[2]);
  const u32 sheet_bytes = load_be32(sheets + 4);
  const u32 sheet_count = load_be16(sheets + 8), format = load_be16(sheets + 10);
  const u32 per_row = load_be16(sheets + 12), rows = load_be16(sheets + 14);
  const u32 sheet_width = load_be16(sheets + 16), sheet_height = load_be16(sheets + 18);
  const u32 first_sheet = load_be32(sheets + 20);
  // Both numbers are divisors below, and present() divides by their product too, so this check
  // must stay ahead of them.
  if (per_row == 0 || rows == 0) throw std::runtime_error("Empty font sheet grid");
  const u32 per_sheet = per_row * rows;

  const u16 alternate = load_be16(info_bytes + kInfoAlternate);
  u16 index = map_index(in, info_bytes, code);
  // The alternate may itself be kNoGlyph, so the index still needs checking after this.
  if (index == kNoGlyph) index = alternate;
  u16 sheet_index, width_index;
  if (sheet_adjust == 0) {
    if (index == kNoGlyph) throw std::runtime_error("Missing font fallback sheet");
    sheet_index = width_index = index;
  } else {
    // The table has one half per original sheet: how far its glyph indexes move down, or 0xFFFF if
    // the sheet is absent. With 100 glyphs per sheet, glyph 250 reads entry 2; a value of 100
    // there gives 150, which is sheet 1, cell 50.
    auto present = [&](u16 glyph, u16& shifted) {
      const u16 entry = in.half(at(sheet_adjust, 2ull * (glyph / per_sheet)));
      shifted = static_cast<u16>(glyph - entry);
      return entry != kNoGlyph && shifted != kNoGlyph;
    };
    // Only the sheet position uses the shifted index. Widths are looked up by the original one, so
    // the two must not be swapped. If the glyph's sheet is absent, the alternate supplies both.
    if (present(index, sheet_index)) {
      width_index = index;
    } else if (present(alternate, sheet_index)) {
      width_index = alternate;
    } else {
      throw std::runtime_error("Missing font fallback sheet");
    }
  }

  const u32 sheet = sheet_index / per_sheet, cell = sheet_index % per_sheet;
  if (sheet >= sheet_count) throw std::runtime_error("Font sheet index outside resource");
  const std::array<u8, 3> widths = widths_of(in, info_bytes, width_index);

  if (sheet_width < 1 || sheet_width > kMaxDimension || sheet_height < 1 || sheet_height > kMaxDimension) {
    throw std::runtime_error("Invalid font texture dimensions");
  }
  const u32 image = texture_bytes(font_block(format), sheet_width, sheet_height);
  // Sheets lie sheet_bytes apart, but only the image part is used, so the spacing may be larger
  // than the image and not smaller.
  if (image > sheet_bytes) throw std::runtime_error("Short font sheet storage");
  const u64 offset = u64{sheet_bytes} * sheet;
  if (offset > 0xFFFFFFFFull) throw std::runtime_error("Font sheet offset overflow");
  const u32 address = at(first_sheet, offset);
  // The bytes aren't used here; the call makes the reader check that the whole image can be read.
  in.bytes(address, image);

  // Each cell has a one-pixel gap before it. With cells of 20 by 24 and five per row, cell 7 is in
  // column 2, row 1, at x = 2 * 21 + 1 = 43 and y = 1 * 25 + 1 = 26.
  const u64 cell_x = u64{cell % per_row} * (cell_width + 1) + 1;
  const u64 cell_y = u64{cell / per_row} * (cell_height + 1) + 1;
  // Tests the glyph's own width against the sheet, not the cell's, but the full cell height.
  if (cell_x + widths[1] > sheet_width || cell_y + cell_height > sheet_height) {
    throw std::runtime_error("Font glyph outside sheet");
  }
  const u32 font_width = info_bytes[kInfoWidth], font_height = info_bytes[kInfoHeight];
  if (font_width == 0 || font_height == 0) throw std::runtime_error("Empty font metrics");

  WiiMenuGlyph g{};
  g.texture = font_texture(address, image, format, sheet_width, sheet_height);
  // Bearing and advance are signed bytes, so 0xFE is -2; the width is unsigned.
  g.left = static_cast<s8>(widths[0]);
  g.width = widths[1];
  g.advance = static_cast<s8>(widths[2]);
  g.height = cell_height;
  g.cell_x = static_cast<u32>(cell_x);
  g.cell_y = static_cast<u32>(cell_y);
  g.font_width = font_width;
  g.font_height = font_height;
  g.ascent = info_bytes[kInfoAscent];
  g.line_feed = static_cast<s8>(info_bytes[kInfoLineFeed]);
  g.baseline = baseline;
  return g;
}

// Whether a class word names a font, and whether it is the archive font.
bool font_class(const WiiMenuClassTable& classes, u32 word, bool& archive) {
  // An archive_font of 0 matches nothing, so a zero class word isn't taken for an archive font.
  archive = classes.archive_font != 0 && word == classes.archive_font;
  return word == classes.resource_font || archive;
}

// The class is checked first, because the offsets read afterwards only hold for the two known font
// classes.
WiiMenuGlyph menu_font_glyph(const Reader& in, u32 font, u16 code) {
  bool archive;
  if (!font_class(in.classes(), in.word(font + kFontClass), archive)) {
    throw std::runtime_error("Unbound Menu font class");
  }
  const u32 info = in.word(at(font, kFontInfo));
  if (in.byte(at(info, kInfoEncoding)) != kEncodingUtf16) {
    throw std::runtime_error("Menu text requires UTF-16 font encoding");
  }
  u32 sheet_adjust = 0;
  if (archive) {
    sheet_adjust = in.word(at(font, kFontSheetAdjust));
    // A zero must be refused here, as glyph_lookup would read it as a font without adjustments and
    // use unshifted indexes.
    if (sheet_adjust == 0) throw std::runtime_error("Missing archive font sheet offsets");
  }
  return glyph_lookup(in, info, code, sheet_adjust);
}

// The 20-byte record already holds texture, size and position, so no font, map or width list is
// consulted. Cell positions are taken as stored, with no gap added.
WiiMenuGlyph charwriter_glyph(const Reader& in, u32 record) {
  const u8* r = in.bytes(record, 20);
  const u32 address = load_be32(r), format = load_be32(r + 8);
  const u32 glyph_width = r[5], glyph_height = r[7];
  const u32 width = load_be16(r + 12), height = load_be16(r + 14);
  const u32 cell_x = load_be16(r + 16), cell_y = load_be16(r + 18);
  if (width < 1 || width > kMaxDimension || height < 1 || height > kMaxDimension) {
    throw std::runtime_error("Invalid CharWriter texture dimensions");
  }
  if (cell_x + glyph_width > width || cell_y + glyph_height > height) {
    throw std::runtime_error("CharWriter glyph outside sheet");
  }
  const u32 image = texture_bytes(font_block(format), width, height);
  in.bytes(address, image);
  // The font metrics, ascent, line feed and baseline stay zero, since the record has none of them.
  WiiMenuGlyph g{};
  g.texture = font_texture(address, image, format, width, height);
  g.left = static_cast<s8>(r[4]);
  g.width = glyph_width;
  g.advance = static_cast<s8>(r[6]);
  g.height = glyph_height;
  g.cell_x = cell_x;
  g.cell_y = cell_y;
  return g;
}

WiiMenuCharWriterStyle charwriter_style(const Reader& in, u32 writer) {
  const u8* w = in.bytes(writer, 76);
  WiiMenuCharWriterStyle style{{w[0], w[1], w[2], w[3]}, {w[4], w[5], w[6], w[7]}, 0};
  // Minimum 0 and maximum 255 leave texture colours unchanged. Any other mapping is returned as it
  // stands, and the font is not read at all.
  const bool identity = style.minimum.r == 0 && style.minimum.g == 0 && style.minimum.b == 0 && style.minimum.a == 0 &&
                        style.maximum.r == 255 && style.maximum.g == 255 && style.maximum.b == 255 &&
                        style.maximum.a == 255;
  const u32 font = load_be32(w + 72);
  if (!identity || font == 0) return style;
  bool archive;
  if (!font_class(in.classes(), in.word(font + kFontClass), archive)) {
    throw std::runtime_error("Unbound CharWriter font class");
  }
  const u32 info = in.word(at(font, kFontInfo));
  const u32 sheets = in.word(at(info, kInfoSheets));
  const u32 format = in.half(at(sheets, 10));
  // Both ends of red, green and blue become 255, so colour is white whatever the texel, while
  // alpha keeps its 0 to 255 range. The intensity flag tells the caller that this replaced the
  // writer's own mapping.
  if (format == 0 || format == 1) {
    style.minimum.r = style.minimum.g = style.minimum.b = 255;
    style.maximum.r = style.maximum.g = style.maximum.b = 255;
    style.intensity = 1;
  }
  return style;
}

}  // namespace

// For C++ callers: nothing is caught here, so a refusal reaches them as an exception.
WiiMenuGlyph font_glyph(const WiiMenuGuestAccess& access, u32 font, u16 code) {
  return menu_font_glyph(Reader{access, kFontMessages}, font, code);
}

}  // namespace sablon::menu

using namespace sablon::menu;

int wii_menu_font_glyph(const WiiMenuGuestAccess* access, u32 font, u16 code, WiiMenuGlyph* out, char* message,
                        std::size_t size) {
  return guarded(access, true, out, message, size, kFontMessages, "Missing font resource input",
                 [&](const Reader& in) { return menu_font_glyph(in, font, code); });
}

// Starts at the information block, so the class and encoding checks of menu_font_glyph don't run.
// The caller has to know the font's kind and pass 0 for sheet_adjust unless it has an adjustment
// table.
int wii_resource_font_glyph(const WiiMenuGuestAccess* access, u32 info, u16 code, u32 sheet_adjust, WiiMenuGlyph* out,
                            char* message, std::size_t size) {
  return guarded(access, true, out, message, size, kFontMessages, "Missing font resource input",
                 [&](const Reader& in) { return glyph_lookup(in, info, code, sheet_adjust); });
}

// Takes the guest address of a glyph record, not a character code.
int wii_menu_charwriter_glyph(const WiiMenuGuestAccess* access, u32 glyph, WiiMenuGlyph* out, char* message,
                              std::size_t size) {
  return guarded(access, true, out, message, size, kFontMessages, "Missing CharWriter glyph input",
                 [&](const Reader& in) { return charwriter_glyph(in, glyph); });
}

int wii_menu_charwriter_style(const WiiMenuGuestAccess* access, u32 writer, WiiMenuCharWriterStyle* out, char* message,
                              std::size_t size) {
  return guarded(access, true, out, message, size, kFontMessages, "Missing CharWriter setup input",
                 [&](const Reader& in) { return charwriter_style(in, writer); });
}

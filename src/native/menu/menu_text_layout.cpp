// TextBox layout as the guest's layout library does it: lines broken at the pane's width, measured into
// a block that is placed by the pane's origin and text alignment, then drawn glyph by glyph into quads.
// All arithmetic is single precision, in the guest's order.
#include <cmath>

#include "native/menu/menu_layout_reader.hpp"
#include "native/menu/menu_text_draw.hpp"

namespace sablon::menu {
namespace {

// Lays a TextBox's text, or a host label in its place, out into batches of textured quads.
// text_layout checks the pane, looks up every glyph, and then walks the text twice with the same
// line breaker. The first walk measures the block so that the alignment can be worked out, and the
// second places the glyphs. place_glyph appends to the last batch or opens a new one, copying a
// template that holds the camera, matrix and colours common to the whole text. Refusals are thrown
// as sentences, and `out` must not be drawn after one.
constexpr Reader::Messages kTextMessages{"Unreadable Menu text object", "Nonfinite Menu text input",
                                         "Text address overflow"};
constexpr ViewMessages kTextViewMessages{"Nonfinite text projection", "Nonfinite text viewport",
                                         "Invalid text viewport", "Unsupported text depth comparison"};

// TextBox fields beyond those of every pane.
constexpr u32 kPaneBytes = 256;
constexpr u32 kTextBuffer = 212;
constexpr u32 kTopColor = 216;
constexpr u32 kBottomColor = 220;
constexpr u32 kFont = 224;
constexpr u32 kFontSizeX = 228;
constexpr u32 kFontSizeY = 232;
constexpr u32 kLineSpace = 236;
constexpr u32 kCharSpace = 240;
constexpr u32 kTagProcessor = 244;
constexpr u32 kBufferBytes = 248;
constexpr u32 kTextLength = 250;
constexpr u32 kTextPosition = 252;
constexpr u32 kMaterialBytes = 52;
constexpr u32 kRegisterA = 36;
constexpr u32 kRegisterB = 44;
constexpr u32 kInfoBytes = 84;
constexpr u32 kInfoViewMatrix = 4;
constexpr u32 kInfoViewTop = 56;
constexpr u32 kInfoViewBottom = 64;
constexpr u32 kInfoFlags = 80;
constexpr u8 kInfoMultiplyView = 0x80;

constexpr u16 kTab = 9;
constexpr u16 kNewline = 10;
constexpr u16 kFirstGlyph = 32;
constexpr u32 kLabelUnits = 32;
// Labels wrap at this width and not at the pane's; it applies before the label's scale, which goes
// into the matrix.
constexpr float kLabelWidth = 512;
// Position 4 is column 1 and row 1 of a three by three grid, the middle both ways.
constexpr u32 kCentred = 4;
// Far below 16777216, up to which a float holds every whole number, so adding 1 to the truncated
// quotient stays exact.
constexpr float kMaxTabStops = 1000000;
// A batch with exactly 65528 vertices may take one more quad, whose last index, 65531, still fits
// the 16-bit indices.
constexpr u32 kBatchJoinLimit = 65528;  // a batch never passes 65532 vertices

using Record = WiiMenuTextLayout::Character;

struct Metrics {
  float scale_x;
  float scale_y;
  float line_advance;
  float line_height;
  float tab_width;
  float char_space;
  float wrap;
};

// Always moves on to a later stop for a pen at or past the start: with stops every 96, a pen at
// 130 goes to 192, and one exactly at 96 also goes to 192. The negated comparison refuses NaN too.
// `tab_width` must be above 0, which both callers check.
float next_stop(float pen, float tab_width) {
  const float q = pen / tab_width;
  if (!(std::fabs(q) < kMaxTabStops)) throw std::runtime_error("Excessive Menu tab position");
  return (std::trunc(q) + 1) * tab_width;
}

// Tells whether the line consumed a newline, was cut by the width, or reached the end of the text;
// the measuring pass treats the three differently.
enum class LineEnd : u8 { kNewline, kBreak, kText };

// `lo` and `hi` are measured from the line's start and always enclose 0. `tabs` is reported only
// for lines that the width did not cut.
struct Line {
  u32 end;  // one past its last record
  LineEnd ended;
  float lo;
  float hi;
  bool tabs;
};

// The line that starts at record `begin`.
Line break_line(const std::vector<Record>& records, u32 begin, u32 count, const Metrics& m) {
  float pen = 0, lo = 0, hi = 0;
  bool before = false, tabs = false;
  for (u32 i = begin; i < count; ++i) {
    const Record& r = records[i];
    // Holds the extent as it would be with this record added; it is committed only if it fits.
    // With a wrap of 100 and advances of 40, the pen reaches 40, 80 and then 120, so the third
    // glyph ends the line with `hi` still at 80. An exact fit stays on the line.
    float lo2, hi2;
    if (r.code == kNewline) {
      lo2 = std::min({lo, pen, 0.0f});
      hi2 = std::max({hi, pen, 0.0f});
      if (!(hi2 - lo2 > m.wrap)) return {i + 1, LineEnd::kNewline, lo2, hi2, tabs};
    } else if (r.code == kTab) {
      const float stop = m.tab_width > 0 ? next_stop(pen, m.tab_width) : pen;
      lo2 = std::min(lo, pen);
      hi2 = std::max(hi, stop);
      if (!(hi2 - lo2 > m.wrap)) {
        pen = stop;
        before = false;
        lo = lo2, hi = hi2, tabs = true;
        continue;
      }
    } else if (r.code < kFirstGlyph) {
      // Control characters other than tab and newline take no width and leave the pen and the
      // spacing state alone.
      if (!(hi - lo > m.wrap)) continue;
      lo2 = lo, hi2 = hi;
    } else {
      // Character spacing goes between two glyphs, so the first glyph of a line or after a tab
      // gets none.
      const float candidate = pen + (before ? m.char_space : 0.0f) + static_cast<float>(r.glyph.advance) * m.scale_x;
      lo2 = std::min(lo, candidate);
      hi2 = std::max(hi, candidate);
      if (!(hi2 - lo2 > m.wrap)) {
        pen = candidate;
        before = true;
        lo = lo2, hi = hi2;
        continue;
      }
    }
    // The record breaks the line; one that would leave it empty stands alone on it.
    if (i == begin) return {i + 1, LineEnd::kBreak, lo2, hi2, false};
    return {i, LineEnd::kBreak, lo, hi, false};
  }
  return {count, LineEnd::kText, lo, hi, tabs};
}

// Starts at 0 on both sides, so an extent encloses 0 whatever it takes and `hi - lo` is never
// negative.
struct Extent {
  float lo = 0, hi = 0;
  void take(float v) { lo = std::min(lo, v), hi = std::max(hi, v); }
};

// Joins only the last batch, never an earlier one with the same sheet, to keep text order: glyphs
// from sheets A, B, A make three batches.
void place_glyph(WiiMenuTextLayout& out, const WiiMenuTextBatch& batch_template, bool identity, const Record& r,
                 float pen, float baseline, const Metrics& m, const float (&colors)[2][4]) {
  const WiiMenuGlyph& g = r.glyph;
  WiiMenuTextBatch* batch = out.count > 0 ? &out.batches[out.count - 1] : nullptr;
  if (batch == nullptr || std::memcmp(&batch->draw.draw.texture, &g.texture, sizeof g.texture) != 0 ||
      batch->vertices.size() / kGcWiiNativeVertexFloats > kBatchJoinLimit) {
    // Batches past `count` are left over from earlier layouts; clearing them keeps their capacity
    // for reuse.
    if (out.batches.size() == out.count) out.batches.emplace_back();
    batch = &out.batches[out.count++];
    batch->vertices.clear();
    batch->indices.clear();
    batch->draw = batch_template.draw;
    batch->draw.draw.texture = g.texture;
    // For these two formats an identity mapping becomes white in both registers. Their alphas stay
    // at 0 and 255, so the glyph still shapes the transparency.
    if (identity && (g.texture.format == 0 || g.texture.format == 1)) {
      for (GcWiiNativeColor* c : {&batch->draw.color1, &batch->draw.color2}) c->r = c->g = c->b = 255;
    }
  }
  const float x0 = pen + static_cast<float>(g.left) * m.scale_x;
  const float x1 = x0 + static_cast<float>(g.width) * m.scale_x;
  // y grows downwards here: at scale 1, a line baseline of 50 with a glyph baseline of 20 and a
  // height of 24 spans 30 to 54.
  const float y0 = baseline - static_cast<float>(g.baseline) * m.scale_y;
  const float y1 = y0 + static_cast<float>(g.height) * m.scale_y;
  // The coordinate is cut down to a whole 1/32768: texel 10 of 48 is 6826.67 parts and becomes
  // 6826 / 32768.
  const float u0 = texel_coordinate(g.cell_x, g.texture.width);
  const float u1 = texel_coordinate(g.cell_x + g.width, g.texture.width);
  const float v0 = texel_coordinate(g.cell_y, g.texture.height);
  const float v1 = texel_coordinate(g.cell_y + g.height, g.texture.height);
  const u16 n = static_cast<u16>(batch->vertices.size() / kGcWiiNativeVertexFloats);
  // The third number picks the colour row, 0 for the top edge and 1 for the bottom, which gives
  // the vertical gradient.
  const float corners[4][5] = {{x0, y0, 0, u0, v0}, {x1, y0, 0, u1, v0}, {x1, y1, 1, u1, v1}, {x0, y1, 1, u0, v1}};
  for (const auto& c : corners) {
    const float* color = colors[c[2] != 0 ? 1 : 0];
    batch->vertices.insert(batch->vertices.end(),
                           {c[0], c[1], 0.0f, color[0], color[1], color[2], color[3], c[3], c[4]});
  }
  batch->indices.insert(batch->indices.end(), {n, static_cast<u16>(n + 1), static_cast<u16>(n + 2), n,
                                               static_cast<u16>(n + 2), static_cast<u16>(n + 3)});
  ++out.glyphs;
}

}  // namespace

void camera(const WiiMenuView& view, GcWiiNativeDraw& draw) {
  // Assigns the flags outright, so anything set in them earlier is lost.
  draw.flags = kGcWiiNativeDrawBlend;
  apply_view(view, draw, kTextViewMessages);
}

void text_layout(const WiiMenuGuestAccess& access, u32 text_box, u32 draw_info, const WiiMenuView& view,
                 const WiiMenuTextLabel* label, WiiMenuTextLayout& out) {
  // Cleared before any check, so an early return for a pane with nothing to draw leaves zero
  // batches and draw_text drops the old meshes.
  out.count = 0;
  out.glyphs = 0;
  const Reader in{access, kTextMessages};
  // The class is compared before the TextBox fields are read, since those offsets mean nothing in
  // another kind of pane.
  if (in.word(text_box + kPaneClass) != in.classes().text_box) throw std::runtime_error("Unbound Menu TextBox class");
  const u8* pane = in.bytes(text_box, kPaneBytes);
  const u8* info = in.bytes(draw_info, kInfoBytes);
  const u32 text = load_be32(pane + kTextBuffer), font = load_be32(pane + kFont);
  const u32 material = load_be32(pane + kPaneMaterial);
  // A label can stand in for a missing text buffer, but it still needs the pane's font and
  // material.
  if ((text == 0 && label == nullptr) || font == 0 || material == 0) return;
  if (in.word(material) != in.classes().material) throw std::runtime_error("Unbound Menu text material");
  const u8* mat = in.bytes(material, kMaterialBytes);
  if (load_be32(pane + kTagProcessor) != 0) throw std::runtime_error("Custom Menu text tags require a native adapter");

  auto real = [&](const u8* base, u32 offset) { return in.finite(std::bit_cast<float>(load_be32(base + offset))); };
  u32 length = 0;
  const u8* units = nullptr;
  if (label != nullptr) {
    // The comparisons are negated so that a NaN scale is refused as well.
    if (!std::isfinite(label->x) || !std::isfinite(label->y) || !(label->scale > 0) || !(label->scale <= 4)) {
      throw std::runtime_error("Invalid Menu label placement");
    }
    while (length < kLabelUnits && label->text[length] != 0) ++length;
    // The terminator must lie within the array, so a label has at most 31 characters.
    if (length == kLabelUnits) throw std::runtime_error("Unterminated Menu label");
  } else {
    length = load_be16(pane + kTextLength);
    // The length counts 16-bit characters and the buffer size counts bytes: 10 characters need at
    // least 20.
    if (load_be16(pane + kBufferBytes) < 2 * length) throw std::runtime_error("Text length exceeds buffer");
    // An empty text draws nothing, wherever its buffer points.
    if (length > 0) units = in.bytes(text, 2 * length);
  }
  if (length == 0) return;

  // Looked up for the metrics of the font as a whole, whether or not the text holds a space.
  const WiiMenuGlyph space = font_glyph(access, font, kFirstGlyph);
  Metrics m{};
  // Scale is the wanted size over the font's own: size 24 with a font width of 16 gives 1.5, so an
  // advance of 10 becomes 15 and a tab 4 * 16 * 1.5 = 96.
  m.scale_x = real(pane, kFontSizeX) / static_cast<float>(space.font_width);
  m.scale_y = real(pane, kFontSizeY) / static_cast<float>(space.font_height);
  m.line_advance = static_cast<float>(space.line_feed) * m.scale_y + real(pane, kLineSpace);
  m.line_height = static_cast<float>(space.font_height) * m.scale_y;
  m.tab_width = 4 * static_cast<float>(space.font_width) * m.scale_x;
  m.char_space = real(pane, kCharSpace);
  // Written so that a NaN, such as 0 / 0 from an empty font size, is refused along with negative
  // scales.
  if (!(m.scale_x >= 0) || !(m.scale_y >= 0) || !std::isfinite(m.line_advance)) {
    throw std::runtime_error("Invalid Menu font scale");
  }

  std::vector<Record>& records = out.characters;
  records.resize(length);
  for (u32 i = 0; i < length; ++i) {
    const u16 code = label != nullptr ? label->text[i] : load_be16(units + 2 * i);
    // Codes below 32 never reach the font; break_line and the drawing pass handle them by code.
    records[i] = {code, code >= kFirstGlyph ? font_glyph(access, font, code) : WiiMenuGlyph{}};
  }

  float pane_height;
  u32 base, position;
  if (label != nullptr) {
    m.wrap = kLabelWidth;
    pane_height = m.line_height;
    base = position = kCentred;
  } else {
    m.wrap = real(pane, kPaneWidth);
    pane_height = real(pane, kPaneHeight);
    if (!(m.wrap >= 0) || !(pane_height >= 0)) throw std::runtime_error("Invalid Menu text pane dimensions");
    // Both run from 0 to 8, with the column in the remainder by 3 and the row in the quotient.
    base = pane[kPaneBasePosition];
    position = pane[kTextPosition];
    if (base >= 9 || position >= 9) throw std::runtime_error("Invalid Menu text origin");
  }

  // Measuring pass.
  Extent block_x, block_y;
  float top = 0;
  for (u32 begin = 0, k = 0; begin < length; ++k) {
    const Line line = break_line(records, begin, length, m);
    // A product here, while the drawing pass adds line advances one by one; the two can round
    // differently.
    top = static_cast<float>(k) * m.line_advance;
    Extent y;
    // A last line without tabs adds only 0 and one line advance. With an advance of 30 and a
    // height of 24, two lines split by a newline measure 54, the bottom taken for the first line.
    y.take(0), y.take(m.line_advance);
    const float bottom = top + m.line_advance + m.line_height;
    if (line.ended == LineEnd::kBreak) {
      // A line cut by the width adds nothing to the block's width, which comes from the other
      // lines alone.
      block_x.take(0);
      for (float v : {0.0f, m.line_advance, top, bottom}) block_y.take(v);
    } else {
      if (line.tabs) y.take(top), y.take(top + m.line_height);
      if (line.ended == LineEnd::kNewline) y.take(top), y.take(bottom);
      block_x.take(line.lo), block_x.take(line.hi);
      block_y.take(y.lo), block_y.take(y.hi);
    }
    begin = line.end;
  }
  const float block_width = block_x.hi - block_x.lo;
  const float block_height = block_y.hi - block_y.lo;

  WiiMenuTextBatch batch_template;
  camera(view, batch_template.draw.draw);

  float matrix[3][4];
  for (u32 r = 0; r < 3; ++r) {
    for (u32 c = 0; c < 4; ++c) matrix[r][c] = real(pane, kPaneMatrix + 4 * (4 * r + c));
  }
  // Scales the three axes but replaces only x and y of the translation, so the label keeps the
  // pane's depth. It comes before the view product, so x and y pass through the view too.
  if (label != nullptr) {
    for (auto& row : matrix) {
      for (u32 c = 0; c < 3; ++c) row[c] *= label->scale;
    }
    matrix[0][3] = label->x;
    matrix[1][3] = label->y;
  }
  if (info[kInfoFlags] & kInfoMultiplyView) {
    // View times pane, both with an implied last row of 0, 0, 0, 1, so the view's translation
    // enters column 3 only. The product needs its own array because each result column reads all
    // three old rows.
    float v[3][4], product[3][4];
    for (u32 r = 0; r < 3; ++r) {
      for (u32 c = 0; c < 4; ++c) v[r][c] = real(info, kInfoViewMatrix + 4 * (4 * r + c));
    }
    for (u32 r = 0; r < 3; ++r) {
      for (u32 c = 0; c < 4; ++c) {
        product[r][c] = v[r][0] * matrix[0][c] + v[r][1] * matrix[1][c] + v[r][2] * matrix[2][c];
        if (c == 3) product[r][c] += v[r][3];
      }
    }
    std::memcpy(matrix, product, sizeof matrix);
  }
  // A view whose bottom lies below its top in value has y pointing up, while the layout runs down:
  // 228 to -228 gives -456 and flips the y axis.
  if (real(info, kInfoViewBottom) - real(info, kInfoViewTop) < 0) {
    for (auto& row : matrix) row[1] = -row[1];
  }
  std::memcpy(batch_template.draw.draw.model_view, matrix, sizeof matrix);

  bool identity = true;
  GcWiiNativeColor* colors[2] = {&batch_template.draw.color1, &batch_template.draw.color2};
  for (u32 j = 0; j < 2; ++j) {
    u32 clamped[4];
    for (u32 k = 0; k < 4; ++k) {
      // The registers are signed 16-bit, so -20 becomes 0 and 300 becomes 255. `identity` tests
      // the values before clamping and holds when the first colour is all 0 or less and the second
      // all 255 or more.
      const s32 v = static_cast<s16>(load_be16(mat + (j == 0 ? kRegisterA : kRegisterB) + 2 * k));
      clamped[k] = static_cast<u32>(std::clamp(v, 0, 255));
      identity = identity && (j == 0 ? v <= 0 : v >= 255);
    }
    *colors[j] = {clamped[0], clamped[1], clamped[2], clamped[3]};
  }
  const u32 pane_alpha = pane[kPaneAlpha];
  float vertex_colors[2][4];
  for (u32 j = 0; j < 2; ++j) {
    const u8* c = pane + (j == 0 ? kTopColor : kBottomColor);
    for (u32 k = 0; k < 3; ++k) vertex_colors[j][k] = static_cast<float>(c[k]) / 255.0f;
    // Whole-number division as in the guest: a colour alpha of 200 under a pane alpha of 128 gives
    // 25600 / 255 = 100.
    vertex_colors[j][3] = static_cast<float>(c[3] * pane_alpha / 255) / 255.0f;
  }

  // Placement, then the drawing pass.
  const float hb = static_cast<float>(base % 3), vb = static_cast<float>(base / 3);
  const float ht = static_cast<float>(position % 3), vt = static_cast<float>(position / 3);
  const float t = m.wrap;
  const float a = ht * 0.5f;
  // The first term shifts by the pane's origin and the second aligns the block inside the pane.
  // With both columns 1, a wrap of 200 and a block width of 80, it is -100 + 0.5 * 120 = -40,
  // which centres the block on 0.
  const float offset = hb * (-t) * 0.5f + a * (t - block_width);
  const float block_top = vt * 0.5f * (pane_height - block_height) + vb * (-pane_height) * 0.5f;
  float baseline = block_top + static_cast<float>(space.ascent) * m.scale_y;
  for (u32 begin = 0; begin < length;) {
    // The same records and metrics give the same breaks as in the measuring pass, so no line list
    // is kept.
    const Line line = break_line(records, begin, length, m);
    // Aligns each line within the block: a line of 50 in a block of 80, centred, starts 15 further
    // in.
    const float x0 = (block_width - (line.hi - line.lo)) * a + offset;
    float pen = x0;
    bool before = false;
    for (u32 i = begin; i < line.end; ++i) {
      const Record& r = records[i];
      if (r.code == kNewline) {
        pen = x0;
        before = false;
      } else if (r.code == kTab) {
        // Tab stops count from the line's start, so the pen is made relative to it and back.
        if (m.tab_width > 0) pen = x0 + next_stop(pen - x0, m.tab_width);
        before = false;
      } else if (r.code >= kFirstGlyph) {
        if (before) pen += m.char_space;
        // A space is placed like any other glyph, so it too adds a quad and counts in `glyphs`.
        place_glyph(out, batch_template, identity, r, pen, baseline, m, vertex_colors);
        pen += static_cast<float>(r.glyph.advance) * m.scale_x;
        before = true;
      }
    }
    baseline += m.line_advance;
    begin = line.end;
  }
}

}  // namespace sablon::menu

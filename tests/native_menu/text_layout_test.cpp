// TextBox layout, the text drawing context and the character writer, over a font and panes written into
// guest memory. The font's glyphs are 10 wide and advance 12 with a bearing of -1, 24 high with the
// baseline 18 down, on two sheets; its font width is 20, height 24, ascent 18 and line feed 20.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

#include "font_fixture.hpp"
#include "native/menu/menu_text_draw.hpp"

namespace {

using namespace layout_test;
using namespace font_test;

// The addresses lie far enough apart for the largest text used here: 16384 units from kText end at
// 0x80138000, short of kWriter at 0x80140000.
constexpr u32 kBox = 0x80110000;
constexpr u32 kTextMaterial = 0x80120000;
constexpr u32 kText = 0x80130000;
constexpr u32 kDrawInfo = 0x80010000;

// The fields a test varies. The defaults lay two glyphs at scale 1 (20 over the font width 20, 24
// over the font height 24) in the top left corner of a 200 x 100 pane.
struct BoxSpec {
  std::u16string text = u"AB";
  float width = 200, height = 100;
  // Both number a 3 x 3 grid row by row: 0 is top left, 4 the middle, 6 bottom left. `base` picks
  // the point of the pane that lies on the origin, `position` the place of the text block inside
  // the pane.
  u8 base = 0, position = 0;
  float size_x = 20, size_y = 24, line_space = 0, char_space = 0;
};

// Writes the box, its material, its characters and the draw info; the pointers at 40, 212 and 224
// tie them together. The font record itself comes from font(), which memory_with calls as well.
void text_box(GuestMemory& m, const BoxSpec& s) {
  m.put32(kBox, kClasses.text_box);
  m.put32(kBox + 40, kTextMaterial);
  m.putf(kBox + 76, s.width);
  m.putf(kBox + 80, s.height);
  // The diagonal of a 3 x 4 matrix stored by rows: word 5 * r is 0, 5 and 10. The other nine words
  // are left as the memory came.
  for (u32 r = 0; r < 3; ++r) m.putf(kBox + 132 + 4 * (5 * r), 1.0f);
  m.put8(kBox + 204, s.base);
  m.put8(kBox + 206, 255);
  m.put32(kBox + 212, kText);
  // The top of each glyph is opaque red and the bottom is blue with alpha 128, so a swap of the
  // two or a lost alpha shows in the vertices.
  m.put(kBox + 216, {255, 0, 0, 255, 0, 0, 255, 128});
  m.put32(kBox + 224, kFont);
  m.putf(kBox + 228, s.size_x);
  m.putf(kBox + 232, s.size_y);
  m.putf(kBox + 236, s.line_space);
  m.putf(kBox + 240, s.char_space);
  // The buffer size is in bytes and the length after it in 16-bit units. Both are 16-bit fields,
  // so a text of 32768 units would already wrap the byte size to 0.
  m.put16(kBox + 248, static_cast<u16>(2 * s.text.size()));
  m.put16(kBox + 250, static_cast<u16>(s.text.size()));
  m.put8(kBox + 252, s.position);
  for (u32 i = 0; i < s.text.size(); ++i) m.put16(kText + 2 * i, s.text[i]);
  m.put32(kTextMaterial, kClasses.material);
  // Each channel of A differs (10, 20, 30, 40), so a channel read from the wrong place is noticed.
  for (u32 k = 0; k < 4; ++k) m.put16(kTextMaterial + 36 + 2 * k, 10 * (k + 1));  // A
  for (u32 k = 0; k < 4; ++k) m.put16(kTextMaterial + 44 + 2 * k, 200);           // B
  draw_info(m, kDrawInfo);
}

// Frees the memory of the call before, so a reference is good only until the next call. Take a new
// one in each loop turn and never hold two.
GuestMemory& memory_with(const BoxSpec& s) {
  static GuestMemory* m = nullptr;
  delete m;
  m = new GuestMemory;
  font(*m);
  text_box(*m, s);
  return *m;
}

// What a layout gave: an empty message means it was accepted, and otherwise the message is the
// text of the refusal.
struct Laid {
  std::string message;
  WiiMenuTextLayout layout;
};

// Turns the exception of a refusal into a message to compare. Exceptions that do not derive from
// std::runtime_error pass through and fail the test.
Laid lay_out(GuestMemory& m, const WiiMenuTextLabel* label = nullptr, const WiiMenuView& view = plain_view()) {
  Laid out{};
  try {
    sablon::menu::text_layout(m.access(), kBox, kDrawInfo, view, label, out.layout);
  } catch (const std::runtime_error& e) {
    out.message = e.what();
  }
  return out;
}

// x0, y0, x1, y1 of quad q of batch b.
std::array<float, 4> quad(const WiiMenuTextLayout& l, u32 b, u32 q) {
  // A quad is four vertices of nine floats: x, y, z, red, green, blue, alpha, u, v. Floats 18 and
  // 19 open the third vertex, the corner opposite the first. at() throws for a batch or quad that
  // is not there.
  const float* v = &l.batches.at(b).vertices.at(36 * q);
  return {v[0], v[1], v[18], v[19]};
}

TEST(TextLayout, PlacesGlyphQuadsWithTheirCellsAndColours) {
  BoxSpec s;
  s.char_space = 2;
  const Laid l = lay_out(memory_with(s));
  ASSERT_EQ(l.message, "");
  ASSERT_EQ(l.layout.count, 1u);
  EXPECT_EQ(l.layout.glyphs, 2u);
  const WiiMenuTextBatch& b = l.layout.batches[0];
  // A: pen 0, baseline 18; B after its advance and the spacing: pen 14.
  const std::vector<float> expected = {
      -1,         0,        0,  1, 0, 0, 1, 0.0078125f,   0.015625f,  9,         0,  0,  1, 0, 0, 1, 0.0859375f,
      0.015625f,  9,        24, 0, 0, 0, 1, 128 / 255.0f, 0.0859375f, 0.390625f, -1, 24, 0, 0, 0, 1, 128 / 255.0f,
      0.0078125f, 0.390625f};
  EXPECT_EQ(std::vector<float>(b.vertices.begin(), b.vertices.begin() + 36), expected);
  // The pen is at 12 + 2 = 14; the bearing of -1 gives 13, and the glyph width of 10 gives 23.
  EXPECT_EQ(quad(l.layout, 0, 1), (std::array<float, 4>{13, 0, 23, 24}));
  EXPECT_EQ(b.vertices[36 + 7], 0.171875f);  // cell x 22 of 128
  // Two triangles share the first corner of each quad, and the second quad's indices are the
  // first's plus 4.
  EXPECT_EQ(b.indices, (std::vector<u16>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
  // The draw carries the physical address: the mask drops the top three bits that select the
  // mirror.
  EXPECT_EQ(b.draw.draw.texture.address, kTexels & 0x1FFFFFFF);
  EXPECT_EQ(b.draw.draw.flags, kGcWiiNativeDrawBlend);
  EXPECT_EQ(b.draw.color1.r, 10u);
  EXPECT_EQ(b.draw.color1.a, 40u);
  EXPECT_EQ(b.draw.color2.g, 200u);
}

// A tab moves the pen to the next multiple of 4 * 20 * 0.5 = 40 and adds no quad, so quad 1 is B
// and quad 2 is C. A pen that already stands on a stop goes on to the next one, as the second of
// the two tabs shows. The scaled bearing of -0.5 accounts for the halves.
TEST(TextLayout, TabsStopAtMultiplesOfFourFontWidths) {
  BoxSpec s;
  s.size_x = 10;  // scale 0.5: tabs every 40, advance 6
  s.char_space = 3;
  s.text = u"A\tB\t\tC";
  const Laid l = lay_out(memory_with(s));
  ASSERT_EQ(l.message, "");
  EXPECT_EQ(quad(l.layout, 0, 1)[0], 39.5f);   // the tab took the pen from 6 to 40; no spacing after it
  EXPECT_EQ(quad(l.layout, 0, 2)[0], 119.5f);  // from 46 to 80, then from 80 to 120
}

// A line breaks before the character whose advance would pass the width: at 30 two glyphs take 24
// and a third would need 36. The new line starts 20 lower, by the line feed. The first character
// of a line is placed even if it does not fit, or a narrow pane would never get past it.
TEST(TextLayout, BreaksLinesBetweenCharactersAtThePaneWidth) {
  struct Case {
    float width;
    std::u16string text;
    std::vector<std::array<float, 2>> origins;  // x0, y0 of each quad
  } cases[] = {
      {30, u"AAAA", {{-1, 0}, {11, 0}, {-1, 20}, {11, 20}}},
      {5, u"AA", {{-1, 0}, {-1, 20}}},  // wider than the pane: alone on its line
      {200, u"A\nA", {{-1, 0}, {-1, 20}}},
      {30, u"A A A", {{-1, 0}, {11, 0}, {-1, 20}, {11, 20}, {-1, 40}}},  // the space is a glyph too
  };
  for (const Case& c : cases) {
    BoxSpec s;
    s.width = c.width;
    s.text = c.text;
    const Laid l = lay_out(memory_with(s));
    ASSERT_EQ(l.message, "");
    // Counts quads across batches, so the expected origins hold however the layout splits them.
    u32 q = 0;
    for (u32 b = 0; b < l.layout.count; ++b) {
      for (u32 k = 0; k < l.layout.batches[b].vertices.size() / 36; ++k, ++q) {
        ASSERT_LT(q, c.origins.size());
        const auto r = quad(l.layout, b, k);
        EXPECT_EQ(r[0], c.origins[q][0]) << q;
        EXPECT_EQ(r[1], c.origins[q][1]) << q;
      }
    }
    EXPECT_EQ(q, c.origins.size());
  }
}

// The first quad's y tells the block height. A plain line measures 20, the line feed, but a line
// with a tab measures 24, and a newline gives 20 + 24 = 44 whether or not text follows it.
TEST(TextLayout, TheBlockHeightPlacesTextAtTheBottom) {
  struct Case {
    std::u16string text;
    float y0;  // of the first quad: pane height 100 - block height
  } cases[] = {{u"A", 80}, {u"A\n", 56}, {u"A\nB", 56}, {u"A\tB", 76}};
  for (const Case& c : cases) {
    BoxSpec s;
    s.text = c.text;
    s.position = 6;  // left, bottom
    const Laid l = lay_out(memory_with(s));
    ASSERT_EQ(l.message, "");
    EXPECT_EQ(quad(l.layout, 0, 0)[1], c.y0) << c.text.size();
  }
}

// Two advances of 12 make a line of 24, so the pen starts at -12 and the bearing takes the quad to
// -13.
TEST(TextLayout, CentresALineOnTheOrigin) {
  BoxSpec s;
  s.base = 4;
  s.position = 4;
  const Laid l = lay_out(memory_with(s));
  ASSERT_EQ(l.message, "");
  EXPECT_EQ(quad(l.layout, 0, 0)[0], -13);  // the line of 24 starts at -12
  EXPECT_EQ(quad(l.layout, 0, 0)[1], -10);  // the block of 20 in the middle
}

// The box has no text and base 8, yet the label comes out centred as in the test above: its own
// placement replaces the box's. Position and scale go into the matrix and not the vertices, so the
// first corner lands at 10 + 2 * -13 = -16.
TEST(TextLayout, ALabelTakesThePlaceOfTheText) {
  BoxSpec s;
  s.text = u"";
  GuestMemory& m = memory_with(s);
  m.put8(kBox + 204, 8);
  WiiMenuTextLabel label{{u'A', u'B'}, 10, 20, 2};
  Laid l = lay_out(m, &label);
  ASSERT_EQ(l.message, "");
  EXPECT_EQ(quad(l.layout, 0, 0), (std::array<float, 4>{-13, -10, -3, 14}));
  const auto& mv = l.layout.batches[0].draw.draw.model_view;
  EXPECT_EQ(mv[0][0], 2);
  EXPECT_EQ(mv[1][1], 2);
  EXPECT_EQ(mv[0][3], 10);
  EXPECT_EQ(mv[1][3], 20);

  // Each row breaks one rule: a scale of 0, a scale of 4.5, an infinite position, and 32
  // characters that fill the buffer and leave no terminator.
  for (auto [x, scale, units] : {std::tuple{10.0f, 0.0f, 2},
                                 {10.0f, 4.5f, 2},
                                 {std::numeric_limits<float>::infinity(), 1.0f, 2},
                                 {10.0f, 1.0f, 32}}) {
    WiiMenuTextLabel bad{};
    for (int i = 0; i < units; ++i) bad.text[i] = u'A';
    bad.x = x;
    bad.scale = scale;
    l = lay_out(m, &bad);
    EXPECT_EQ(l.message, units == 32 ? "Unterminated Menu label" : "Invalid Menu label placement");
  }
}

TEST(TextLayout, NothingToDrawIsNotARefusal) {
  // The length, the font, the material and the text pointer in turn. Each missing part gives an
  // empty layout without a message, so a caller can tell nothing to draw from bad data.
  for (u32 field : {250u, 224u, 40u, 212u}) {
    GuestMemory& m = memory_with(BoxSpec{});
    m.put32(kBox + field, 0);
    if (field == 250) m.put16(kBox + 250, 0);
    const Laid l = lay_out(m);
    EXPECT_EQ(l.message, "") << field;
    EXPECT_EQ(l.layout.count, 0u) << field;
  }
  // An empty text is not read: its buffer may point anywhere.
  GuestMemory& m = memory_with(BoxSpec{.text = u""});
  m.put32(kBox + 212, 0x7F000000);
  const Laid l = lay_out(m);
  EXPECT_EQ(l.message, "");
  EXPECT_EQ(l.layout.count, 0u);
}

// Text is laid out with y growing downward. When the value at 56 is above the one at 64, y grows
// upward on the screen and the matrix has to negate it; 240 against 480 is a downward view again.
TEST(TextLayout, FlipsTheMatrixForAnUpwardView) {
  GuestMemory& m = memory_with(BoxSpec{});
  m.putf(kDrawInfo + 56, 240);
  m.putf(kDrawInfo + 64, -240);
  EXPECT_EQ(lay_out(m).layout.batches[0].draw.draw.model_view[1][1], -1);
  m.putf(kDrawInfo + 64, 480);
  EXPECT_EQ(lay_out(m).layout.batches[0].draw.draw.model_view[1][1], 1);
}

// With A at 0 and B at 255 a blend by the texel would darken the glyph edges. For format 0 the
// layout raises A's colour to white and leaves its alpha at 0, so the texel changes only the
// coverage; format 3 keeps A as it is.
TEST(TextLayout, AnIdentityMappingOverAnIntensityFontDrawsWhite) {
  for (u16 format : {0, 3}) {
    GuestMemory& m = memory_with(BoxSpec{});
    m.put16(kSheets + 10, format);
    m.put32(kSheets + 4, 16384);
    for (u32 k = 0; k < 4; ++k) m.put16(kTextMaterial + 36 + 2 * k, 0);
    for (u32 k = 0; k < 4; ++k) m.put16(kTextMaterial + 44 + 2 * k, 255);
    // The registers are signed: -5 is clamped to 0 before the test for an identity mapping, so it
    // still counts as one.
    m.put16(kTextMaterial + 36, static_cast<u16>(-5));  // negative is still 0
    const Laid l = lay_out(m);
    ASSERT_EQ(l.message, "") << format;
    const GcWiiNativeGuiDraw& d = l.layout.batches[0].draw;
    const u32 rgb = format == 0 ? 255 : 0;
    EXPECT_EQ(d.color1.r, rgb) << format;
    EXPECT_EQ(d.color1.b, rgb);
    EXPECT_EQ(d.color1.a, 0u);
    EXPECT_EQ(d.color2.r, 255u);
  }
}

// Indices are 16 bits wide. 16383 quads make 65532 vertices with a last index of 65531; the
// 16384th quad would reach index 65535 and goes to a second batch.
TEST(TextLayout, ABatchHoldsAtMost65532Vertices) {
  BoxSpec s;
  // Wide enough that no line breaks: the text is 16384 * 12 = 196608 wide.
  s.width = 1e9f;
  s.text = std::u16string(16384, u'A');
  const Laid l = lay_out(memory_with(s));
  ASSERT_EQ(l.message, "");
  ASSERT_EQ(l.layout.count, 2u);
  EXPECT_EQ(l.layout.batches[0].vertices.size(), 65532u * 9);
  EXPECT_EQ(l.layout.batches[0].indices.back(), 65531);
  EXPECT_EQ(l.layout.batches[1].vertices.size(), 4u * 9);
  EXPECT_EQ(l.layout.glyphs, 16384u);
  // A texture that comes back after another starts a batch of its own.
  s.width = 200;
  // J is on the other sheet. The two A quads are not merged, which keeps the quads in text order.
  s.text = u"AJA";
  EXPECT_EQ(lay_out(memory_with(s)).layout.count, 3u);
}

// Replaces the characters and both lengths and leaves the rest of the box alone, so a later draw
// differs by its text alone.
void set_text(GuestMemory& m, const std::u16string& text) {
  m.put16(kBox + 248, static_cast<u16>(2 * text.size()));
  m.put16(kBox + 250, static_cast<u16>(text.size()));
  for (u32 i = 0; i < text.size(); ++i) m.put16(kText + 2 * i, text[i]);
}

// Each change breaks one thing in a box that is otherwise good, so the message names that thing.
// The buffer case holds 3 bytes for two characters that need 4, 0x7F800000 is infinity, and the
// unmapped text starts two bytes before the end of main memory, so its second character lies
// outside.
TEST(TextLayout, Refusals) {
  struct Case {
    const char* name;
    void (*change)(GuestMemory&);
    const char* message;
  } cases[] = {
      {"class", [](GuestMemory& m) { m.put32(kBox, kClasses.picture); }, "Unbound Menu TextBox class"},
      {"material", [](GuestMemory& m) { m.put32(kTextMaterial, 0x1234); }, "Unbound Menu text material"},
      {"tags", [](GuestMemory& m) { m.put32(kBox + 244, 0x80000000); },
       "Custom Menu text tags require a native adapter"},
      {"buffer", [](GuestMemory& m) { m.put16(kBox + 248, 3); }, "Text length exceeds buffer"},
      {"origin", [](GuestMemory& m) { m.put8(kBox + 252, 9); }, "Invalid Menu text origin"},
      {"width", [](GuestMemory& m) { m.putf(kBox + 76, -1); }, "Invalid Menu text pane dimensions"},
      {"size", [](GuestMemory& m) { m.putf(kBox + 228, -20); }, "Invalid Menu font scale"},
      {"nonfinite", [](GuestMemory& m) { m.put32(kBox + 236, 0x7F800000); }, "Nonfinite Menu text input"},
      {"unmapped text", [](GuestMemory& m) { m.put32(kBox + 212, 0x817FFFFE); }, "Unreadable Menu text object"},
      {"font", [](GuestMemory& m) { m.put8(kInfo + 7, 0); }, "Menu text requires UTF-16 font encoding"},
      {"tab",
       [](GuestMemory& m) {
         // The stops are 80 * 5e-32 = 4e-30 apart while the spacing has moved the pen by at least
         // 1, so the number of the next stop is beyond 1e29, far outside an integer's range.
         set_text(m, u"AA\t");
         m.putf(kBox + 228, 1e-30f);  // tab stops far closer together than the spacing
         m.putf(kBox + 240, 1);
       },
       "Excessive Menu tab position"},
  };
  for (const Case& c : cases) {
    GuestMemory& m = memory_with(BoxSpec{});
    c.change(m);
    EXPECT_EQ(lay_out(m).message, c.message) << c.name;
  }
  WiiMenuView deep = plain_view();
  deep.depth_flags = kGcWiiNativeDrawDepthTest;
  deep.depth_function = 5;
  EXPECT_EQ(lay_out(memory_with(BoxSpec{}), nullptr, deep).message, "Unsupported text depth comparison");
}

using TextContext = std::unique_ptr<WiiMenuTextNative, void (*)(WiiMenuTextNative*)>;

// Clears the recorder first, so mesh numbers start at 1 in each test. The caller owns `access` and
// declares it before the context, so it outlives the context that was given its address.
TextContext text_context(GuestMemory& m, WiiMenuGuestAccess& access) {
  recorder() = Recorder{};
  access = m.access();
  return {wii_menu_text_create(&access, &kRender, &kGui), wii_menu_text_destroy};
}

// Each batch keeps its mesh while its contents stay the same, so the second draw submits twice and
// uploads nothing.
TEST(TextContext, UploadsOnlyTheBatchesThatChanged) {
  BoxSpec s;
  s.text = u"AJ";  // two sheets: two batches
  GuestMemory& m = memory_with(s);
  WiiMenuGuestAccess access;
  TextContext c = text_context(m, access);
  ASSERT_NE(c, nullptr);
  const WiiMenuView view = plain_view();
  ASSERT_EQ(wii_menu_text_draw(c.get(), kBox, kDrawInfo, &view), 1) << c->status.last_message;
  ASSERT_EQ(wii_menu_text_draw(c.get(), kBox, kDrawInfo, &view), 1);
  EXPECT_EQ(recorder().calls,
            (std::vector<std::string>{"create mesh", "create mesh", "draw gui", "draw gui", "draw gui", "draw gui"}));
  // A's batch is as before and keeps mesh 1; K's replaces mesh 2. The new mesh is made before the
  // old one is destroyed.
  set_text(m, u"AK");
  recorder().calls.clear();
  ASSERT_EQ(wii_menu_text_draw(c.get(), kBox, kDrawInfo, &view), 1);
  EXPECT_EQ(recorder().calls, (std::vector<std::string>{"create mesh", "destroy 2", "draw gui", "draw gui"}));
  // A and B share a sheet, so one batch is left: mesh 4 replaces mesh 1, and mesh 3 goes because
  // no batch stands in its place.
  set_text(m, u"AB");
  recorder().calls.clear();
  ASSERT_EQ(wii_menu_text_draw(c.get(), kBox, kDrawInfo, &view), 1);
  EXPECT_EQ(recorder().calls, (std::vector<std::string>{"create mesh", "destroy 1", "destroy 3", "draw gui"}));
  WiiMenuTextStatus status{};
  wii_menu_text_status(c.get(), &status);
  // Four calls of two glyphs each; 2 + 2 + 2 + 1 submissions; 2 + 0 + 1 + 1 uploads.
  EXPECT_EQ(status.draw_calls, 4u);
  EXPECT_EQ(status.glyphs_drawn, 8u);
  EXPECT_EQ(status.draws_submitted, 7u);
  EXPECT_EQ(status.meshes_uploaded, 4u);
  EXPECT_EQ(status.rejections, 0u);
}

// The same box is drawn as text, as a label and as text again. Under one shared key each draw
// would replace the other's mesh; two meshes at the end show that it does not happen.
TEST(TextContext, KeepsLabelAndTextMeshesApartAndForgetsBoth) {
  GuestMemory& m = memory_with(BoxSpec{});
  WiiMenuGuestAccess access;
  TextContext c = text_context(m, access);
  const WiiMenuView view = plain_view();
  const WiiMenuTextLabel label{{u'A'}, 0, 0, 1};
  ASSERT_EQ(wii_menu_text_draw(c.get(), kBox, kDrawInfo, &view), 1);
  ASSERT_EQ(wii_menu_text_draw_label(c.get(), kBox, kDrawInfo, &view, &label), 1) << c->status.last_message;
  ASSERT_EQ(wii_menu_text_draw(c.get(), kBox, kDrawInfo, &view), 1);
  EXPECT_EQ(recorder().meshes.size(), 2u);
  const WiiMenuTextStatus before = c->status;
  // A missing label is turned down before anything is counted: the whole status, message included,
  // stays the same.
  EXPECT_EQ(wii_menu_text_draw_label(c.get(), kBox, kDrawInfo, &view, nullptr), 0);
  EXPECT_EQ(std::memcmp(&before, &c->status, sizeof before), 0);
  wii_menu_text_forget(c.get(), kBox);
  EXPECT_EQ(recorder().destroyed, (std::vector<u64>{1, 2}));
  EXPECT_TRUE(c->meshes.empty());
}

// Return values: 1 is drawn, 0 is refused input, -1 is a failure of the renderer. Both of the
// latter count as rejections and as draw calls.
TEST(TextContext, RefusalsLeaveTheMeshesAndFailuresAreCounted) {
  GuestMemory& m = memory_with(BoxSpec{});
  WiiMenuGuestAccess access;
  TextContext c = text_context(m, access);
  const WiiMenuView view = plain_view();
  ASSERT_EQ(wii_menu_text_draw(c.get(), kBox, kDrawInfo, &view), 1);
  m.put32(kBox + 244, 1);
  EXPECT_EQ(wii_menu_text_draw(c.get(), kBox, kDrawInfo, &view), 0);
  EXPECT_STREQ(c->status.last_message, "Custom Menu text tags require a native adapter");
  EXPECT_EQ(c->status.rejections, 1u);
  EXPECT_EQ(c->status.draw_calls, 2u);
  EXPECT_TRUE(recorder().destroyed.empty());
  m.put32(kBox + 244, 0);
  recorder().refuse_draw = true;
  EXPECT_EQ(wii_menu_text_draw(c.get(), kBox, kDrawInfo, &view), -1);
  EXPECT_STREQ(c->status.last_message, "Native text submission failed");
  recorder().refuse_draw = false;
  // The text has to change here: with the old text the mesh would be reused and the refused
  // creation never reached.
  set_text(m, u"BB");
  recorder().refuse_create = true;
  EXPECT_EQ(wii_menu_text_draw(c.get(), kBox, kDrawInfo, &view), -1);
  EXPECT_STREQ(c->status.last_message, "Native text mesh upload failed");
  EXPECT_EQ(c->status.rejections, 3u);
  // Without a context or a view the call ends before the counters, so the count stays at 4.
  EXPECT_EQ(wii_menu_text_draw(nullptr, kBox, kDrawInfo, &view), 0);
  EXPECT_EQ(wii_menu_text_draw(c.get(), kBox, kDrawInfo, nullptr), 0);
  EXPECT_EQ(c->status.draw_calls, 4u);
  char message[64];
  EXPECT_EQ(wii_menu_text_validate(&access, kBox, kDrawInfo, nullptr, message, sizeof message), 0);
  EXPECT_STREQ(message, "Missing Menu text input");
  EXPECT_EQ(wii_menu_text_validate(&access, kBox, kDrawInfo, &view, message, sizeof message), 1);
}

constexpr u32 kWriter = 0x80140000;
constexpr u32 kGlyph = 0x80141000;

// Writes a writer record and one glyph record. The glyph is 12 wide and 20 high, and its cell
// starts at x 32, y 0 of a 64 x 32 sheet.
void writer(GuestMemory& m, float scale = 1, u32 filter = 1) {
  // Corner colours in the order top left, top right, bottom left, bottom right. The prepared quad
  // goes around the corners, so the last two change places there.
  m.put(kWriter + 8, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128});
  m.putf(kWriter + 36, scale);
  m.putf(kWriter + 40, scale);
  m.put32(kWriter + 56, filter);
  m.put32(kWriter + 60, filter);
  m.put32(kGlyph, kTexels);
  m.put(kGlyph + 4, {0, 12, 14, 20});
  m.put32(kGlyph + 8, 5);
  const u16 geometry[] = {64, 32, 32, 0};
  for (u32 i = 0; i < 4; ++i) m.put16(kGlyph + 12 + 2 * i, geometry[i]);
}

constexpr float kIdentityModel[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
constexpr WiiMenuCharWriterStyle kStyle{{0, 0, 0, 0}, {255, 255, 255, 255}, 0};

TEST(CharWriterDraw, PreparesAQuadFromTheWritersGlyph) {
  GuestMemory m;
  writer(m, 2, 0);
  const WiiMenuGuestAccess access = m.access();
  const WiiMenuView view = plain_view();
  const float position[3] = {10, 20, 0.5f};
  WiiMenuPicture p{};
  char message[96];
  ASSERT_EQ(wii_menu_charwriter_prepare(&access, kWriter, kGlyph, position, &view, kIdentityModel, &kStyle, &p, message,
                                        sizeof message),
            1)
      << message;
  const float expected[4][9] = {{10, 20, 0.5f, 1, 0, 0, 1, 0.5f, 0},
                                {34, 20, 0.5f, 0, 1, 0, 1, 0.6875f, 0},
                                {34, 60, 0.5f, 1, 1, 1, 128 / 255.0f, 0.6875f, 0.625f},
                                {10, 60, 0.5f, 0, 0, 1, 1, 0.5f, 0.625f}};
  EXPECT_EQ(std::memcmp(p.vertices, expected, sizeof expected), 0);
  EXPECT_EQ(p.gui, 1);
  EXPECT_EQ(p.draw.texture.filter, 0u);  // the writer's, not the lookup's
  EXPECT_EQ(p.color2.a, 255);

  // The style is part of a case because the material comes from the caller and not from guest
  // memory. The cases are two filters that differ, a width of 3e38 * 12 that overflows a float, a
  // channel above 255, and a cell from 60 to 72 on a sheet 64 wide.
  struct Case {
    void (*change)(GuestMemory&);
    WiiMenuCharWriterStyle style;
    const char* message;
  } cases[] = {
      {[](GuestMemory& g) { g.put32(kWriter + 60, 0); }, kStyle, "Unsupported CharWriter texture filters"},
      {[](GuestMemory& g) { g.putf(kWriter + 36, 3e38f); }, kStyle, "Excessive CharWriter geometry"},
      {[](GuestMemory&) {}, {{0, 0, 0, 0}, {256, 255, 255, 255}, 0}, "Invalid CharWriter material"},
      {[](GuestMemory& g) { g.put16(kGlyph + 16, 60); }, kStyle, "CharWriter glyph outside sheet"},
  };
  for (const Case& c : cases) {
    GuestMemory g;
    writer(g);
    c.change(g);
    const WiiMenuGuestAccess a = g.access();
    EXPECT_EQ(wii_menu_charwriter_prepare(&a, kWriter, kGlyph, position, &view, kIdentityModel, &c.style, &p, message,
                                          sizeof message),
              0);
    EXPECT_STREQ(message, c.message);
  }
  EXPECT_EQ(wii_menu_charwriter_validate(&access, kWriter, message, sizeof message), 1);
  // The record would start 16 bytes before the end of main memory, and its scales at 36 lie past
  // it.
  EXPECT_EQ(wii_menu_charwriter_validate(&access, 0x817FFFF0, message, sizeof message), 0);
  EXPECT_STREQ(message, "Unreadable Menu text object");
}

// The cache is keyed by the quad's contents, so the same glyph at another x is another mesh. It
// holds 4096 and then drops the entry with the smallest key, not the oldest or least used.
TEST(CharWriterDraw, CachesOneMeshPerQuadAndEvictsTheSmallest) {
  GuestMemory m;
  font(m);
  writer(m);
  WiiMenuGuestAccess access;
  TextContext c = text_context(m, access);
  const WiiMenuView view = plain_view();
  auto draw = [&](float x) {
    const float position[3] = {x, 0, 0};
    return wii_menu_charwriter_draw(c.get(), kWriter, kGlyph, position, &view, kIdentityModel, &kStyle);
  };
  ASSERT_EQ(draw(0), 1) << c->status.last_message;
  ASSERT_EQ(draw(0), 1);
  EXPECT_EQ(c->status.meshes_uploaded, 1u);
  // x 0 is already cached, so these 4095 draws fill the cache exactly, with nothing destroyed yet.
  for (u32 x = 1; x < 4096; ++x) ASSERT_EQ(draw(static_cast<float>(x)), 1);
  EXPECT_EQ(c->charwriter.size(), 4096u);
  EXPECT_TRUE(recorder().destroyed.empty());
  ASSERT_EQ(draw(5000), 1);
  EXPECT_EQ(recorder().destroyed, (std::vector<u64>{1}));  // x 0 has the smallest first word
  EXPECT_EQ(c->charwriter.size(), 4096u);
  // Two draws at x 0, 4095 in the loop and one at 5000; repeated draws count too.
  EXPECT_EQ(c->status.glyphs_drawn, 4098u);
  EXPECT_EQ(c->status.draws_submitted, 4098u);
  // The cache is full, so this draw would need room. The failed upload comes before the eviction,
  // so no cached mesh is lost for it.
  recorder().refuse_create = true;
  EXPECT_EQ(draw(6000), -1);
  EXPECT_STREQ(c->status.last_message, "CharWriter mesh upload failed");
  EXPECT_EQ(c->charwriter.size(), 4096u);
  EXPECT_EQ(recorder().destroyed.size(), 1u);
}

}  // namespace

/*
 * Draws small shapes with known corners and checks chosen pixels against colours worked out by
 * hand. A case bundles optional GX calls, a raw command stream and a list of probes; cases()
 * builds the table and the single test runs it, setting the state up afresh for each case so that
 * a cull mode or line width does not carry over. The helpers before the table build the streams in
 * different vertex layouts, and the bytes they write must agree with the descriptor and format
 * they announce. Probes lie inside the shapes and often just outside, so size and position are
 * tested along with colour.
 */
#include <cmath>
#include <cstdlib>
#include <functional>

#include "picture_fixture.hpp"
#include "renderer/orlith/gx/api/gx_api.hpp"
#include "renderer/orlith/gx/command_processor.hpp"
#include "renderer/orlith/gx/enums.hpp"
#include "renderer/orlith/gx/fifo_buffer.hpp"

namespace gx_picture {
namespace {

namespace gx = orlith::gx;
using sablon::test::GxStream;

// Probes are compared without alpha, so the alpha of these constants has no effect on a result.
constexpr Rgba kClear{16, 32, 48, 0};
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};
constexpr Rgba kGreen{0, 255, 0, 255};

// Descriptor and format 0 of the plain cases: position as three floats, colour 0 as RGBA8, both direct.
GxStream plain_layout() {
  GxStream s = PictureTest::framing();
  s.vertex_descriptor(1u << 9 | 1u << 13, 0).vertex_format(0, 1u | 4u << 1 | 1u << 13 | 5u << 14);
  return s;
}

struct Point {
  float x, y;
};

// One draw in the plain layout; every vertex at depth z in one colour.
void draw(GxStream& s, std::uint8_t primitive, std::initializer_list<Point> points, Rgba colour, float z = -0.5f) {
  // The stream must already hold plain_layout, since the 16 bytes written per vertex carry no
  // description of themselves.
  s.draw(primitive, 0, static_cast<std::uint16_t>(points.size()));
  for (const Point& p : points) s.f32(p.x).f32(p.y).f32(z).u8(colour.r).u8(colour.g).u8(colour.b).u8(colour.a);
}

struct Probe {
  std::uint32_t x, y;
  Rgba colour;
};

// An empty setup is skipped. The tolerance is the largest difference allowed per colour channel;
// at its default of 0 a probe must match exactly.
struct Case {
  const char* name;
  std::function<void()> setup;  // programming-interface calls before the stream
  GxStream stream;
  std::vector<Probe> probes;
  int tolerance = 0;
};

GxStream plain(const std::function<void(GxStream&)>& body) {
  GxStream s = plain_layout();
  body(s);
  return s;
}

// As the cases use the modes, 0 keeps both windings, 1 drops the front faces, 2 drops the back
// faces and 3 drops everything.
void set_cull(std::uint32_t mode) { GXSetCullMode(mode); }

// A clockwise triangle on screen (front facing) and an anticlockwise one (back facing).
GxStream two_windings() {
  return plain([](GxStream& s) {
    draw(s, GX_TRIANGLES, {{100, 100}, {200, 100}, {100, 200}}, kRed);
    draw(s, GX_TRIANGLES, {{300, 100}, {300, 200}, {400, 100}}, kBlue);
  });
}
const std::vector<Probe> kFrontProbe = {{120, 120, kRed}};
const std::vector<Probe> kBackProbe = {{320, 120, kBlue}};

// Near red (z -0.9) and far blue (z -0.1) squares overlapping in 150..200; the order decides which
// draws second.
GxStream overlap(bool near_first) {
  return plain([near_first](GxStream& s) {
    const auto near = [&] { draw(s, GX_QUADS, {{100, 100}, {200, 100}, {200, 200}, {100, 200}}, kRed, -0.9f); };
    const auto far = [&] { draw(s, GX_QUADS, {{150, 100}, {250, 100}, {250, 200}, {150, 200}}, kBlue, -0.1f); };
    if (near_first) {
      near();
      far();
    } else {
      far();
      near();
    }
  });
}

// A square 100..200 whose positions use the given component type, count and fraction bits.
GxStream square_in(std::uint32_t type, bool xyz, std::uint32_t frac, float lo = 100, float hi = 200) {
  GxStream s = PictureTest::framing();
  s.vertex_descriptor(1u << 9 | 1u << 13, 0)
      .vertex_format(0, (xyz ? 1u : 0u) | type << 1 | frac << 4 | 1u << 13 | 5u << 14);
  s.draw(GX_QUADS, 0, 4);
  for (const Point& p : {Point{lo, lo}, Point{hi, lo}, Point{hi, hi}, Point{lo, hi}}) {
    for (const float v : {p.x, p.y}) {
      // An integer position is the coordinate times two to the power of frac: with four fraction
      // bits 200 is sent as 3200. The result must fit the component type, which is why the s8 case
      // runs from 20 to 60: 60 with one fraction bit is 120, while 200 would exceed 127 even
      // unscaled.
      const float scaled = v * static_cast<float>(1u << frac);
      switch (type) {
        case 0: s.u8(static_cast<std::uint8_t>(scaled)); break;
        case 1: s.u8(static_cast<std::uint8_t>(static_cast<std::int8_t>(scaled))); break;
        case 2: s.u16(static_cast<std::uint16_t>(scaled)); break;
        case 3: s.u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(scaled))); break;
        default: s.f32(v);
      }
    }
    // Integer types send a z of 0 and floats send -0.5. The width written has to match the
    // component type, or the colour and the following vertices are read from the wrong place.
    if (xyz) {
      if (type == 4) {
        s.f32(-0.5f);
      } else if (type <= 1) {
        s.u8(0);
      } else {
        s.u16(0);
      }
    }
    s.u8(0).u8(255).u8(0).u8(255);
  }
  return s;
}

// A square whose colour 0 is given in the colour type's own encoding.
GxStream square_coloured(std::uint32_t type, std::initializer_list<std::uint8_t> colour) {
  GxStream s = PictureTest::framing();
  // Types 0 and 1 carry no alpha and are announced with a component count of 0, the others with 1.
  // The colour list must have the length of its type: two bytes for types 0 and 3, three for 1 and
  // 4, four for 2 and 5.
  s.vertex_descriptor(1u << 9 | 1u << 13, 0)
      .vertex_format(0, 1u | 4u << 1 | (type == 0 || type == 1 ? 0u : 1u) << 13 | type << 14);
  s.draw(GX_QUADS, 0, 4);
  for (const Point& p : {Point{100, 100}, Point{200, 100}, Point{200, 200}, Point{100, 200}}) {
    s.f32(p.x).f32(p.y).f32(-0.5f);
    for (const std::uint8_t b : colour) s.u8(b);
  }
  return s;
}

// A red square 100..200 drawn through the guest's XF viewport (sx, sy, sz, ox, oy, oz): after the framing,
// or with no projection loaded, when the viewport alone places the draw.
GxStream square_through(std::initializer_list<float> viewport, bool framed = true) {
  GxStream s;
  if (framed) s = PictureTest::framing();
  // Written after the framing, so that these values are the ones in force when the square is
  // drawn.
  s.xf_floats(0x101A, viewport);
  s.vertex_descriptor(1u << 9 | 1u << 13, 0).vertex_format(0, 1u | 4u << 1 | 1u << 13 | 5u << 14);
  draw(s, GX_QUADS, {{100, 100}, {200, 100}, {200, 200}, {100, 200}}, kRed);
  return s;
}

// Nearest byte for v out of max, which must not be zero: 21 of 31 gives 173. Widening by bit
// replication can differ by one, as 51 of 63 gives 206 here but 204 | 3 = 207 there, so the cases
// with packed fields allow a tolerance of 1.
std::uint8_t unorm(unsigned v, unsigned max) { return static_cast<std::uint8_t>(std::lround(255.0 * v / max)); }

std::vector<Case> cases() {
  std::vector<Case> all;
  // The point (190, 190) is inside the bounding box but beyond the slanted edge x + y = 300, so a
  // triangle filled as a square would fail.
  all.push_back({"triangles",
                 {},
                 plain([](GxStream& s) { draw(s, GX_TRIANGLES, {{100, 100}, {200, 100}, {100, 200}}, kRed); }),
                 {{120, 120, kRed}, {190, 190, kClear}, {99, 150, kClear}}});
  all.push_back({"quads",
                 {},
                 plain([](GxStream& s) { draw(s, GX_QUADS, {{100, 100}, {200, 100}, {200, 200}, {100, 200}}, kRed); }),
                 {{101, 101, kRed}, {198, 198, kRed}, {150, 201, kClear}, {201, 150, kClear}}});
  all.push_back(
      {"triangle strip",
       {},
       plain([](GxStream& s) { draw(s, GX_TRIANGLESTRIP, {{100, 100}, {200, 100}, {100, 200}, {200, 200}}, kRed); }),
       {{110, 110, kRed}, {190, 190, kRed}, {150, 205, kClear}}});
  // Centre, then four corners: three of the four triangles, the left one is missing.
  all.push_back({"triangle fan",
                 {},
                 plain([](GxStream& s) {
                   draw(s, GX_TRIANGLEFAN, {{150, 150}, {100, 100}, {200, 100}, {200, 200}, {100, 200}}, kRed);
                 }),
                 {{150, 110, kRed}, {190, 150, kRed}, {150, 190, kRed}, {110, 150, kClear}}});
  // Lines ten pixels wide (60 sixths), not extended past their ends.
  all.push_back({"lines",
                 [] { GXSetLineWidth(60, 0); },
                 plain([](GxStream& s) { draw(s, GX_LINES, {{100, 150}, {300, 150}, {100, 250}, {300, 250}}, kRed); }),
                 {{200, 146, kRed},
                  {200, 153, kRed},
                  {200, 158, kClear},
                  {200, 250, kRed},
                  {305, 150, kClear},
                  {200, 200, kClear}}});
  // Thirty sixths are five pixels, so the first segment covers y from 97.5 to 102.5: row 101 is
  // red and row 106 is clear. The point (200, 200) lies on the line from the last vertex back to
  // the first, so a strip that closed itself would be caught.
  all.push_back({"line strip",
                 [] { GXSetLineWidth(30, 0); },
                 plain([](GxStream& s) { draw(s, GX_LINESTRIP, {{100, 100}, {300, 100}, {300, 300}}, kRed); }),
                 {{200, 101, kRed}, {301, 200, kRed}, {200, 106, kClear}, {200, 200, kClear}}});
  // Sixty sixths are ten pixels, so the first point fills 195 to 205 in both directions. The probe
  // at (300, 250) is halfway between the two points and shows that they are not joined.
  all.push_back({"points",
                 [] { GXSetPointSize(60, 0); },
                 plain([](GxStream& s) { draw(s, GX_POINTS, {{200, 200}, {400, 300}}, kRed); }),
                 {{196, 196, kRed}, {204, 204, kRed}, {207, 200, kClear}, {400, 300, kRed}, {300, 250, kClear}}});
  all.push_back({"cull none", [] { set_cull(0); }, two_windings(), {{120, 120, kRed}, {320, 120, kBlue}}});
  all.push_back({"cull back", [] { set_cull(2); }, two_windings(), {{120, 120, kRed}, {320, 120, kClear}}});
  all.push_back({"cull front", [] { set_cull(1); }, two_windings(), {{120, 120, kClear}, {320, 120, kBlue}}});
  all.push_back({"cull all", [] { set_cull(3); }, two_windings(), {{120, 120, kClear}, {320, 120, kClear}}});
  // Lines and points have no facing: back-face culling keeps them, culling everything drops them.
  const auto wide_line = [](GxStream& s) { draw(s, GX_LINES, {{100, 150}, {300, 150}}, kRed); };
  const auto wide_point = [](GxStream& s) { draw(s, GX_POINTS, {{200, 200}}, kRed); };
  all.push_back({"line, cull back",
                 [] {
                   GXSetLineWidth(60, 0);
                   set_cull(2);
                 },
                 plain(wide_line),
                 {{200, 150, kRed}}});
  all.push_back({"line, cull all",
                 [] {
                   GXSetLineWidth(60, 0);
                   set_cull(3);
                 },
                 plain(wide_line),
                 {{200, 150, kClear}}});
  all.push_back({"point, cull all",
                 [] {
                   GXSetPointSize(60, 0);
                   set_cull(3);
                 },
                 plain(wide_point),
                 {{200, 200, kClear}}});
  // Red must win the overlap in this drawing order and in the reverse one of the next case, so the
  // result comes from depth and not from order.
  all.push_back({"depth less-equal, near first",
                 [] { GXSetZMode(1, 3, 1); },
                 overlap(true),
                 {{175, 150, kRed}, {225, 150, kBlue}, {125, 150, kRed}}});
  all.push_back({"depth less-equal, far first",
                 [] { GXSetZMode(1, 3, 1); },
                 overlap(false),
                 {{175, 150, kRed}, {225, 150, kBlue}}});
  all.push_back({"depth greater, near first",
                 [] {
                   // A clear depth of 0 lets the near square pass the greater test; the far square
                   // then passes against it and covers the overlap. The next case keeps the far
                   // clear depth, against which neither square passes.
                   GXSetZMode(1, 4, 1);
                   GXSetCopyClear({16, 32, 48, 255}, 0);
                 },
                 overlap(true),
                 {{175, 150, kBlue}, {125, 150, kRed}}});
  all.push_back({"depth greater against the far clear depth",
                 [] { GXSetZMode(1, 4, 1); },
                 overlap(true),
                 {{175, 150, kClear}, {125, 150, kClear}}});
  all.push_back({"depth test off", [] { GXSetZMode(0, 3, 1); }, overlap(false), {{175, 150, kRed}}});
  // The near square leaves no depth behind, so the far one, drawn second, passes against the clear
  // depth and covers it.
  all.push_back({"depth without updates", [] { GXSetZMode(1, 3, 0); }, overlap(true), {{175, 150, kBlue}}});
  // Position component types and counts; the fraction bits scale integers back.
  const Probe inside{150, 150, kGreen}, outside{205, 150, kClear};
  all.push_back({"position u8", {}, square_in(0, true, 0), {inside, outside}});
  all.push_back(
      {"position s8 with one fraction bit", {}, square_in(1, true, 1, 20, 60), {{40, 40, kGreen}, {65, 40, kClear}}});
  all.push_back({"position u16 with four fraction bits", {}, square_in(2, true, 4), {inside, outside}});
  all.push_back({"position s16 xy with two fraction bits", {}, square_in(3, false, 2), {inside, outside}});
  all.push_back({"position f32 xy", {}, square_in(4, false, 0), {inside, outside}});
  // Colour types: 565 and the 4- and 6-bit types scale each field to the byte range.
  all.push_back({"colour rgb565",
                 {},
                 square_coloured(0, {0xAE, 0x6E}),
                 {{150, 150, {unorm(21, 31), unorm(51, 63), unorm(14, 31), 255}}},
                 1});
  all.push_back({"colour rgb8", {}, square_coloured(1, {12, 34, 56}), {{150, 150, {12, 34, 56, 255}}}});
  all.push_back({"colour rgbx8", {}, square_coloured(2, {78, 90, 12, 0}), {{150, 150, {78, 90, 12, 255}}}});
  all.push_back({"colour rgba4",
                 {},
                 square_coloured(3, {0x9C, 0x3F}),
                 {{150, 150, {unorm(9, 15), unorm(12, 15), unorm(3, 15), 255}}},
                 1});
  // Fields are taken from the highest bit down: 0xA596FF splits into 0x29, 0x19, 0x1B and 0x3F,
  // six bits each, just as 0x9C3F above splits into 9, 12, 3 and 15.
  all.push_back({"colour rgba6",
                 {},
                 square_coloured(4, {0xA5, 0x96, 0xFF}),
                 {{150, 150, {unorm(0x29, 63), unorm(0x19, 63), unorm(0x1B, 63), 255}}},
                 1});
  all.push_back({"colour rgba8", {}, square_coloured(5, {200, 150, 100, 255}), {{150, 150, {200, 150, 100, 255}}}});
  // Guest viewports the GPU would refuse as they stand: reversed or undefined depth bounds still draw, a
  // rectangle that is not a number draws nothing.
  const float nan = std::nanf("");
  const std::vector<Probe> square = {{150, 150, kRed}, {205, 150, kClear}};
  // Depth is the offset plus z times the scale, so the near bound is 8388607 + 8388607 = 16777214
  // and the far bound 8388607, near above far. The square at z = -0.5 lands between them at
  // 12582910.5.
  all.push_back({"viewport depth reversed", {}, square_through({320, -240, -8388607, 662, 582, 8388607}), square});
  all.push_back({"viewport depth not a number", {}, square_through({320, -240, 16777215, 662, 582, nan}), square});
  // Runs as a setup, after set_up_gx. The stream then leaves out the framing, so no projection is
  // loaded when the square is drawn.
  const auto no_projection = [] { morvik_orlith_retail_reset(); };
  all.push_back(
      {"viewport alone", no_projection, square_through({320, -240, 16777215, 662, 582, 16777215}, false), square});
  all.push_back({"viewport alone, width not a number",
                 no_projection,
                 square_through({nan, -240, 16777215, 662, 582, 16777215}, false),
                 {{150, 150, kClear}}});
  return all;
}

class GeometryPictureTest : public PictureTest {};

TEST_F(GeometryPictureTest, EveryPrimitiveComponentFormatWidthCullAndDepthModeDrawsTheWorkedOutPixels) {
  for (Case& c : cases()) {
    SCOPED_TRACE(c.name);
    set_up_gx();
    if (c.setup) c.setup();
    // The setup calls must be flushed and processed before the raw stream, or the draw would run
    // with the state from before them.
    GXFlush();
    gx::fifo::drain();
    const std::vector<Rgba> efb = draw_frame(c.stream.span());
    std::string name = c.name;
    // The name becomes part of a picture name, so blanks and commas turn into underscores; a comma
    // followed by a blank gives two of them, as in line__cull_back.
    for (char& ch : name) ch = ch == ' ' || ch == ',' ? '_' : ch;
    write_picture(efb, "geometry_" + name);
    for (const Probe& p : c.probes) {
      const Rgba got = pixel(efb, p.x, p.y);
      const auto near = [&](std::uint8_t a, std::uint8_t b) { return std::abs(int{a} - int{b}) <= c.tolerance; };
      EXPECT_TRUE(near(got.r, p.colour.r) && near(got.g, p.colour.g) && near(got.b, p.colour.b))
          << "at " << p.x << "," << p.y << ": " << got << ", worked out " << p.colour;
    }
  }
}

}  // namespace
}  // namespace gx_picture

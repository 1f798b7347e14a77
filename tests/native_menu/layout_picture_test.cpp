// Picture preparation: pane geometry, colours and matrices, texture objects and transforms, and the
// material family that draws each guest equation.
#include <gtest/gtest.h>

#include <memory>

#include "layout_fixture.hpp"
#include "native/menu/menu_layout_reader.hpp"

namespace {

using namespace layout_test;

// Each object has a region of its own, so a test can overwrite one without touching the others.
constexpr u32 kPane = 0x80100000;
constexpr u32 kMaterial = 0x80200000;
constexpr u32 kStorage = 0x80300000;
constexpr u32 kSets = 0x80400000;
constexpr u32 kPalette = 0x80500000;
constexpr u32 kInfo = 0x80010000;

// A result of 1 covers both a picture to draw and one to skip. Otherwise the message says why the
// pane was refused.
struct Prepared {
  int result;
  WiiMenuPicture picture;
  std::string message;
};

Prepared prepare(GuestMemory& m, const WiiMenuView& view = plain_view()) {
  const WiiMenuGuestAccess access = m.access();
  Prepared out{};
  // Filled beforehand so that a call which leaves the buffer alone cannot pass for success, which
  // the tests recognise by an empty message.
  char message[kWiiMenuMessageBytes] = "unset";
  out.result = wii_menu_picture_prepare(&access, kPane, kInfo, &view, &out.picture, message, sizeof message);
  out.message = message;
  return out;
}

PaneSpec pane_of(u32 material_address, u8 sets = 1) {
  PaneSpec s;
  s.material = material_address;
  s.sets = sets;
  s.set_storage = kSets;
  return s;
}

// A material with one texture map and nothing else: the plain family with a texture.
MaterialAt textured(GuestMemory& m, u32 format = 1, u32 width = 8, u32 height = 4, u32 sampler = 0) {
  // The material has a transform, but the default generator's matrix 60 does not use it. A test
  // must select matrix 30 to bring it in.
  const MaterialAt at = material(m, kMaterial, kStorage, Shape{.maps = 1, .srts = 1, .generators = 1});
  texture_object(m, at.textures, format, width, height, 0x00400000, sampler);
  picture_pane(m, kPane, pane_of(kMaterial));
  draw_info(m, kInfo);
  return at;
}

TEST(LayoutPicture, PlacesTheQuadByItsBasePosition) {
  // Positions 0, 4 and 8 are the diagonal of the three by three grid of base points, and 9 is the
  // first value past it. A width of zero is accepted, while a negative or infinite one is refused.
  struct Case {
    u8 position;
    float width;
    const char* message;
    float x0, y0;
  } cases[] = {
      {0, 100, "", 0, 0},
      {4, 100, "", -50, -20},
      {8, 100, "", -100, -40},
      {0, 0, "", 0, 0},
      {0, -1, "Invalid Wii Menu quad size"},
      {9, 100, "Invalid Wii Menu pane origin"},
      {0, std::bit_cast<float>(0x7F800000u), "Nonfinite Wii Menu geometry"},
  };
  for (const Case& c : cases) {
    // New memory for each case, so nothing from the case before can affect the result.
    GuestMemory m;
    material(m, kMaterial, kStorage, Shape{});
    PaneSpec s = pane_of(kMaterial);
    s.position = c.position;
    s.width = c.width;
    picture_pane(m, kPane, s);
    draw_info(m, kInfo);
    const Prepared p = prepare(m);
    EXPECT_EQ(p.message, c.message) << int{c.position} << " " << c.width;
    // A refused pane has no vertices worth checking.
    if (p.result != 1) continue;
    const auto& v = p.picture.vertices;
    EXPECT_EQ(v[0][0], c.x0);
    EXPECT_EQ(v[0][1], c.y0);
    // Vertices 0 and 2 are opposite corners. Vertex 1 shares its y with vertex 0, and vertex 3
    // shares its x, so the order goes round the quad.
    EXPECT_EQ(v[2][0], c.x0 + c.width);
    EXPECT_EQ(v[2][1], c.y0 + 40);
    EXPECT_EQ(v[1][1], c.y0);
    EXPECT_EQ(v[3][0], c.x0);
  }
}

TEST(LayoutPicture, SkipsAPaneWithoutMaterialAndRefusesOtherClasses) {
  GuestMemory m;
  picture_pane(m, kPane, pane_of(0));
  draw_info(m, kInfo);
  Prepared p = prepare(m);
  EXPECT_EQ(p.result, 1);
  // A pane without a material succeeds with nothing to draw.
  EXPECT_EQ(p.picture.skip, 1);
  // The material is still null here, so the class refusal shows that the pane's class is checked
  // before the skip.
  m.put32(kPane, kClasses.window);
  EXPECT_EQ(prepare(m).message, "Unbound Wii Menu pane class");
  m.put32(kPane, kClasses.picture);
  // Nothing was written at kMaterial, so its class word reads as zero and matches no material.
  picture_pane(m, kPane, pane_of(kMaterial));
  EXPECT_EQ(prepare(m).message, "Unbound Wii Menu material class");
}

TEST(LayoutPicture, ScalesAlphaByThePaneAndTakesColoursFromTheirSources) {
  GuestMemory m;
  const MaterialAt at = material(m, kMaterial, kStorage, Shape{.channel = true, .color = true});
  // Byte 0 selects the colour source and byte 1 the alpha source: 0 is the material, 1 the
  // vertices, and 2 is invalid.
  m.put(at.channel, {0, 1, 0, 0});  // colour from the material, alpha from the vertices
  m.put(at.color, {10, 20, 30, 200});
  PaneSpec s = pane_of(kMaterial);
  s.alpha = 128;
  // The second corner has its own alpha, so the test can tell vertex alpha from the material's 200
  // and see that each corner is scaled by itself.
  s.colors = {{{1, 2, 3, 255}, {1, 2, 3, 100}, {1, 2, 3, 255}, {1, 2, 3, 255}}};
  picture_pane(m, kPane, s);
  draw_info(m, kInfo);
  Prepared p = prepare(m);
  ASSERT_EQ(p.result, 1) << p.message;
  EXPECT_EQ(p.picture.vertices[0][3], 10 / 255.0f);
  EXPECT_EQ(p.picture.vertices[0][5], 30 / 255.0f);
  EXPECT_EQ(p.picture.vertices[0][6], 128 / 255.0f);  // floor(255 x 128 / 255)
  EXPECT_EQ(p.picture.vertices[1][6], 50 / 255.0f);   // floor(100 x 128 / 255) = 50

  // The sources change places: colour now comes from the vertices, and every corner takes its
  // alpha from the material.
  m.put(at.channel, {1, 0, 0, 0});
  p = prepare(m);
  EXPECT_EQ(p.picture.vertices[0][3], 1 / 255.0f);
  EXPECT_EQ(p.picture.vertices[1][6], 100 / 255.0f);  // floor(200 x 128 / 255) = 100
  m.put(at.channel, {2, 0, 0, 0});
  EXPECT_EQ(prepare(m).message, "Invalid Wii Menu color source");
}

TEST(LayoutPicture, MultipliesTheViewMatrixAndFlipsAnUpwardView) {
  GuestMemory m;
  material(m, kMaterial, kStorage, Shape{});
  picture_pane(m, kPane, pane_of(kMaterial));
  draw_info(m, kInfo);
  // The view matrix begins at +4, so +12 and +28 within it are the last column of rows 0 and 1.
  m.putf(kInfo + 4 + 12, 10);  // view translation
  m.putf(kInfo + 4 + 28, 20);
  // The value at +56 is above the one at +64, which makes the view upward and turns the y factor
  // to -1. The fixture leaves both at zero, which flips nothing.
  m.putf(kInfo + 56, 240);
  m.putf(kInfo + 64, -240);
  Prepared p = prepare(m);
  ASSERT_EQ(p.result, 1) << p.message;
  EXPECT_EQ(p.picture.draw.model_view[1][1], -1);
  EXPECT_EQ(p.picture.draw.model_view[0][0], 1);
  EXPECT_EQ(p.picture.draw.model_view[0][3], 0);  // not multiplied without the flag
  // The top bit at +80 is the flag that asks for the view matrix to be multiplied in.
  m.put8(kInfo + 80, 0x80);
  p = prepare(m);
  EXPECT_EQ(p.picture.draw.model_view[0][3], 10);
  // The view's y translation stays at +20, so the flip is applied to the pane's side of the
  // product and does not negate the view's own offset.
  EXPECT_EQ(p.picture.draw.model_view[1][3], 20);
  EXPECT_EQ(p.picture.draw.model_view[1][1], -1);
}

TEST(LayoutPicture, ReadsTextureObjects) {
  // Sizes round up to whole blocks: 9 x 9 in format 14 is 2 x 2 blocks of 32 bytes, or 128. In the
  // sampler, bits 0-1 and 2-3 are the wraps, and bit 4 must agree with the filter field from bit
  // 5, so 1 << 4 alone is refused. Format 9 needs 256 palette entries, and 16383 is one short for
  // format 10.
  struct Case {
    u32 format, width, height, sampler;
    u16 palette_entries;
    const char* message;
    u32 size;
  } cases[] = {
      {1, 17, 5, 0, 0, "", 192},  // 3 x 2 blocks of 8 x 4
      {6, 5, 5, 0, 0, "", 256},   // 2 x 2 blocks of 64 bytes
      {14, 9, 9, 0, 0, "", 128},
      {7, 8, 8, 0, 0, "Unsupported Wii Menu texture format"},
      {13, 8, 8, 0, 0, "Unsupported Wii Menu texture format"},
      {1, 8, 4, 3, 0, "Invalid Wii Menu sampler wrapping"},
      {1, 8, 4, 3u << 2, 0, "Invalid Wii Menu sampler wrapping"},
      {1, 8, 4, 1u << 4, 0, "Wii Menu sampler filtering or LOD bias needs a native shader family"},
      {1, 8, 4, 1u << 9, 0, "Wii Menu sampler filtering or LOD bias needs a native shader family"},
      {1, 8, 4, 1u << 19, 0, "Wii Menu sampler filtering or LOD bias needs a native shader family"},
      {1, 8, 4, 1u << 4 | 4u << 5 | 1u | 2u << 2, 0, "", 32},
      {9, 8, 4, 0, 16, "Wii Menu palette layout needs a native shader family"},
      {9, 8, 4, 0, 256, "", 32},
      {10, 4, 4, 0, 16383, "Wii Menu palette layout needs a native shader family"},
      {8, 8, 8, 0, 0, "Missing Wii Menu indexed texture palette"},
  };
  for (const Case& c : cases) {
    GuestMemory m;
    const MaterialAt at = textured(m, c.format, c.width, c.height, c.sampler);
    if (c.palette_entries != 0) {
      // The texture object points at the palette object from +16. That object holds its entry
      // count at +0, its format at +4 and the address of its data at +8.
      m.put32(at.textures + 16, kPalette);
      m.put16(kPalette, c.palette_entries);
      m.put32(kPalette + 4, 1);
      m.put32(kPalette + 8, 0x80600000);
    }
    const Prepared p = prepare(m);
    EXPECT_EQ(p.message, c.message) << c.format << " " << c.sampler;
    if (p.result != 1) continue;
    const GcWiiNativeTexture& t = p.picture.draw.texture;
    EXPECT_EQ(t.size, c.size) << c.format;
    EXPECT_EQ(t.address, 0x00400000u);
    EXPECT_EQ(t.width, c.width);
    EXPECT_EQ(t.format, c.format);
    // For the accepted sampler with bits set, 1 | 2 << 2 comes apart into wrap_s 1 and wrap_t 2.
    EXPECT_EQ(t.wrap_s, c.sampler & 3);
    EXPECT_EQ(t.wrap_t, c.sampler >> 2 & 3);
    EXPECT_EQ(t.filter, c.sampler >> 4 & 1);
    EXPECT_EQ(t.palette_entries, c.palette_entries);
    // The palette's cached address 0x80600000 comes back as the physical 0x00600000, the same form
    // as the image address.
    EXPECT_EQ(t.palette_address, c.palette_entries != 0 ? 0x00600000u : 0u);
  }
}

TEST(LayoutPicture, TextureTransformsRotateAboutTheCentre) {
  GuestMemory m;
  const MaterialAt at = textured(m);
  // Matrix 30 selects the first transform.
  m.put(at.generators, {1, 4, 30, 0});
  // The five floats are the translation along s and t, the rotation in degrees, and the scale
  // along s and t. The results are compared exactly, so a quarter turn must not pick up the
  // rounding error of a computed sine or cosine.
  const float srt[5] = {0, 0, 450, 1, 1};
  for (u32 i = 0; i < 5; ++i) m.putf(at.srts + 4 * i, srt[i]);
  Prepared p = prepare(m);
  ASSERT_EQ(p.result, 1) << p.message;
  // 450 degrees is an exact quarter turn: u = 1 - t, v = s.
  const float expected[4][2] = {{1, 0}, {1, 1}, {0, 1}, {0, 0}};
  for (u32 k = 0; k < 4; ++k) {
    EXPECT_EQ(p.picture.vertices[k][7], expected[k][0]) << k;
    EXPECT_EQ(p.picture.vertices[k][8], expected[k][1]) << k;
  }
  // Scale 2 about the centre, then moved by a quarter.
  const float scaled[5] = {0.25f, 0, 0, 2, 2};
  for (u32 i = 0; i < 5; ++i) m.putf(at.srts + 4 * i, scaled[i]);
  p = prepare(m);
  EXPECT_EQ(p.picture.vertices[0][7], -0.25f);
  EXPECT_EQ(p.picture.vertices[2][7], 1.75f);
  EXPECT_EQ(p.picture.vertices[2][8], 1.5f);

  // Transforms are numbered 30, 33 and so on in steps of three. 31 and 58 fall between steps,
  // while 33 is a valid number for a second transform that this material does not have.
  for (auto [matrix, message] : {std::pair<u8, const char*>{31, "Invalid Wii Menu texture matrix"},
                                 {58, "Invalid Wii Menu texture matrix"},
                                 {33, "Missing Wii Menu texture transform"}}) {
    m.put(at.generators, {1, 4, matrix, 0});
    EXPECT_EQ(prepare(m).message, message) << int{matrix};
  }
  // The bytes are the type, the source and the matrix. The first entry has another type, the
  // second a source below the coordinate sets, and the third asks for set 1 of a pane that has one
  // set.
  for (auto generator : {std::vector<u8>{0, 4, 60, 0}, {1, 3, 60, 0}, {1, 5, 60, 0}}) {
    m.put(at.generators, generator);
    EXPECT_EQ(prepare(m).message, "Wii Menu generated texture coordinates need a native shader family");
  }
  // The valid generator is put back first, so the missing coordinate sets are the one thing left
  // to refuse.
  m.put(at.generators, {1, 4, 60, 0});
  m.put8(kPane + 229, 0);
  EXPECT_EQ(prepare(m).message, "Missing Wii Menu texture coordinates");
}

// A material of one texture, one generator and one TEV stage.
MaterialAt single_stage(GuestMemory& m, const char* stage, std::array<s16, 4> c0, std::array<s16, 4> c1,
                        bool swap = false) {
  // One map, one generator and one stage, so the equation and the two registers decide which
  // family draws the pane.
  const MaterialAt at = material(m, kMaterial, kStorage, Shape{.maps = 1, .generators = 1, .stages = 1, .swap = swap});
  texture_object(m, at.textures, 1, 8, 4);
  m.put(at.stages, hex(stage));
  color_register(m, at, 0, c0);
  color_register(m, at, 1, c1);
  PaneSpec s = pane_of(kMaterial);
  // Every vertex component is 100, neither white nor a register value, so a test can see whether
  // the pane's colours were kept or replaced.
  for (auto& c : s.colors) c = {100, 100, 100, 100};
  picture_pane(m, kPane, s);
  draw_info(m, kInfo);
  return at;
}

TEST(LayoutMaterial, SingleStageKindsSetTheTwoColours) {
  using C = GcWiiNativeRegisterColor;
  // The registers share no value, so each expected component shows where it came from. In the
  // third row, for example, color1 has the colour of register 0 with the alpha 230 of register 1.
  struct Case {
    const char* stage;
    C color1, color2;
    u8 gui;
    bool textured;
  } cases[] = {
      {"00040000ff2f0061177400e100000000", {10, 20, 30, 0}, {10, 20, 30, 40}, 1, true},
      {"00040000ff2f0061774700e100000000", {10, 20, 30, 0}, {10, 20, 30, 255}, 1, true},
      {"0004000042f80061772700e100000000", {10, 20, 30, 230}, {200, 210, 220, 230}, 1, true},
      {"00ff0000ff4f00f8217400f800000000", {200, 210, 220, 40}, {200, 210, 220, 230}, 1, true},
      {"ff04ff00faff0061757700e100000000", {10, 20, 30, 40}, {200, 210, 220, 230}, 0, false},
  };
  for (const Case& c : cases) {
    GuestMemory m;
    single_stage(m, c.stage, {10, 20, 30, 40}, {200, 210, 220, 230});
    const Prepared p = prepare(m);
    ASSERT_EQ(p.result, 1) << c.stage << ": " << p.message;
    const WiiMenuPicture& pic = p.picture;
    EXPECT_EQ(pic.program, 0) << c.stage;
    EXPECT_EQ(pic.gui, c.gui) << c.stage;
    EXPECT_EQ(std::memcmp(&pic.color1, &c.color1, sizeof c.color1), 0) << c.stage;
    EXPECT_EQ(std::memcmp(&pic.color2, &c.color2, sizeof c.color2), 0) << c.stage;
    // The raster kind has a map in its material too, but leaves the texture out of the draw, which
    // shows as a size of zero.
    EXPECT_EQ(pic.draw.texture.size != 0, c.textured) << c.stage;
    // A textured kind draws white vertices; the raster kind keeps the pane's colours.
    EXPECT_EQ(pic.vertices[0][3], c.textured ? 1.0f : 100 / 255.0f) << c.stage;
    EXPECT_EQ(pic.vertices[0][6], c.textured ? 1.0f : 100 / 255.0f) << c.stage;
  }
}

TEST(LayoutMaterial, WhatNoFixedFamilyDrawsGoesToTheGuiProgram) {
  constexpr char kKind3[] = "0004000042f80061772700e100000000";
  GuestMemory m;
  // The equation is one that a fixed family draws when the register is 200. The component of 300,
  // outside 0..255, is what sends it to the program.
  single_stage(m, kKind3, {10, 20, 30, 40}, {300, 210, 220, 230});
  Prepared p = prepare(m);
  ASSERT_EQ(p.result, 1) << p.message;
  EXPECT_EQ(p.picture.program, 1);
  EXPECT_EQ(p.picture.gui, 0);
  // Register 1 of the material is entry 2 of the program's registers, and its value arrives
  // unclamped.
  EXPECT_EQ(p.picture.program_draw.register_colors[2].r, 300);
  EXPECT_EQ(p.picture.program_draw.stage_count, 1u);

  // A swap table other than the identity: table 0 becomes g, g, b, a.
  GuestMemory swapped;
  const MaterialAt at = single_stage(swapped, kKind3, {10, 20, 30, 40}, {200, 210, 220, 230}, true);
  // Each byte holds four two-bit selectors, lowest first: 0xE4 is 0, 1, 2, 3 and 0xE5 is 1, 1, 2,
  // 3.
  swapped.put(at.swap, {0xE5, 0xE4, 0xE4, 0xE4});
  p = prepare(swapped);
  ASSERT_EQ(p.result, 1) << p.message;
  EXPECT_EQ(p.picture.program, 1);
  const u8 expected_swap[4] = {1, 1, 2, 3};
  EXPECT_EQ(std::memcmp(p.picture.program_draw.stages[0].texture_swap, expected_swap, 4), 0);
  // A table that is present but changes nothing goes back to the fixed family, so it is the
  // content that counts and not the swap section itself.
  swapped.put(at.swap, {0xE4, 0xE4, 0xE4, 0xE4});
  EXPECT_EQ(prepare(swapped).picture.program, 0);
}

// Two texture maps of two generators, the second reading coordinate set 1.
MaterialAt two_textures(GuestMemory& m, const char* stages) {
  const MaterialAt at = material(m, kMaterial, kStorage, Shape{.maps = 2, .generators = 2, .stages = 2});
  texture_object(m, at.textures, 1, 8, 4, 0x00400000);
  // The second map differs in address, format and size, so a test can tell which map ended up in
  // which role.
  texture_object(m, at.textures + 32, 3, 4, 4, 0x00410000);
  m.put(at.generators + 4, {1, 5, 60, 0});
  m.put(at.stages, hex(stages));
  // The alpha of 77 is easy to recognise where a family takes its constant from register 0.
  color_register(m, at, 0, {0, 0, 0, 77});
  picture_pane(m, kPane, pane_of(kMaterial, 2));
  draw_info(m, kInfo);
  return at;
}

TEST(LayoutMaterial, AnUnknownEquationNamesItsStagesThenDrawsAsAProgram) {
  GuestMemory m;
  constexpr char kStages[] = "0004000042f80061777700e10000000001040100ffff0061774700e100000000";
  two_textures(m, kStages);
  const WiiMenuGuestAccess access = m.access();
  const sablon::menu::Reader reader{access};
  const WiiMenuView view = plain_view();
  try {
    // Called directly with false so that the missing family surfaces as an exception. The same
    // pane goes through prepare() further down and is drawn as a program.
    sablon::menu::prepare_impl(reader, kPane, kInfo, view, nullptr, false);
    ADD_FAILURE() << "the fixed path took an unknown equation";
  } catch (const sablon::menu::MaterialFamily& e) {
    // The text names the pane, the material and the raw stage bytes, which is what one needs to
    // find the equation again.
    EXPECT_EQ(std::string(e.what()),
              std::string("Wii Menu equation needs another native material family (pane=80100000 material=80200000 "
                          "stages=") +
                  kStages + ")");
  }
  const Prepared p = prepare(m);
  ASSERT_EQ(p.result, 1) << p.message;
  EXPECT_EQ(p.picture.program, 1);
  EXPECT_EQ(p.picture.program_draw.stage_count, 2u);
  EXPECT_EQ(p.picture.program_draw.texture_count, 2u);
  // Counts the sets beyond the first, so a pane with two sets has one extra.
  EXPECT_EQ(p.picture.extra_sets, 1);
  EXPECT_EQ(p.picture.program_draw.texcoord_sets[1], 1);
  EXPECT_EQ(p.picture.program_draw.textures[1].address, 0x00410000u);
}

TEST(LayoutMaterial, MaskAndProductFamiliesFillTheirRecords) {
  GuestMemory m;
  WiiMenuGuestAccess access;
  // Declared after the memory and the access, so the context is destroyed before either of them.
  std::unique_ptr<WiiMenuNative, void (*)(WiiMenuNative*)> c{context_with_all_tables(m, access),
                                                             wii_menu_native_destroy};
  two_textures(m, "0004000042f80061777700e100000000010401000ff80061177400e100000000");
  Prepared p = prepare(m);
  ASSERT_EQ(p.result, 1) << p.message;
  const WiiMenuPicture& mask = p.picture;
  EXPECT_EQ(mask.has_mask, 1);
  EXPECT_EQ(mask.mask.mask_mode, kGcWiiNativeMaskModulateColor);
  // Register 0's alpha, set by two_textures.
  EXPECT_EQ(mask.mask.constant_alpha, 77u);
  EXPECT_EQ(mask.mask.mask.address, 0x00410000u);
  EXPECT_EQ(mask.draw.texture.address, 0x00400000u);
  // Set 1 of the fixture is set 0 moved one along u.
  const GcWiiNativeTextureMatrix relative{{{1, 0, 1}, {0, 1, 0}}};
  EXPECT_EQ(std::memcmp(&mask.mask.mask_matrix, &relative, sizeof relative), 0);
  const WiiMenuView view = plain_view();
  ASSERT_EQ(wii_menu_native_draw_picture(c.get(), kPane, kInfo, &view), 1) << c->status.last_error;
  EXPECT_EQ(recorder().calls.back(), "draw mask");
  // The first mesh made since the recorder was emptied.
  EXPECT_EQ(recorder().last_mask.draw.mesh_id, 1u);
  EXPECT_EQ(recorder().last_mask.color2.r, 255u);

  two_textures(m,
               "00040000ffff0061774700e100000000"
               "01040100ff8f0061477000e100000000");
  p = prepare(m);
  ASSERT_EQ(p.result, 1) << p.message;
  EXPECT_EQ(p.picture.effect, kWiiMenuEffectProduct);
  EXPECT_EQ(p.picture.second_set, 1);
  EXPECT_EQ(p.picture.draw.texture.address, 0x00410000u);  // the first map only gives alpha
  // Set 1 at the second corner is 1 + 1 = 2. The main coordinates follow the second map, so set 0
  // moves to the second set.
  EXPECT_EQ(p.picture.vertices[1][7], 2);                  // unmapped set 1
  EXPECT_EQ(p.picture.second_set_uv[1][0], 1);             // unmapped set 0
  EXPECT_EQ(p.picture.color2.a, 255);
  // Cleared so that the next comparison sees the calls of this draw alone.
  recorder().calls.clear();
  ASSERT_EQ(wii_menu_native_draw_picture(c.get(), kPane, kInfo, &view), 1) << c->status.last_error;
  // The pane's mesh now needs a second set. The new one is created before the old one is
  // destroyed.
  EXPECT_EQ(recorder().calls, (std::vector<std::string>{"create effects", "destroy 1", "draw product"}));
  // Set 0 in drawing order, so the guest's last two corners have changed places.
  EXPECT_EQ(recorder().meshes.back().extra, (std::vector<float>{0, 0, 1, 0, 1, 1, 0, 1}));
  EXPECT_EQ(recorder().last_product.second_set, 1u);
  EXPECT_EQ(recorder().last_product.mask_draw.mask.address, 0x00400000u);
}

TEST(LayoutMaterial, RefusalsThatNoFamilyDraws) {
  // Each build writes a material with one thing out of place. The pane and the draw information
  // are the same for all cases and are added in the loop.
  struct Case {
    const char* name;
    void (*build)(GuestMemory&);
    const char* message;
  } cases[] = {
      {"indirect stages", [](GuestMemory& m) { material(m, kMaterial, kStorage, Shape{.indirect = 2}); },
       "Unsupported indirect or oversized native GUI program"},
      {"alpha test",
       [](GuestMemory& m) { m.put(material(m, kMaterial, kStorage, Shape{.alpha = true}).alpha, {0x47, 0, 0, 0}); },
       "Wii Menu alpha test needs a native shader family"},
      {"blend",
       [](GuestMemory& m) { m.put(material(m, kMaterial, kStorage, Shape{.blend = true}).blend, {1, 4, 1, 0}); },
       "Wii Menu blend operation needs a native shader family"},
      {"previous colour first",
       [](GuestMemory& m) {
         m.put(material(m, kMaterial, kStorage, Shape{.stages = 1}).stages, hex("ff04ff00f0ff0061757700e100000000"));
       },
       "GUI shader reads an unbound previous color"},
      {"allocation",
       [](GuestMemory& m) {
         material(m, kMaterial, kStorage, Shape{});
         // The count word claims a map while the capacity word still allows none.
         m.put32(kMaterial + 80, Shape{.maps = 1}.word());
       },
       "Invalid Wii Menu material allocation"},
      {"storage",
       [](GuestMemory& m) {
         material(m, kMaterial, kStorage, Shape{.blend = true});
         // The capacity word still asks for a blend section, so a null storage address is refused.
         m.put32(kMaterial + 88, 0);
       },
       "Missing Wii Menu material storage"},
      {"no storage for a capacity word that allocates nothing",
       [](GuestMemory& m) {
         material(m, kMaterial, kStorage, Shape{});
         // The low five bits count none of the sections that Shape describes, so no storage is
         // needed and the null address is accepted.
         m.put32(kMaterial + 76, 0x1F);
         m.put32(kMaterial + 88, 0);
       },
       ""},
  };
  for (const Case& c : cases) {
    GuestMemory m;
    c.build(m);
    picture_pane(m, kPane, pane_of(kMaterial));
    draw_info(m, kInfo);
    EXPECT_EQ(prepare(m).message, c.message) << c.name;
  }
}

TEST(LayoutMaterial, ADefaultProgramFollowsTheTextureCount) {
  GuestMemory m;
  // There are four maps but no stages, so the program has to be built from the textures, the
  // registers and the vertex colours.
  const MaterialAt at = material(m, kMaterial, kStorage, Shape{.maps = 4, .generators = 4});
  for (u32 k = 0; k < 4; ++k) texture_object(m, at.textures + 32 * k, 1, 8, 4);
  // One component away from the default of zero is enough to call for the register stage.
  color_register(m, at, 0, {1, 0, 0, 0});
  PaneSpec s = pane_of(kMaterial);
  // One corner that is not white calls for the raster stage, which makes 4 + 1 + 1 = 6.
  s.colors[2] = {255, 0, 255, 255};
  picture_pane(m, kPane, s);
  draw_info(m, kInfo);
  Prepared p = prepare(m);
  ASSERT_EQ(p.result, 1) << p.message;
  const GcWiiNativeGuiProgramDraw& g = p.picture.program_draw;
  ASSERT_EQ(g.stage_count, 6u);  // four textures, the colour registers, the raster colour
  const u8 konst[4] = {0x1F, 0x1B, 0x17, 0x13};
  for (u32 k = 0; k < 4; ++k) {
    EXPECT_EQ(g.stages[k].texture_enable, 1) << k;
    EXPECT_EQ(g.stages[k].texture_map, k);
    EXPECT_EQ(g.stages[k].konst_color_select, konst[k]);
    // Input 15 is zero and input 0 is the previous result, so the later textures add to what came
    // before.
    EXPECT_EQ(g.stages[k].color_inputs[3], k == 0 ? 15 : 0);  // the first adds to zero
  }
  EXPECT_EQ(g.stages[4].color_inputs[0], 2);  // lerp(C0, C1, previous)
  EXPECT_EQ(g.stages[5].raster_channel, 0);
  // 7 stands for no raster colour, so the register stage does not read the vertices.
  EXPECT_EQ(g.stages[4].raster_channel, 7);

  // White vertices and default registers need neither.
  color_register(m, at, 0, {0, 0, 0, 0});
  picture_pane(m, kPane, pane_of(kMaterial));
  p = prepare(m);
  EXPECT_EQ(p.picture.program_draw.stage_count, 4u);
}

}  // namespace

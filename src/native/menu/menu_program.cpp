// The general material family: a guest material's whole TEV setup as a GUI program record, or a
// default program made from its texture count when it has no stages.
#include "native/menu/menu_layout_reader.hpp"

namespace sablon::menu {
namespace {

// Byte offsets into the guest material. Three register colours of four signed halves each fill
// bytes 36 to 59, so the four constant colours begin at 60.
constexpr u32 kColorRegisters = 36;
constexpr u32 kKonstColors = 60;
constexpr u32 kStageBytes = 16;
// Bounds both the guest's own stage count and the programs generated below, because both fill the
// same stage array.
constexpr u32 kMaxStages = kGcWiiNativeGuiProgramStages;

// TEV colour inputs.
constexpr u8 kPrevColor = 0, kPrevAlphaIn = 1, kC0 = 2, kC1 = 4, kTexColor = 8, kRasColor = 10, kKonstIn = 14,
             kZeroColor = 15;
// TEV alpha inputs.
constexpr u8 kPrevAlpha = 0, kA0 = 1, kA1 = 2, kTexAlpha = 4, kRasAlpha = 5, kKonstAlpha = 6, kZeroAlpha = 7;
constexpr u8 kRasterChannel0 = 0;
constexpr u8 kRasterZero = 7;
constexpr u8 kNoTexture = 255;
// Operations from 8 up are comparisons. The record has no separate flag for them: a bias of 3
// marks a comparison, and op and scale then say which one.
constexpr u8 kFirstCompare = 8;
constexpr u8 kCompareBias = 3;

constexpr GeneratorMessages kProgramGenerators{"Unsupported GUI coordinate generator", "Invalid GUI texture matrix",
                                               "Missing GUI texture transform"};

// The swap tables that GX starts with: rgba, rrra, ggga, bbba.
constexpr u8 kDefaultSwaps[4][4] = {{0, 1, 2, 3}, {0, 0, 0, 3}, {1, 1, 1, 3}, {2, 2, 2, 3}};
// Indexed by texture number in the default program for three or more textures. Each value serves
// as both colour and alpha selector, so it has to lie outside the reserved ranges that read_part
// refuses for either.
constexpr u8 kDefaultProgramKonst[8] = {0x1F, 0x1B, 0x17, 0x13, 0x1E, 0x1A, 0x16, 0x12};

// Starting point for guest and generated stages alike. Fields left at zero matter too: operation 0
// adds, destination 0 is the previous register, and no texture is sampled until texture_enable is
// set.
GcWiiNativeGuiProgramStage default_stage() {
  GcWiiNativeGuiProgramStage s{};
  s.color_clamp = 1;
  s.alpha_clamp = 1;
  s.konst_color_select = 0x0C;
  s.konst_alpha_select = 0x1C;
  s.raster_channel = kRasterZero;
  for (u8 k = 0; k < 4; ++k) s.texture_swap[k] = s.raster_swap[k] = kDefaultSwaps[0][k];
  return s;
}

// The inputs keep the TEV order a, b, c, d. With the default operation the stage yields d + a * (1
// - c) + b * c, which is the formula to read every generated stage below by.
void set_color(GcWiiNativeGuiProgramStage& s, u8 a, u8 b, u8 c, u8 d) {
  s.color_inputs[0] = a, s.color_inputs[1] = b, s.color_inputs[2] = c, s.color_inputs[3] = d;
}
void set_alpha(GcWiiNativeGuiProgramStage& s, u8 a, u8 b, u8 c, u8 d) {
  s.alpha_inputs[0] = a, s.alpha_inputs[1] = b, s.alpha_inputs[2] = c, s.alpha_inputs[3] = d;
}
// Pairs a texture map with the coordinate generator of the same number, as the generated stages
// need. Guest stages name the two separately and don't come through here.
void use_texture(GcWiiNativeGuiProgramStage& s, u8 map) {
  s.texture_enable = 1;
  s.texture_map = map;
  s.generator = map;
}

// One guest colour or alpha part into the stage record's fields.
void read_part(const u8* part, bool alpha, u8* inputs, u8& op, u8& bias, u8& scale, u8& clamp, u8& dest, u8& konst) {
  // Two selectors per byte, low nibble first: bytes 0x8F 0xF2 give a = 15, b = 8, c = 2, d = 15. A
  // nibble can't exceed 15, so the range check below can only refuse alpha inputs, which have
  // eight selectors.
  inputs[0] = part[0] & 0xF, inputs[1] = part[0] >> 4, inputs[2] = part[1] & 0xF, inputs[3] = part[1] >> 4;
  for (u32 k = 0; k < 4; ++k) {
    if (inputs[k] > (alpha ? 7 : 15)) throw std::runtime_error("Invalid GUI shader input selector");
  }
  const u8 operation = part[2] & 0xF;
  if (operation >= 2 && operation <= 7) throw std::runtime_error("Invalid GUI shader arithmetic operation");
  if (alpha && operation >= 8 && operation <= 13) throw std::runtime_error("Unsupported GUI alpha comparison");
  // A comparison's low bit goes to op and the next two bits to scale, so operation 11 gives op 1
  // and scale 1. The guest's own bias and scale bits are ignored in this case.
  if (operation >= kFirstCompare) {
    op = operation & 1;
    bias = kCompareBias;
    scale = operation >> 1 & 3;
  } else {
    op = operation;
    bias = part[2] >> 4 & 3;
    scale = part[2] >> 6;
  }
  // Bit 0 is the clamp, bits 1 and 2 the destination, the top five the constant selector: 0xE1
  // gives clamp 1, destination 0, selector 0x1C.
  clamp = part[3] & 1;
  dest = part[3] >> 1 & 3;
  konst = part[3] >> 3;
  // The reserved range is wider for alpha: selector 0x0C is accepted for colour but refused for
  // alpha.
  if (alpha ? (konst >= 8 && konst <= 15) : (konst >= 8 && konst <= 11)) {
    throw std::runtime_error("Reserved GUI shader constant selector");
  }
}

}  // namespace

// Fills p.program_draw from the material, then the texture coordinates in p. The vertex colours
// and p.draw must be in place before the call, since the default program tests the former for
// white and the latter is copied at the end. A refusal throws midway and leaves p partly written.
void program_material(const Reader& in, u32 pane, const QuadInput* quad, const MaterialInfo& material,
                      WiiMenuPicture& p) {
  const Counts& count = material.count;
  const MaterialSections& at = material.sections;
  const u32 textures = count.texture_maps(), generators = count.generators(), stages = count.tev_stages();
  if (count.indirect_stages() != 0 || textures > 8 || generators > 8 || stages > kMaxStages) {
    throw std::runtime_error("Unsupported indirect or oversized native GUI program");
  }
  GcWiiNativeGuiProgramDraw& g = p.program_draw;
  g.texture_count = textures;
  g.generator_count = generators;

  // The three colours land in slots 1 to 3. Slot 0 belongs to the previous register and gets no
  // value here, which is why the stage loop checks reads of it. The allowed range is that of an
  // 11-bit signed number.
  for (u32 r = 0; r < 3; ++r) {
    s32 c[4];
    for (u32 k = 0; k < 4; ++k) {
      c[k] = in.signed_half(material.address + kColorRegisters + 8 * r + 2 * k);
      if (c[k] < -1024 || c[k] > 1023) throw std::runtime_error("Invalid signed GUI shader color");
    }
    g.register_colors[r + 1] = {c[0], c[1], c[2], c[3]};
  }
  const u8* konst = in.bytes(material.address + kKonstColors, 16);
  for (u32 k = 0; k < 4; ++k) g.konst_colors[k] = {konst[4 * k], konst[4 * k + 1], konst[4 * k + 2], konst[4 * k + 3]};

  u8 swaps[4][4];
  // The defaults stay unless the material has its own table. There each byte packs four 2-bit
  // component numbers, lowest bits first, so 0xE4 is the plain order 0, 1, 2, 3.
  std::memcpy(swaps, kDefaultSwaps, sizeof swaps);
  if (material.capacity.swap_table()) {
    const u8* table = in.bytes(at.swap_table, 4);
    for (u32 j = 0; j < 4; ++j) {
      for (u32 k = 0; k < 4; ++k) swaps[j][k] = table[j] >> (2 * k) & 3;
    }
  }

  u32 n = 0;
  auto add_stage = [&](const GcWiiNativeGuiProgramStage& s) {
    // The guest count was checked at the top, but a default program can grow past its texture
    // count by two stages, one for the register colours and one for the vertex colours.
    if (n >= kMaxStages) throw std::runtime_error("Oversized generated GUI shader");
    g.stages[n++] = s;
  };
  if (stages > 0) {
    // Colour and alpha of the previous register are tracked apart, as a stage may write one there
    // and send the other elsewhere.
    bool color_written = false, alpha_written = false;
    const u8* guest = in.bytes(at.tev_stages, stages * kStageBytes);
    for (u32 i = 0; i < stages; ++i) {
      const u8* b = guest + kStageBytes * i;
      GcWiiNativeGuiProgramStage s = default_stage();
      if (load_be32(b + 12) != 0) throw std::runtime_error("Indirect GUI shader stage needs qualification");
      const u8 map = b[2], coordinate = b[0], channel = b[1], flags = b[3];
      // The slot is checked even when bit 0 of the flags turns the texture off. Only an enabled
      // texture must also have a bound map and generator.
      if (map >= 8 && map != kNoTexture) throw std::runtime_error("Invalid GUI shader texture slot");
      if (map != kNoTexture && (flags & 1) == 0) {
        if (map >= textures || coordinate >= generators) {
          throw std::runtime_error("Unbound GUI shader texture or coordinate");
        }
        s.texture_enable = 1;
        s.texture_map = map;
        s.generator = coordinate;
      }
      // Channels 0, 2 and 4 all read raster channel 0, while 6 and 255 read zero.
      if (channel == 0 || channel == 2 || channel == 4) {
        s.raster_channel = kRasterChannel0;
      } else if (channel == 6 || channel == 255) {
        s.raster_channel = kRasterZero;
      } else {
        throw std::runtime_error("Additional GUI raster channel needs qualification");
      }
      // Bits 3 and 4 of the flags pick the texture's swap table, bits 1 and 2 the raster's: 0x0C
      // picks table 1 for the texture and table 2 for the raster.
      std::memcpy(s.texture_swap, swaps[flags >> 3 & 3], 4);
      std::memcpy(s.raster_swap, swaps[flags >> 1 & 3], 4);
      read_part(b + 4, false, s.color_inputs, s.color_op, s.color_bias, s.color_scale, s.color_clamp, s.color_dest,
                s.konst_color_select);
      read_part(b + 8, true, s.alpha_inputs, s.alpha_op, s.alpha_bias, s.alpha_scale, s.alpha_clamp, s.alpha_dest,
                s.konst_alpha_select);
      // These checks come before the flags are updated, so a stage can't count its own output as
      // the previous value. Colour inputs may read previous alpha as well, hence the two tests.
      for (u8 input : s.color_inputs) {
        if (input == kPrevColor && !color_written)
          throw std::runtime_error("GUI shader reads an unbound previous color");
        if (input == kPrevAlphaIn && !alpha_written) {
          throw std::runtime_error("GUI shader reads an unbound previous alpha");
        }
      }
      for (u8 input : s.alpha_inputs) {
        if (input == kPrevAlpha && !alpha_written)
          throw std::runtime_error("GUI shader reads an unbound previous alpha");
      }
      color_written = color_written || s.color_dest == 0;
      alpha_written = alpha_written || s.alpha_dest == 0;
      add_stage(s);
    }
  } else if (textures == 0) {
    // Without textures the result is register colour C1 times the vertex colour, so the white test
    // further down isn't needed here.
    GcWiiNativeGuiProgramStage s = default_stage();
    set_color(s, kZeroColor, kC1, kRasColor, kZeroColor);
    set_alpha(s, kZeroAlpha, kA1, kRasAlpha, kZeroAlpha);
    s.raster_channel = kRasterChannel0;
    add_stage(s);
  } else {
    if (textures == 1) {
      // The texel blends between the registers: 0 gives C0 and full intensity gives C1.
      GcWiiNativeGuiProgramStage s = default_stage();
      set_color(s, kC0, kC1, kTexColor, kZeroColor);
      set_alpha(s, kA0, kA1, kTexAlpha, kZeroAlpha);
      use_texture(s, 0);
      add_stage(s);
    } else if (textures == 2) {
      // The first stage passes texture 0 through unchanged. The second mixes by the constant: 0
      // shows texture 1 alone, 1 shows texture 0 alone.
      GcWiiNativeGuiProgramStage first = default_stage();
      set_color(first, kZeroColor, kZeroColor, kZeroColor, kTexColor);
      set_alpha(first, kZeroAlpha, kZeroAlpha, kZeroAlpha, kTexAlpha);
      use_texture(first, 0);
      add_stage(first);
      GcWiiNativeGuiProgramStage second = default_stage();
      set_color(second, kTexColor, kPrevColor, kKonstIn, kZeroColor);
      set_alpha(second, kTexAlpha, kPrevAlpha, kKonstAlpha, kZeroAlpha);
      use_texture(second, 1);
      second.konst_color_select = second.konst_alpha_select = 0x1F;
      add_stage(second);
    } else {
      // Adds up each texture times its own constant. The first stage adds zero, because the
      // previous register holds nothing yet.
      for (u8 k = 0; k < textures; ++k) {
        GcWiiNativeGuiProgramStage s = default_stage();
        set_color(s, kZeroColor, kTexColor, kKonstIn, k == 0 ? kZeroColor : kPrevColor);
        set_alpha(s, kZeroAlpha, kTexAlpha, kKonstAlpha, k == 0 ? kZeroAlpha : kPrevAlpha);
        use_texture(s, k);
        s.konst_color_select = s.konst_alpha_select = kDefaultProgramKonst[k];
        add_stage(s);
      }
    }
    const GcWiiNativeRegisterColor& c0 = g.register_colors[1];
    const GcWiiNativeRegisterColor& c1 = g.register_colors[2];
    // With C0 all 0 and C1 all 255 the blend returns its input, so the stage is left out. A single
    // texture has already been blended between C0 and C1 in its own stage.
    if (textures >= 2 && (c0.r != 0 || c0.g != 0 || c0.b != 0 || c0.a != 0 || c1.r != 255 || c1.g != 255 ||
                          c1.b != 255 || c1.a != 255)) {
      GcWiiNativeGuiProgramStage s = default_stage();
      set_color(s, kC0, kC1, kPrevColor, kZeroColor);
      set_alpha(s, kA0, kA1, kPrevAlpha, kZeroAlpha);
      add_stage(s);
    }
    // Vertex elements 3 to 6 are the colour. Multiplying by white changes nothing, so the extra
    // stage is added only when some corner differs from 1.0.
    bool white = true;
    for (const auto& v : p.vertices) {
      for (u32 c = 3; c < 7; ++c) white = white && v[c] == 1.0f;
    }
    if (!white) {
      GcWiiNativeGuiProgramStage s = default_stage();
      set_color(s, kZeroColor, kPrevColor, kRasColor, kZeroColor);
      set_alpha(s, kZeroAlpha, kPrevAlpha, kRasAlpha, kZeroAlpha);
      s.raster_channel = kRasterChannel0;
      add_stage(s);
    }
  }
  g.stage_count = n;

  for (u32 k = 0; k < textures; ++k) g.textures[k] = texture(in, at.texture_objects + 32 * k);

  const Coordinates coords{in, pane, quad};
  const u32 sets = coords.sets();
  if (sets > 8 || (generators > 0 && sets < 1)) throw std::runtime_error("Missing GUI program coordinates");
  u32 storage = 0;
  // Stored coordinates are needed only when no quad is given; with a quad, storage stays 0.
  if (sets >= 1 && quad == nullptr) {
    storage = coords.storage();
    if (storage == 0) throw std::runtime_error("Missing GUI coordinate storage");
  }
  for (u32 set = 0; set < sets; ++set) {
    for (u32 k = 0; k < 4; ++k) {
      float s, t;
      coords.corner(storage, set, k, s, t);
      // Set 0 lives in the vertex itself at elements 7 and 8, later sets in extra_uv one place
      // down: set 3 goes to index 2.
      float* uv = set == 0 ? &p.vertices[k][7] : p.extra_uv[k][set - 1];
      uv[0] = s;
      uv[1] = t;
    }
  }
  p.extra_sets = static_cast<u8>(sets > 0 ? sets - 1 : 0);

  for (u32 i = 0; i < generators; ++i) {
    const Generator generator = read_generator(in, material, i, sets, kProgramGenerators);
    g.texcoord_sets[i] = static_cast<u8>(generator.set);
    g.generator_matrices[i] = generator.matrix;
  }

  p.program = 1;
  p.gui = 0;
  // Set before the copy into g.draw, so that both draws carry the first texture, or an empty one
  // when there is none.
  p.draw.texture = textures > 0 ? g.textures[0] : GcWiiNativeTexture{};
  g.draw = p.draw;
}

}  // namespace sablon::menu

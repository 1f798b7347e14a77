// Which native material family draws a guest layout material: its shape, then its TEV stages compared
// byte for byte with the known equations of each family.
#include <cstdio>

#include "native/menu/menu_layout_reader.hpp"

namespace sablon::menu {
namespace {

// Byte offsets into the guest material record, added to its address in plan_material. They hold
// for one class, so the word at kClass is checked before any other field is read.
constexpr u32 kClass = 0;
constexpr u32 kColorRegisters = 36;  // registers 0..2, four s16 each, 8 bytes apart
constexpr u32 kKonstColors = 60;
constexpr u32 kKonstAlpha0 = 63;
constexpr u32 kCapacity = 76;
constexpr u32 kCount = 80;
constexpr u32 kStorage = 88;

constexpr u32 kStageBytes = 16;
constexpr u32 kCountedBits = 0xFFFFFFE0;  // the counts and sections; the low five bits allocate nothing
// In binary this is 11 10 01 00: two-bit selector n holds n, so the four components stay in place.
constexpr u8 kIdentitySwap = 0xE4;
constexpr u8 kAlphaCompareAlways = 0x77;
constexpr u8 kBlendNone = 0;
constexpr u8 kBlendBlend = 1;
constexpr u8 kFactorSourceAlpha = 4;
constexpr u8 kFactorInverseSourceAlpha = 5;

enum class Shape : u8 { kPlain, kPlainTexture, kSingleStage, kOneImage, kTwoTexture, kLayered };

// The shape comes from resource counts alone and picks the pattern table to search. A combination
// outside the six, such as two maps with one stage, or any indirect stage, throws MaterialFamily.
Shape shape_of(const Counts& n) {
  if (n.indirect_stages() == 0) {
    const u32 t = n.texture_maps(), g = n.generators(), s = n.tev_stages();
    if (t == 0 && g == 0 && s == 0) return Shape::kPlain;
    if (t == 1 && g == 1 && s == 0) return Shape::kPlainTexture;
    if (t == 1 && g == 1 && s == 1) return Shape::kSingleStage;
    if (t == 1 && g == 1 && s == 2) return Shape::kOneImage;
    if (t == 2 && g == 2 && s == 2) return Shape::kTwoTexture;
    if (t == 3 && g == 3 && s == 3) return Shape::kLayered;
  }
  throw MaterialFamily("Wii Menu material requires a broader native shader family");
}

// Sections lie back to back in a fixed order, sized by what was allocated rather than by what is
// in use. With storage 0x80001000 and one map, one SRT and one generator, the SRT starts at
// 0x80001020, the generator at 0x80001034 and the TEV stages at 0x80001038. An absent optional
// section gets the address of the one after it, so its capacity bit has to be tested before it is
// read.
MaterialSections sections_of(u32 storage, const Counts& capacity) {
  MaterialSections s{};
  u64 at = storage;
  auto take = [&at](u64 bytes) {
    const u32 start = static_cast<u32>(at);
    at += bytes;
    return start;
  };
  s.texture_objects = take(32ull * capacity.texture_maps());
  s.texture_srts = take(20ull * capacity.texture_srts());
  s.generators = take(4ull * capacity.generators());
  s.channel_control = take(capacity.channel_control() ? 4 : 0);
  s.material_color = take(capacity.material_color() ? 4 : 0);
  s.swap_table = take(capacity.swap_table() ? 4 : 0);
  s.alpha_compare = take(capacity.alpha_compare() ? 4 : 0);
  s.blend_mode = take(capacity.blend_mode() ? 4 : 0);
  // The start is dropped, but the bytes still count: one indirect stage and one indirect SRT push
  // the TEV stages 24 bytes further on.
  take(4ull * capacity.indirect_stages() + 20ull * capacity.indirect_srts());
  // A section past the address space reads as unreadable rather than wrapping onto low memory.
  s.tev_stages = at < 0x1'0000'0000ull ? static_cast<u32>(at) : 0xFFFFFFFFu;
  return s;
}

// Rows are matched with strcmp, so a row needs exactly 32 lower-case digits per stage, in memory
// order.
struct Pattern {
  const char* stages;
  Equation equation;
  u32 kind;  // the single-stage kind, or the two-texture row
};

// Kinds 1 to 4 select how plan_material rearranges the two colours; the raster row keeps its
// texture unused.
constexpr Pattern kSingleStage[] = {
    {"00040000ff2f0061177400e100000000", Equation::kSingleTexture, 1},
    {"00040000ff2f0061774700e100000000", Equation::kSingleTexture, 2},
    {"0004000042f80061772700e100000000", Equation::kSingleTexture, 3},
    {"00ff0000ff4f00f8217400f800000000", Equation::kSingleTexture, 4},
    {"ff04ff00faff0061757700e100000000", Equation::kSingleRaster, 5},
};

constexpr Pattern kOneImage[] = {
    {"0004000042f800f864740ee100000000"
     "00040000ff0f0061577000e100000000",
     Equation::kCutout, 0},
    {"00ff000042f800f8217400f800000000"
     "ff04ff000ffa0061077500e100000000",
     Equation::kOneImageGui, 0},
};

// plan_material tests these kind numbers for the mask mode, the mask alpha and the primary map, so
// renumbering a row changes how it draws.
constexpr Pattern kTwoTexture[] = {
    {"0004000042f80061777700e100000000"
     "010401000ff80061177400e100000000",
     Equation::kMask, 1},
    {"00040000ffff0061774700e100000000"
     "0104010042f80061770700e100000000",
     Equation::kMask, 2},
    {"0004000042f80061777700e100000000"
     "01040100aff00061774700e100000000",
     Equation::kMask, 3},
    {"0004000024f80061757700e100000000"
     "010401006f080061757700e100000000",
     Equation::kAdd, 4},
    {"00040000ffff0061774700e100000000"
     "01040100ff8f0061477000e100000000",
     Equation::kProduct, 5},
    {"0004000042f80061777700e100000000"
     "01040100ff0f0061774700e100000000",
     Equation::kMask, 6},
    {"0004000042f80061777700e100000000"
     "01040100ff0f0061747700e100000000",
     Equation::kMask, 7},
};

constexpr char kLayered[] =
    "0004000042f80061772700e100000000"
    "010401006f080061770700e100000000"
    "02040200ef080061770700e100000000";

// The stage bytes in lower-case hexadecimal, two digits each.
struct StageText {
  // Room for three stages, the largest shape, and a terminator: 3 * 32 + 1 = 97. The zeroed tail
  // ends a shorter text.
  char text[3 * 2 * kStageBytes + 1];
};
StageText stage_text(const Reader& in, u32 address, u32 stages) {
  static constexpr char kDigits[] = "0123456789abcdef";
  StageText out{};
  const u8* bytes = in.bytes(address, stages * kStageBytes);
  for (u32 i = 0; i < stages * kStageBytes; ++i) {
    out.text[2 * i] = kDigits[bytes[i] >> 4];
    out.text[2 * i + 1] = kDigits[bytes[i] & 0xF];
  }
  return out;
}

// Reports the digits in the form the tables use. With two stages the message is 160 characters
// long, so it fits the buffer uncut.
[[noreturn]] void unknown_material(u32 pane, u32 material, const char* stages) {
  char message[224];
  std::snprintf(message, sizeof message,
                "Wii Menu equation needs another native material family (pane=%08x material=%08x stages=%s)", pane,
                material, stages);
  throw MaterialFamily(message);
}

// Register n starts at 36 + 8n, so register 2 is at 52 and a fourth would run into the konst
// colours at 60. Components are signed and may lie outside 0..255.
GcWiiNativeRegisterColor color_register(const Reader& in, u32 material, u32 n) {
  const u32 at = material + kColorRegisters + 8 * n;
  return {in.signed_half(at), in.signed_half(at + 2), in.signed_half(at + 4), in.signed_half(at + 6)};
}

bool within_byte(const GcWiiNativeRegisterColor& c) {
  for (s32 v : {c.r, c.g, c.b, c.a}) {
    if (v < 0 || v > 255) return false;
  }
  return true;
}

// The casts do not clamp: -1 would become 4294967295. plan_material therefore tests the add colour
// and the layer weights with within_byte first.
GcWiiNativeColor byte_color(const GcWiiNativeRegisterColor& c) {
  return {static_cast<u32>(c.r), static_cast<u32>(c.g), static_cast<u32>(c.b), static_cast<u32>(c.a)};
}

}  // namespace

// Fills the returned plan and, on the way, the picture's flags, colours and effect, so a throw can
// leave the picture half changed. MaterialFamily marks a look that no known family draws; other
// refusals are plain runtime errors. With program_path the equation matching and the colour
// rearrangement are skipped, but the allocation, alpha and blend checks still apply.
MaterialPlan plan_material(const Reader& in, u32 pane, u32 material, bool program_path, WiiMenuPicture& picture) {
  MaterialPlan plan{};
  plan.info.address = material;
  if (in.word(material + kClass) != in.classes().material) {
    throw std::runtime_error("Unbound Wii Menu material class");
  }
  const Counts capacity{in.word(material + kCapacity)};
  const Counts count{in.word(material + kCount)};
  plan.info.capacity = capacity;
  plan.info.count = count;

  Shape shape = Shape::kPlain;
  if (!program_path) shape = shape_of(count);

  // Sections are sized by capacity, so a larger count would read past its section: with room for
  // one map, a second texture object would come out of the SRT bytes.
  if (capacity.texture_maps() < count.texture_maps() || capacity.tev_stages() < count.tev_stages() ||
      capacity.generators() < count.generators() || capacity.texture_srts() < count.texture_srts()) {
    throw std::runtime_error("Invalid Wii Menu material allocation");
  }
  // GX itself has 8 maps, 8 generators, 4 indirect stages and 16 TEV stages. As the counts
  // compared above cannot exceed capacity, these limits bound them too.
  if (capacity.texture_maps() > 8 || capacity.texture_srts() > 10 || capacity.generators() > 8 ||
      capacity.indirect_stages() > 4 || capacity.tev_stages() > 16) {
    throw std::runtime_error("Unbounded Wii Menu material allocation");
  }
  // For the two plain shapes even an identity table is refused; the staged shapes may carry one if
  // its four bytes pass the test further down.
  if (!program_path && capacity.swap_table() && (shape == Shape::kPlain || shape == Shape::kPlainTexture)) {
    throw MaterialFamily("Wii Menu custom component swaps need a native shader family");
  }

  const u32 storage = in.word(material + kStorage);
  // Null storage is fine while nothing was allocated: a capacity of 0x1F passes, 0x20 throws.
  if (storage == 0 && (capacity.word & kCountedBits) != 0)
    throw std::runtime_error("Missing Wii Menu material storage");
  plan.info.sections = sections_of(storage, capacity);
  const MaterialSections& at = plan.info.sections;

  plan.equation = program_path ? Equation::kProgram : Equation::kPlain;
  if (!program_path) {
    u32 kind = 0;
    switch (shape) {
      case Shape::kPlain: plan.equation = Equation::kPlain; break;
      case Shape::kPlainTexture: plan.equation = Equation::kPlainTexture; break;
      case Shape::kSingleStage:
      case Shape::kOneImage:
      case Shape::kTwoTexture: {
        const u32 stages = shape == Shape::kSingleStage ? 1 : 2;
        const StageText text = stage_text(in, at.tev_stages, stages);
        // Both ends of the search have to come from the same table, so the two selections must
        // stay in step.
        const Pattern* first = shape == Shape::kSingleStage ? std::begin(kSingleStage)
                               : shape == Shape::kOneImage  ? std::begin(kOneImage)
                                                            : std::begin(kTwoTexture);
        const Pattern* last = shape == Shape::kSingleStage ? std::end(kSingleStage)
                              : shape == Shape::kOneImage  ? std::end(kOneImage)
                                                           : std::end(kTwoTexture);
        const Pattern* match =
            std::find_if(first, last, [&](const Pattern& p) { return std::strcmp(p.stages, text.text) == 0; });
        if (match == last) {
          if (shape == Shape::kOneImage) {
            throw MaterialFamily("Wii Menu one-image effect needs another native material family");
          }
          unknown_material(pane, material, text.text);
        }
        plan.equation = match->equation;
        kind = match->kind;
        break;
      }
      case Shape::kLayered:
        // There is one layered pattern, so no table is searched and kind stays 0.
        if (std::strcmp(stage_text(in, at.tev_stages, 3).text, kLayered) != 0) {
          throw MaterialFamily("Wii Menu layered equation needs another native material family");
        }
        plan.equation = Equation::kLayered;
        break;
    }
    if (capacity.swap_table()) {
      const u8* swap = in.bytes(at.swap_table, 4);
      for (u32 j = 0; j < 4; ++j) {
        if (swap[j] != kIdentitySwap) {
          throw MaterialFamily("Wii Menu component swap needs another native material family");
        }
      }
    }
    // Kinds 2, 6 and 7 fall through to keeping the colour. For other equations the mode stays at
    // its initial value, which is still copied to the picture below.
    if (plan.equation == Equation::kMask) {
      plan.mask_mode = kind == 1   ? kGcWiiNativeMaskModulateColor
                       : kind == 3 ? kGcWiiNativeMaskRasterColor
                                   : kGcWiiNativeMaskKeepColor;
    }
    plan.kind = kind;
    // The shape test matters because kinds 2 and 5 also occur among the single-stage rows, where
    // there is no map 1.
    plan.primary_map = shape == Shape::kTwoTexture && (kind == 2 || kind == 5) ? 1 : 0;
    plan.uses_texture = count.texture_maps() > 0 && plan.equation != Equation::kSingleRaster;
    picture.mask.mask_mode = plan.mask_mode;
    // Product also fills the mask record but leaves has_mask alone, since submission selects it by
    // its effect.
    if (plan.equation == Equation::kMask) picture.has_mask = 1;
    if (plan.equation == Equation::kCutout) {
      picture.effect = kWiiMenuEffectCutout;
      // The cutout threshold is the alpha byte of the first konst colour, at 60 + 3.
      picture.cutout.alpha_threshold = in.byte(material + kKonstAlpha0);
    }
    if (plan.equation == Equation::kAdd) picture.effect = kWiiMenuEffectAdd;
    if (plan.equation == Equation::kProduct) picture.effect = kWiiMenuEffectProduct;
  }

  if (capacity.alpha_compare()) {
    const u8* compare = in.bytes(at.alpha_compare, 2);
    // Just a test that passes whatever the alpha is gets through, on the program path too, so no
    // alpha test has to be passed on to the draw.
    if (compare[0] != kAlphaCompareAlways || compare[1] != 0) {
      throw std::runtime_error("Wii Menu alpha test needs a native shader family");
    }
  }
  // Without a blend section the material blends. Setting or clearing the single bit leaves the
  // other draw flags, such as depth, as they were.
  if (capacity.blend_mode()) {
    const u8* blend = in.bytes(at.blend_mode, 3);
    if (blend[0] == kBlendNone) {
      picture.draw.flags &= ~kGcWiiNativeDrawBlend;
    } else if (blend[0] == kBlendBlend && blend[1] == kFactorSourceAlpha && blend[2] == kFactorInverseSourceAlpha) {
      picture.draw.flags |= kGcWiiNativeDrawBlend;
    } else {
      throw std::runtime_error("Wii Menu blend operation needs a native shader family");
    }
  } else {
    picture.draw.flags |= kGcWiiNativeDrawBlend;
  }

  GcWiiNativeRegisterColor c0 = color_register(in, material, 0);
  GcWiiNativeRegisterColor c1 = color_register(in, material, 1);
  if (!program_path && (!within_byte(c0) || !within_byte(c1))) {
    throw MaterialFamily("Wii Menu wider color endpoints need a native material family");
  }
  // Colours of all 0 and all 255 are the neutral pair, which the plain mesh draw can handle. A
  // colour 1 alpha of 128 asks for the gui draw; a non-zero colour 0 does so only with a texture.
  // The test needs the raw registers, so it comes before the switch that rearranges them.
  picture.gui = c1.r != 255 || c1.g != 255 || c1.b != 255 || c1.a != 255 ||
                (count.texture_maps() > 0 && (c0.r != 0 || c0.g != 0 || c0.b != 0 || c0.a != 0));
  // The program path keeps the registers as read, negative or above 255 included, and leaves mask
  // alpha and kind unset.
  if (program_path) {
    picture.color1 = c0;
    picture.color2 = c1;
    return plan;
  }

  // Row 1 of the two-texture family scales the mask by colour 0's alpha.
  plan.mask_alpha = plan.equation == Equation::kMask && plan.kind == 1 ? static_cast<u32>(c0.a) : 255;
  picture.mask.constant_alpha = plan.mask_alpha;
  switch (plan.equation) {
    case Equation::kSingleTexture: {
      const u32 kind = plan.kind;
      if (kind == 1) {
        // The copy must come before the alpha is cleared: (10,20,30,200) gives endpoints
        // (10,20,30,0) and (10,20,30,200).
        c1 = c0;
        c0.a = 0;
      } else if (kind == 2) {
        // Both endpoints take colour 0's RGB, with alpha running from 0 to 255; the register's own
        // alpha is dropped.
        c0 = {c0.r, c0.g, c0.b, 0};
        c1 = {c0.r, c0.g, c0.b, 255};
      } else if (kind == 3) {
        // The RGB endpoints stay apart while both share colour 1's alpha.
        c0.a = c1.a;
      } else {
        // This is kind 4: both endpoints share colour 1's RGB and keep their own alphas.
        c0.r = c1.r;
        c0.g = c1.g;
        c0.b = c1.b;
      }
      // Forced on even for neutral registers, because the plain mesh draw is given no colours and
      // would lose the rearranged ones.
      picture.gui = 1;
      break;
    }
    case Equation::kSingleRaster: picture.gui = 0; break;
    case Equation::kCutout:
    case Equation::kOneImageGui: picture.gui = 1; break;
    case Equation::kAdd: {
      // Here register 1 becomes the first colour and register 0 the second; register 2 supplies
      // the third.
      std::swap(c0, c1);
      const GcWiiNativeRegisterColor add = color_register(in, material, 2);
      if (!within_byte(add)) throw std::runtime_error("Wii Menu additive color needs another native material family");
      picture.add.color3 = byte_color(add);
      break;
    }
    case Equation::kProduct:
      // The product takes fixed endpoints whatever the registers hold, though they had to pass the
      // byte check above.
      c0 = {0, 0, 0, 0};
      c1 = {255, 255, 255, 255};
      break;
    case Equation::kLayered: {
      const GcWiiNativeRegisterColor weights = color_register(in, material, 2);
      if (!within_byte(weights)) {
        throw std::runtime_error("Wii Menu signed overlay weight needs another native material family");
      }
      picture.layers.color3 = byte_color(weights);
      // Konst colours are stored as unsigned bytes, so unlike the weights they need no range
      // check.
      const u8* konst = in.bytes(material + kKonstColors, 4);
      picture.layers.color4 = {konst[0], konst[1], konst[2], konst[3]};
      picture.has_layers = 1;
      break;
    }
    default: break;
  }
  picture.color1 = c0;
  picture.color2 = c1;
  return plan;
}

// Runs after plan_material, once the texture maps are known, and fills the record of the chosen
// family. Mask, add and layered relate each further texture to the primary one through a single
// matrix; product keeps two coordinate sets, each with its own matrix.
void family_records(const Reader&, const MaterialPlan& plan, const TextureMaps& maps, WiiMenuPicture& p) {
  const u32 primary = plan.primary_map;
  // Swaps 0 and 1, which is enough because mask and product come from the two-texture table alone.
  const u32 other = 1 - primary;
  switch (plan.equation) {
    case Equation::kMask:
      p.mask.mask = maps.textures[other];
      p.mask.mask_matrix = relative_uv(maps.mapped[primary], maps.mapped[other]);
      break;
    case Equation::kAdd:
      p.add.texture2 = maps.textures[1];
      p.add.texture2_matrix = relative_uv(maps.mapped[primary], maps.mapped[1]);
      break;
    case Equation::kProduct:
      p.second_set = 1;
      for (u32 k = 0; k < 4; ++k) {
        // The product's coordinates go in unmapped, since first_matrix and mask_matrix carry the
        // mapping; mapped ones would be transformed twice.
        p.vertices[k][7] = maps.unmapped[primary][k][0];
        p.vertices[k][8] = maps.unmapped[primary][k][1];
        p.second_set_uv[k][0] = maps.unmapped[other][k][0];
        p.second_set_uv[k][1] = maps.unmapped[other][k][1];
      }
      p.mask.mask = maps.textures[other];
      p.mask.mask_matrix = maps.matrices[other];
      p.first_matrix = maps.matrices[primary];
      break;
    case Equation::kLayered:
      p.layers.texture1 = maps.textures[1];
      p.layers.texture2 = maps.textures[2];
      p.layers.texture1_matrix = relative_uv(maps.mapped[0], maps.mapped[1]);
      p.layers.texture2_matrix = relative_uv(maps.mapped[0], maps.mapped[2]);
      break;
    default: break;
  }
  const GcWiiNativeColor c1 = byte_color(p.color1);
  const GcWiiNativeColor c2 = byte_color(p.color2);
  // The family records hold copies, so this follows the last change to the draw and colours.
  // Submission copies them again once the mesh id is known.
  p.layers.draw = p.mask.draw = p.cutout.draw = p.add.draw = p.draw;
  p.layers.color1 = p.mask.color1 = p.cutout.color1 = p.add.color1 = c1;
  p.layers.color2 = p.mask.color2 = p.cutout.color2 = p.add.color2 = c2;
}

}  // namespace sablon::menu

// One guest layout quad into a prepared picture: the pane's size, origin, colours and matrix, the
// material's texture maps and transforms, and the texture objects.
#include <cmath>

#include "native/menu/menu_layout_reader.hpp"

namespace sablon::menu {
namespace {

// Picture fields.
constexpr u32 kPictureColors = 212;
constexpr u32 kPictureSetCount = 229;
constexpr u32 kPictureSets = 232;

// Draw information fields.
constexpr u32 kInfoViewMatrix = 4;
constexpr u32 kInfoViewTop = 56;
constexpr u32 kInfoViewBottom = 64;
constexpr u32 kInfoFlags = 80;
// Tested on the first byte of the flags, the top bit of a big-endian word.
constexpr u8 kInfoMultiplyView = 1u << 7;

// Four corners of two floats, s and t.
constexpr u32 kSetBytes = 32;
constexpr u32 kMaxSets = 8;
constexpr u8 kGeneratorMatrix2x4 = 1;
constexpr u8 kSourceFirstSet = 4;
constexpr u8 kIdentityMatrix = 60;
// Matrix numbers advance by three, one per matrix row, so 30, 33 and so on up to 57 select
// transforms 0 to 9.
constexpr u8 kFirstSrtMatrix = 30;
constexpr u8 kLastSrtMatrix = 57;

constexpr GeneratorMessages kFixedGenerators{"Wii Menu generated texture coordinates need a native shader family",
                                             "Invalid Wii Menu texture matrix", "Missing Wii Menu texture transform"};

constexpr u8 kSourceMaterial = 0;
constexpr u8 kSourceVertex = 1;

constexpr u32 kWrapMirror = 2;
constexpr u32 kFilterLinear = 1u << 4;
constexpr u32 kMinNearest = 0;
constexpr u32 kMinLinear = 4;

// Replaces `m` by view times `m`. Both are 3 x 4 with an implied last row of 0 0 0 1, which is why
// the view's translation is added in column 3 only. The product is built apart because all rows of
// the old `m` are still being read.
void multiply_view(const Reader& in, u32 draw_info, float (&m)[3][4]) {
  float v[3][4];
  for (u32 r = 0; r < 3; ++r) {
    for (u32 c = 0; c < 4; ++c) v[r][c] = in.real(draw_info + kInfoViewMatrix + 4 * (4 * r + c));
  }
  float out[3][4];
  for (u32 r = 0; r < 3; ++r) {
    for (u32 c = 0; c < 4; ++c) {
      out[r][c] = v[r][0] * m[0][c] + v[r][1] * m[1][c] + v[r][2] * m[2][c];
      if (c == 3) out[r][c] += v[r][3];
    }
  }
  std::memcpy(m, out, sizeof m);
}

}  // namespace

GcWiiNativeTexture texture(const Reader& in, u32 object) {
  const u32 sampler = in.word(object);
  const u32 image = in.word(object + 8);
  const u32 address = in.word(object + 12);
  GcWiiNativeTexture t{};
  // Sizes are stored less one, so a stored 63 is a width of 64 and 0 still means one texel.
  t.width = (image & 0x3FF) + 1;
  t.height = (image >> 10 & 0x3FF) + 1;
  t.format = image >> 20 & 0xF;
  // The object holds the address in 32-byte units: 0x00080000 becomes 0x01000000. The mask drops
  // the mirror bits.
  t.address = (address << 5) & 0x1FFFFFFF;
  const TextureBlock block = texture_block(t.format);
  // Has to precede the size calculation, which relies on a known block layout.
  if (block.bytes == 0) throw std::runtime_error("Unsupported Wii Menu texture format");
  t.size = texture_bytes(block, t.width, t.height);
  t.wrap_s = sampler & 3;
  t.wrap_t = sampler >> 2 & 3;
  if (t.wrap_s > kWrapMirror || t.wrap_t > kWrapMirror) throw std::runtime_error("Invalid Wii Menu sampler wrapping");
  const bool linear = sampler & kFilterLinear;
  const u32 min_filter = sampler >> 5 & 7;
  const u32 lod_bias = sampler >> 9 & 0xFF;
  const u32 anisotropy = sampler >> 19 & 3;
  // Accepts only nearest with nearest or linear with linear, without mipmaps, bias or anisotropy,
  // because the draw carries a single filter value. Other samplers are refused, not approximated.
  if (min_filter != (linear ? kMinLinear : kMinNearest) || lod_bias != 0 || anisotropy != 0) {
    throw std::runtime_error("Wii Menu sampler filtering or LOD bias needs a native shader family");
  }
  t.filter = linear ? 1 : 0;
  if (t.format == kFormatC4 || t.format == kFormatC8 || t.format == kFormatC14X2) {
    const u32 palette = in.word(object + 16);
    if (palette == 0) throw std::runtime_error("Missing Wii Menu indexed texture palette");
    const u32 entries = in.half(palette);
    const u32 format = in.word(palette + 4);
    // The palette must cover every index the format can express: 16 for four bits, 256 for eight
    // and 16384 for fourteen. With the upper limit below, a C14X2 palette needs exactly 16384
    // entries.
    const u32 least = t.format == kFormatC4 ? 16 : t.format == kFormatC8 ? 256 : 16384;
    if (entries > 16384 || entries < least || format > 2) {
      throw std::runtime_error("Wii Menu palette layout needs a native shader family");
    }
    t.palette_address = in.word(palette + 8) & 0x1FFFFFFF;
    t.palette_entries = entries;
    t.palette_format = format;
  }
  return t;
}

// Reads five floats (translation, angle in degrees, scale) and builds a matrix that scales,
// rotates about the texture's centre and then translates.
GcWiiNativeTextureMatrix texture_transform(const Reader& in, u32 srt) {
  const float tx = in.real(srt), ty = in.real(srt + 4), angle = in.real(srt + 8);
  const float sx = in.real(srt + 12), sy = in.real(srt + 16);
  // Brings the angle into -180..180, so 270 becomes -90 and 450 becomes 90. Quarter turns then
  // take exact values, as the rounded sine and cosine would leave tiny shears.
  const float r = std::remainder(angle, 360.0f);
  float cosine, sine;
  if (r == 0) {
    cosine = 1, sine = 0;
  } else if (r == 90) {
    cosine = 0, sine = 1;
  } else if (r == -90) {
    cosine = 0, sine = -1;
  } else if (r == 180 || r == -180) {
    cosine = -1, sine = 0;
  } else {
    const float radians = r * 0.017453292f;
    cosine = std::cos(radians), sine = std::sin(radians);
  }
  GcWiiNativeTextureMatrix m{};
  m.rows[0][0] = cosine * sx;
  m.rows[0][1] = -sine * sy;
  m.rows[1][0] = sine * sx;
  m.rows[1][1] = cosine * sy;
  // Keeps the point (0.5, 0.5) fixed before the translation. With scale 2 and no rotation the
  // offset is 0.5 - 1 = -0.5, so 0 maps to -0.5, 1 to 1.5 and 0.5 to itself.
  m.rows[0][2] = tx + 0.5f - 0.5f * m.rows[0][0] - 0.5f * m.rows[0][1];
  m.rows[1][2] = ty + 0.5f - 0.5f * m.rows[1][0] - 0.5f * m.rows[1][1];
  // Finite inputs can still overflow in the products above.
  for (const auto& row : m.rows) {
    for (float value : row) {
      if (!std::isfinite(value)) throw std::runtime_error("Nonfinite generated GUI texture transform");
    }
  }
  return m;
}

// Finds the scale and offset that turn the coordinates `a` into `b`, so that a second texture can
// be sampled from the first one's coordinates. This works only when both are axis-aligned
// rectangles, which the exact comparisons demand.
GcWiiNativeTextureMatrix relative_uv(const float (&a)[4][2], const float (&b)[4][2]) {
  enum { kTopLeft, kTopRight, kBottomRight, kBottomLeft };
  for (const auto* q : {&a, &b}) {
    const auto& c = *q;
    if (c[kTopLeft][0] != c[kBottomLeft][0] || c[kTopRight][0] != c[kBottomRight][0] ||
        c[kTopLeft][1] != c[kTopRight][1] || c[kBottomLeft][1] != c[kBottomRight][1]) {
      throw std::runtime_error("Wii Menu nonrectangular UVs need another native material family");
    }
  }
  const float du = a[kTopRight][0] - a[kTopLeft][0];
  const float dv = a[kBottomLeft][1] - a[kTopLeft][1];
  // `a` is the divisor and must have extent in both directions; a collapsed `b` merely gives scale
  // 0.
  if (du == 0 || dv == 0) throw std::runtime_error("Wii Menu collapsed UVs need another native material family");
  const float su = (b[kTopRight][0] - b[kTopLeft][0]) / du;
  const float sv = (b[kBottomLeft][1] - b[kTopLeft][1]) / dv;
  // With `a` running from 0.5 to 1 and `b` from 0 to 1, the scale is 2 and the offset 0 - 0.5 * 2
  // = -1, so 0.5 maps to 0 and 1 to 1.
  const float ou = b[kTopLeft][0] - a[kTopLeft][0] * su;
  const float ov = b[kTopLeft][1] - a[kTopLeft][1] * sv;
  const GcWiiNativeTextureMatrix m{{{su, 0, ou}, {0, sv, ov}}};
  for (float value : {su, sv, ou, ov}) {
    if (!std::isfinite(value)) throw std::runtime_error("Nonfinite Wii Menu relative coordinates");
  }
  return m;
}

u32 Coordinates::sets() const { return quad != nullptr ? quad->sets : in.byte(pane + kPictureSetCount); }
u32 Coordinates::storage() const { return in.word(pane + kPictureSets); }
// `k` counts in the vertex order of the prepared quad; `kGuestCorner` turns it into the guest's
// corner order. With a quad input the storage address is ignored, so callers may pass 0.
void Coordinates::corner(u32 storage_address, u32 set, u32 k, float& s, float& t) const {
  if (quad != nullptr) {
    s = in.finite(quad->uv[set][k][0]);
    t = in.finite(quad->uv[set][k][1]);
    return;
  }
  const u32 at = storage_address + kSetBytes * set + 8 * kGuestCorner[k];
  s = in.real(at);
  t = in.real(at + 4);
}

// Serves both a Picture pane, when `quad` is null, and a quad given by the caller, whose geometry,
// colours and coordinates replace the pane's own. Geometry, colours and matrices are common to
// both paths; the texture work then goes to `program_material` or to `family_records`.
WiiMenuPicture prepare_impl(const Reader& in, u32 pane, u32 draw_info, const WiiMenuView& view, const QuadInput* quad,
                            bool program_path) {
  WiiMenuPicture p{};
  p.pane = pane;
  u32 material;
  if (quad == nullptr) {
    if (in.word(pane + kPaneClass) != in.classes().picture) throw std::runtime_error("Unbound Wii Menu pane class");
    material = in.word(pane + kPaneMaterial);
  } else {
    material = quad->material;
  }
  p.material = material;
  // Comes after the class check, so a wrong pane is refused even when nothing would be visible. A
  // skipped picture holds just its pane and material.
  if (view.scissor_width == 0 || view.scissor_height == 0 || material == 0) {
    p.skip = 1;
    return p;
  }

  const MaterialPlan plan = plan_material(in, pane, material, program_path, p);
  const MaterialSections& at = plan.info.sections;

  // Without a channel control section both colour and alpha come from the vertices.
  u8 color_source = kSourceVertex, alpha_source = kSourceVertex;
  if (plan.info.capacity.channel_control()) {
    const u8* channel = in.bytes(at.channel_control, 2);
    color_source = channel[0];
    alpha_source = channel[1];
    for (u8 source : {color_source, alpha_source}) {
      if (source != kSourceVertex && source != kSourceMaterial)
        throw std::runtime_error("Invalid Wii Menu color source");
    }
  }
  u8 material_color[4] = {255, 255, 255, 255};
  if (plan.info.capacity.material_color()) std::memcpy(material_color, in.bytes(at.material_color, 4), 4);

  float width, height;
  if (quad == nullptr) {
    width = in.real(pane + kPaneWidth);
    height = in.real(pane + kPaneHeight);
    // Written as negations so that NaN is refused along with negative sizes. A caller's quad may
    // have a negative size and need only be finite.
    if (!(width >= 0) || !(height >= 0)) throw std::runtime_error("Invalid Wii Menu quad size");
  } else {
    width = quad->width;
    height = quad->height;
    if (!std::isfinite(width) || !std::isfinite(height)) throw std::runtime_error("Invalid Wii Menu quad size");
  }
  const u32 position = in.byte(pane + kPaneBasePosition);
  if (position > 8) throw std::runtime_error("Invalid Wii Menu pane origin");
  float x0, y0;
  if (quad != nullptr) {
    x0 = quad->x;
    y0 = quad->y;
  } else {
    // The remainder picks the column and the quotient the row. Position 4 on a 200 x 100 pane
    // gives -100 and -50, centred on the origin; position 8 gives -200 and -100.
    x0 = static_cast<float>(position % 3) * (-width / 2);
    y0 = static_cast<float>(position / 3) * (-height / 2);
  }
  if (!std::isfinite(x0) || !std::isfinite(y0)) throw std::runtime_error("Nonfinite Wii Menu quad origin");
  const float corners[4][2] = {{x0, y0}, {x0 + width, y0}, {x0 + width, y0 + height}, {x0, y0 + height}};

  const u32 pane_alpha = in.byte(pane + kPaneAlpha);
  const u8* guest_colors = quad == nullptr ? in.bytes(pane + kPictureColors, 16) : nullptr;
  // These equations get white vertices in place of the colours read here. A mask keeps them only
  // in its raster colour mode.
  const bool white_rgb = plan.equation == Equation::kSingleTexture || plan.equation == Equation::kCutout ||
                         plan.equation == Equation::kAdd || plan.equation == Equation::kProduct ||
                         (plan.equation == Equation::kMask && plan.mask_mode != kGcWiiNativeMaskRasterColor);
  // Not the same list: cutout and add keep the computed alpha, and a mask loses it in any mode.
  const bool white_alpha = plan.equation == Equation::kSingleTexture || plan.equation == Equation::kMask ||
                           plan.equation == Equation::kProduct;
  for (u32 k = 0; k < 4; ++k) {
    float* v = p.vertices[k];
    v[0] = corners[k][0];
    v[1] = corners[k][1];
    v[2] = 0;
    const u8* vertex = quad != nullptr ? quad->colors[k] : guest_colors + 4 * kGuestCorner[k];
    const u8* rgb = color_source == kSourceVertex ? vertex : material_color;
    for (u32 c = 0; c < 3; ++c) v[3 + c] = white_rgb ? 1.0f : static_cast<float>(rgb[c]) / 255.0f;
    const u32 alpha = alpha_source == kSourceVertex ? vertex[3] : material_color[3];
    // The product is cut to a whole number of 255ths before the float division: 128 and 128 give
    // 16384 / 255 = 64, hence 64/255.
    v[6] = white_alpha ? 1.0f : static_cast<float>(alpha * pane_alpha / 255) / 255.0f;
  }

  float m[3][4];
  for (u32 r = 0; r < 3; ++r) {
    for (u32 c = 0; c < 4; ++c) m[r][c] = in.real(pane + kPaneMatrix + 4 * (4 * r + c));
  }
  if (in.byte(draw_info + kInfoFlags) & kInfoMultiplyView) multiply_view(in, draw_info, m);
  const float top = in.real(draw_info + kInfoViewTop);
  const float bottom = in.real(draw_info + kInfoViewBottom);
  if (bottom - top < 0) {
    // Negates column 1, the pane's local y axis, and leaves the translation alone. A view with top
    // 228 and bottom -228 takes this branch.
    for (auto& row : m) row[1] = -row[1];
  }
  std::memcpy(p.draw.model_view, m, sizeof m);
  apply_view(view, p.draw);

  // Leaves before the fixed path's coordinate checks, whose limits would refuse materials meant
  // for a program.
  if (program_path) {
    program_material(in, pane, quad, plan.info, p);
    return p;
  }
  if (!plan.uses_texture) return p;

  const Coordinates coords{in, pane, quad};
  const u32 maps_count = plan.info.count.texture_maps();
  const u32 sets = coords.sets();
  const u32 storage = quad == nullptr ? coords.storage() : 0;
  TextureMaps maps{};
  maps.count = maps_count;
  for (u32 n = 0; n < maps_count; ++n) {
    if (sets < 1 || sets > kMaxSets) throw std::runtime_error("Missing Wii Menu texture coordinates");
    const Generator generator = read_generator(in, plan.info, n, sets, kFixedGenerators);
    const GcWiiNativeTextureMatrix& t = generator.matrix;
    maps.matrices[n] = t;
    for (u32 k = 0; k < 4; ++k) {
      float s, tt;
      coords.corner(storage, generator.set, k, s, tt);
      // Both forms are kept for `family_records`: the raw coordinates and those after the map's
      // transform.
      maps.unmapped[n][k][0] = s;
      maps.unmapped[n][k][1] = tt;
      maps.mapped[n][k][0] = t.rows[0][0] * s + t.rows[0][1] * tt + t.rows[0][2];
      maps.mapped[n][k][1] = t.rows[1][0] * s + t.rows[1][1] * tt + t.rows[1][2];
    }
    maps.textures[n] = texture(in, at.texture_objects + 32 * n);
  }
  // The vertices have room for one coordinate pair, so the primary map takes it, already
  // transformed; the other maps reach the draw through `maps`.
  const u32 primary = plan.primary_map;
  p.draw.texture = maps.textures[primary];
  for (u32 k = 0; k < 4; ++k) {
    p.vertices[k][7] = maps.mapped[primary][k][0];
    p.vertices[k][8] = maps.mapped[primary][k][1];
  }
  family_records(in, plan, maps, p);
  return p;
}

// Source 4 is the first coordinate set. A generator of type 1 with source 5 and matrix 33 reads
// set 1 through transform 1. The caller supplies the messages, so that each path can word its own
// refusals.
Generator read_generator(const Reader& in, const MaterialInfo& material, u32 n, u32 sets,
                         const GeneratorMessages& messages) {
  const u8* generator = in.bytes(material.sections.generators + 4 * n, 3);
  if (generator[0] != kGeneratorMatrix2x4 || generator[1] < kSourceFirstSet ||
      static_cast<u32>(generator[1] - kSourceFirstSet) >= sets) {
    throw std::runtime_error(messages.unsupported);
  }
  Generator out{static_cast<u32>(generator[1] - kSourceFirstSet), {{{1, 0, 0}, {0, 1, 0}}}};
  const u8 matrix = generator[2];
  if (matrix != kIdentityMatrix) {
    if (matrix < kFirstSrtMatrix || matrix > kLastSrtMatrix || (matrix - kFirstSrtMatrix) % 3 != 0) {
      throw std::runtime_error(messages.invalid_matrix);
    }
    const u32 srt = (matrix - kFirstSrtMatrix) / 3u;
    if (srt >= material.count.texture_srts()) throw std::runtime_error(messages.missing_transform);
    // Twenty bytes are the five floats that `texture_transform` reads.
    out.matrix = texture_transform(in, material.sections.texture_srts + 20 * srt);
  }
  return out;
}

// Only a `MaterialFamily` refusal leads to the second attempt, which starts over with a fresh
// picture on the program path. Other errors, and those of the second attempt, reach the caller.
WiiMenuPicture prepare_with_retry(const Reader& in, u32 pane, u32 draw_info, const WiiMenuView& view,
                                  const QuadInput* quad) {
  try {
    return prepare_impl(in, pane, draw_info, view, quad, false);
  } catch (const MaterialFamily&) {
    return prepare_impl(in, pane, draw_info, view, quad, true);
  }
}

}  // namespace sablon::menu

#include <string_view>

#include "renderer/orlith/gx/enum_format.hpp"
#include "renderer/orlith/gx/shader/sections.hpp"

namespace orlith::gx::shader {
namespace {

enum class NbtSlice : u32 { Binormal = 1, Tangent = 2 };

// A WGSL expression for a byte offset, the buffer it applies to and whether the data there is
// little-endian. The buffer names are string literals, so the view stays valid after the call
// returns.
struct Address {
  std::string expr;
  std::string_view buffer;
  bool le;
};

std::string_view bool_text(bool value) { return value ? "true" : "false"; }

// The array offsets are twelve words declared as three vectors.
std::string array_start(u32 attr) {
  const u32 k = attr - GX_VA_POS;
  return fmt::format("ubuf.array_start[{}][{}]", k / 4, k % 4);
}

// index_offset moves within the vertex to select another index, while element_offset moves within
// the data itself. For an indexed attribute the index is read from vbuf and multiplied by the
// array stride to give an offset into abuf. Direct data lies in the vertex, so both offsets are
// added to one address.
Address attr_address(const AttrConfig& cfg, u32 attr, std::string_view vidx, u32 stride, u32 index_offset,
                     u32 element_offset) {
  // Matrix indices have no array (their descriptor field is one bit); an indexed one would name an
  // array offset before the first.
  if (attr < GX_VA_POS && cfg.type != GX_DIRECT) refuse("unhandled vtx attr type {}", cfg.type);
  switch (cfg.type) {
    case GX_DIRECT:
      return {fmt::format("ubuf.vtx_start + {} * {}u + {}u", vidx, stride, index_offset + cfg.offset + element_offset),
              "vbuf", false};
    case GX_INDEX8:
      return {fmt::format("{} + raw_fetch_u8_1(&vbuf, ubuf.vtx_start + {} * {}u + {}u) * {}u + {}u", array_start(attr),
                          vidx, stride, index_offset + cfg.offset, cfg.arrayStride, element_offset),
              "abuf", cfg.arrayLittleEndian != 0};
    case GX_INDEX16:
      return {fmt::format("{} + raw_fetch_u16_1(&vbuf, ubuf.vtx_start + {} * {}u + {}u, false) * {}u + {}u",
                          array_start(attr), vidx, stride, index_offset + cfg.offset, cfg.arrayStride, element_offset),
              "abuf", cfg.arrayLittleEndian != 0};
    default: refuse("unhandled vtx attr type {}", cfg.type);
  }
}

void check_count(u32 count) {
  if (count < 1 || count > 4) refuse("unhandled vtx attr count {}", count);
}

// Two and three components are put together from single fetches two bytes apart; counts 1 and 4 go
// to a fetcher of that width.
std::string fetch_fixed16_attr(std::string_view base, const AttrConfig& cfg, const Address& a) {
  const auto single = [&](u32 offset) {
    return fmt::format("{}_1(&{}, {} + {}u, {}u, {})", base, a.buffer, a.expr, offset, cfg.frac, bool_text(a.le));
  };
  if (cfg.count == 2) return fmt::format("vec2f({}, {})", single(0), single(2));
  if (cfg.count == 3) return fmt::format("vec3f({}, {}, {})", single(0), single(2), single(4));
  check_count(cfg.count);
  return fmt::format("{}_{}(&{}, {}, {}u, {})", base, cfg.count, a.buffer, a.expr, cfg.frac, bool_text(a.le));
}

std::string fetch_attr(const AttrConfig& cfg, const Address& a) {
  switch (cfg.compType) {
    case GX_U8:
    case GX_S8:
      check_count(cfg.count);
      return fmt::format("{}_{}(&{}, {}, {}, {})", cfg.compType == GX_U8 ? "fetch_u8" : "fetch_s8", cfg.count, a.buffer,
                         a.expr, cfg.frac, bool_text(a.le));
    case GX_U16: return fetch_fixed16_attr("fetch_u16", cfg, a);
    case GX_S16: return fetch_fixed16_attr("fetch_s16", cfg, a);
    case GX_F32:
      check_count(cfg.count);
      return fmt::format("fetch_f32_{}(&{}, {}, {})", cfg.count, a.buffer, a.expr, bool_text(a.le));
    // The packed type 5 is a colour format: read as four bytes it would give a position, normal or
    // coordinate of the wrong width, which no program compiles. The guest can still name it.
    default: refuse("fetch_attr: Unimplemented {}", static_cast<GXCompType>(cfg.compType));
  }
}

// Indexed by the component type, so the order must follow the GX colour formats from RGB565 = 0 to
// RGBA8 = 5.
constexpr std::string_view kColorFetchers[] = {"fetch_rgb565", "fetch_rgb8",  "fetch_rgbx8",
                                               "fetch_rgba4",  "fetch_rgba6", "fetch_rgba8"};

std::string fetch_color_attr(const AttrConfig& cfg, const Address& a) {
  if (cfg.compType >= std::size(kColorFetchers)) {
    refuse("fetch_color_attr: Unimplemented {}", static_cast<GXCompType>(cfg.compType));
  }
  return fmt::format("{}(&{}, {}, {})", kColorFetchers[cfg.compType], a.buffer, a.expr, bool_text(a.le));
}

// An absent attribute yields the fallback of vtx_attr, which lets the expansion code ask for the
// matrix index without testing for it. An absent position is refused there.
std::string attr_load(const ShaderConfig& config, u32 attr, std::string_view vidx) {
  const AttrConfig& cfg = config.attrs[attr];
  if (cfg.type == GX_NONE) return vtx_attr(config, attr);
  const Address a = attr_address(cfg, attr, vidx, config.vertexStride, 0, 0);
  // Matrix indices count rows, three to a matrix, so a stored 6 selects matrix 2. A byte of 255
  // gives 85, which is why the table lookups clamp the value.
  if (attr == GX_VA_PNMTXIDX) return fmt::format("(raw_fetch_u8_1(&{}, {}) / 3u)", a.buffer, a.expr);
  if (attr < GX_VA_POS) return fmt::format("raw_fetch_u8_1(&{}, {})", a.buffer, a.expr);
  if (attr == GX_VA_POS) {
    const std::string value = fetch_attr(cfg, a);
    return cfg.count == 2 ? fmt::format("vec3f({}, 0.0)", value) : value;
  }
  if (attr == GX_VA_NRM) {
    AttrConfig normal = cfg;
    if (normal.count >= 4) normal.count = 3;
    return fetch_attr(normal, a);
  }
  if (attr == GX_VA_CLR0 || attr == GX_VA_CLR1) return fetch_color_attr(cfg, a);
  if (attr <= GX_VA_TEX7) {
    const std::string value = fetch_attr(cfg, a);
    return cfg.count == 1 ? fmt::format("vec2f({}, 0.0)", value) : value;
  }
  refuse("attr_load: Unimplemented {}", static_cast<GXAttr>(attr));
}

// Reads the binormal or tangent through a copy of the normal's attribute, whose count is cut to 3
// so that a three-component fetch is chosen. Only a normal with a count of 9 is accepted.
std::string attr_load_nbt_slice(const ShaderConfig& config, NbtSlice slice, std::string_view vidx) {
  AttrConfig cfg = config.attrs[GX_VA_NRM];
  if (cfg.type == GX_NONE || cfg.count != 9) {
    refuse("attr_load_nbt_slice: GX_TG_BINRM/TANGENT requires GX_NRM_NBT or GX_NRM_NBT3");
  }
  const u32 n = static_cast<u32>(slice);
  // For two-byte components the binormal begins 2 * 1 * 3 = 6 bytes into the element and the
  // tangent at 12.
  const u32 element = comp_type_size(GX_VA_NRM, cfg.compType) * n * 3;
  // With nbt3 set each vector has its own index in the vertex, so the step is n bytes for 8-bit
  // indices and 2n for 16-bit ones: the tangent's 16-bit index is 4 bytes past the first.
  // Otherwise one index serves all three.
  const u32 index = cfg.nbt3 == 0 ? 0 : cfg.type == GX_INDEX8 ? n : cfg.type == GX_INDEX16 ? 2 * n : 0;
  const Address a = attr_address(cfg, GX_VA_NRM, vidx, config.vertexStride, index, element);
  cfg.count = 3;
  return fetch_attr(cfg, a);
}

// Bump generators match for either value of source, because they need both vectors. Generators
// whose coordinate is not sampled are passed over, and so cannot force an NBT normal on a draw.
bool needs_binormal_or_tangent(const ShaderConfig& config, const ShaderInfo& info, u32 source) {
  for (u32 i = 0; i < kMaxTexGens; ++i) {
    if (!has_bit(info.sampledTexCoords, i)) continue;
    const TexGenConfig& g = config.texGens[i];
    if (g.src == source || (g.type >= kTexGenBump0 && g.type < kTexGenSrtg)) return true;
  }
  return false;
}

void point_expansion(Sections& out) {
  std::string& s = out.vertexHead;
  emit(s, "let clip = vec4f(mv_pos, 1.0) * ubuf.proj;");
  emit(s, "let viewport_scale = ubuf.render_viewport_size / max(ubuf.logical_viewport_size, vec2f(1.0));");
  emit(s, "let point_size = ubuf.line_width * min(viewport_scale.x, viewport_scale.y);");
  emit(s, "let x_sign = select(-1.0, 1.0, (vidx & 1u) != 0u);");
  emit(s, "let y_sign = select(-1.0, 1.0, vidx >= 2u);");
  emit(s, "let offset_px = vec2f(x_sign, y_sign) * (point_size / 2.0);");
  // NDC spans two units across the viewport, hence the factor 2: 3 pixels in a width of 600 are
  // 0.01. Multiplying by clip.w below cancels the perspective divide, so the size stays constant
  // in pixels.
  emit(s, "let offset_ndc = (offset_px * 2.0) / ubuf.render_viewport_size;");
  emit(s, "out.pos = vec4f(clip.xy + offset_ndc * clip.w, clip.zw);");
}

void line_expansion(Sections& out) {
  std::string& s = out.vertexHead;
  emit(s, "let clip_a = vec4f(mv_pos_a, 1.0) * ubuf.proj;");
  emit(s, "let clip_b = vec4f(mv_pos_b, 1.0) * ubuf.proj;");
  emit(s, "let ndc_a = clip_a.xy / clip_a.w;");
  emit(s, "let ndc_b = clip_b.xy / clip_b.w;");
  emit(s, "let viewport_scale = ubuf.render_viewport_size / max(ubuf.logical_viewport_size, vec2f(1.0));");
  emit(s, "let delta_px = (ndc_b - ndc_a) / 2.0 * ubuf.render_viewport_size;");
  // When both ends nearly coincide on screen the direction has no usable length to normalise, so a
  // horizontal one is taken.
  emit(s, "let dir_px = select(vec2f(1.0, 0.0), normalize(delta_px), dot(delta_px, delta_px) > 1e-10);");
  emit(s, "let perp_px = vec2f(-dir_px.y, dir_px.x);");
  emit(s, "let line_width = ubuf.line_width * min(viewport_scale.x, viewport_scale.y);");
  emit(s, "let offset_px = perp_px * (line_width / 2.0) * select(-1.0, 1.0, (vidx & 1u) != 0u);");
  emit(s, "let offset_ndc = (offset_px * 2.0) / ubuf.render_viewport_size;");
  emit(s, "let clip_base = select(clip_a, clip_b, use_b);");
  emit(s, "out.pos = vec4f(clip_base.xy + offset_ndc * clip_base.w, clip_base.zw);");
}

// Each point or line segment is one instance of four vertices.
void expansion_prologue(const ShaderConfig& config, u32 mode, std::string& s) {
  // Both paths declare in_vidx, in_pos, in_pnmtxidx and mv_pos, and the line path adds the
  // positions of both ends. The attribute loads and expansion functions use these names, so this
  // text has to come first.
  if (mode == static_cast<u32>(PrimitiveMode::Points)) {
    emit(s, "let in_vidx = iidx;");
    emit(s, "let in_pos = {};", attr_load(config, GX_VA_POS, "in_vidx"));
    emit(s, "let in_pnmtxidx = {};", attr_load(config, GX_VA_PNMTXIDX, "in_vidx"));
    emit(s, "let mv_pos = vec4f(in_pos, 1.0) * ubuf.postex_mtx[min(in_pnmtxidx, {}u)];", kPosTexMatrices - 1);
    return;
  }
  emit(s, "let use_b = vidx >= 2u;");
  // Separate lines take two vertices per instance, while strips advance by one: instance 3 reads
  // vertices 6 and 7 for Lines, 3 and 4 otherwise.
  emit(s, "let vidx_a = iidx * {}u;", mode == static_cast<u32>(PrimitiveMode::Lines) ? 2 : 1);
  emit(s, "let vidx_b = vidx_a + 1u;");
  emit(s, "let in_vidx = select(vidx_a, vidx_b, use_b);");
  emit(s, "let pos_a = {};", attr_load(config, GX_VA_POS, "vidx_a"));
  emit(s, "let pos_b = {};", attr_load(config, GX_VA_POS, "vidx_b"));
  emit(s, "let in_pos = select(pos_a, pos_b, use_b);");
  emit(s, "let pnmtxidx_a = {};", attr_load(config, GX_VA_PNMTXIDX, "vidx_a"));
  emit(s, "let pnmtxidx_b = {};", attr_load(config, GX_VA_PNMTXIDX, "vidx_b"));
  emit(s, "let in_pnmtxidx = select(pnmtxidx_a, pnmtxidx_b, use_b);");
  emit(s, "let mv_pos_a = vec4f(pos_a, 1.0) * ubuf.postex_mtx[min(pnmtxidx_a, {}u)];", kPosTexMatrices - 1);
  emit(s, "let mv_pos_b = vec4f(pos_b, 1.0) * ubuf.postex_mtx[min(pnmtxidx_b, {}u)];", kPosTexMatrices - 1);
  emit(s, "let mv_pos = select(mv_pos_a, mv_pos_b, use_b);");
}

}  // namespace

// Gives the text that stands for an attribute in later expressions: its local name if the vertex
// has it, else a default. Position and the texture matrix indices have no default and are refused
// when absent.
std::string vtx_attr(const ShaderConfig& config, u32 attr) {
  if (attr > GX_VA_TEX7) refuse("unhandled vtx attr {}", attr);
  const bool present = config.attrs[attr].type != GX_NONE;
  if (attr == GX_VA_PNMTXIDX) return present ? "in_pnmtxidx" : "ubuf.current_pnmtx";
  if (attr < GX_VA_POS) {
    if (!present) refuse("unmapped vtx attr {}", attr);
    return fmt::format("in_texmtxidx{}", attr - GX_VA_TEX0MTXIDX);
  }
  if (attr == GX_VA_POS) {
    if (!present) refuse("unmapped vtx attr {}", attr);
    return "in_pos";
  }
  if (attr == GX_VA_NRM) return present ? "in_nrm" : "vec3f(1.0, 0.0, 0.0)";
  if (attr <= GX_VA_CLR1) return present ? fmt::format("in_clr{}", attr - GX_VA_CLR0) : "vec4f(0.0, 0.0, 0.0, 0.0)";
  return present ? fmt::format("in_tex{}_uv", attr - GX_VA_TEX0) : "vec2f(0.0, 0.0)";
}

void vertex_head(const ShaderConfig& config, const ShaderInfo& info, Sections& out) {
  std::string& s = out.vertexHead;
  const u32 mode = info.primitive_mode();
  // Matrix indices come from the vertex (up to 85); the uniform tables are shorter.
  const u32 last_pos = kPosTexMatrices - 1;
  const u32 last_nrm = kNormalMatrices - 1;
  if (mode != 0) {
    expansion_prologue(config, mode, s);
  } else if (config.attrs[GX_VA_PNMTXIDX].type == GX_NONE) {
    emit(s, "let in_pnmtxidx = ubuf.current_pnmtx;");
  }
  for (u32 attr = 0; attr <= GX_VA_TEX7; ++attr) {
    if (config.attrs[attr].type == GX_NONE) continue;
    // The prologue has declared these two, and WGSL does not allow a second declaration of a name
    // in the same scope.
    if (mode != 0 && (attr == GX_VA_PNMTXIDX || attr == GX_VA_POS)) continue;
    emit(s, "let {} = {};", vtx_attr(config, attr), attr_load(config, attr, mode != 0 ? "in_vidx" : "vidx"));
  }
  const std::string_view vidx = mode != 0 ? "in_vidx" : "vidx";
  if (needs_binormal_or_tangent(config, info, kTexGenSrcBinormal)) {
    emit(s, "let in_binrm = {};", attr_load_nbt_slice(config, NbtSlice::Binormal, vidx));
  }
  if (needs_binormal_or_tangent(config, info, kTexGenSrcTangent)) {
    emit(s, "let in_tangent = {};", attr_load_nbt_slice(config, NbtSlice::Tangent, vidx));
  }
  if (mode == 0) {
    emit(s, "let mv_pos = vec4f({}, 1.0) * ubuf.postex_mtx[min(in_pnmtxidx, {}u)];", vtx_attr(config, GX_VA_POS),
         last_pos);
    emit(s, "out.pos = vec4f(mv_pos, 1.0) * ubuf.proj;");
  } else if (mode == static_cast<u32>(PrimitiveMode::Points)) {
    point_expansion(out);
  } else {
    line_expansion(out);
  }
  emit(s, "out.pos.z = -out.pos.z;");
  emit(s, "let nrm_tmp = vec4f({}, 0.0) * ubuf.nrm_mtx[min(in_pnmtxidx, {}u)];", vtx_attr(config, GX_VA_NRM), last_nrm);
  // A normal of nearly zero length is passed on as it is, since normalising it would divide by
  // zero.
  emit(s, "let mv_nrm = select(nrm_tmp, normalize(nrm_tmp), dot(nrm_tmp, nrm_tmp) > 1e-10);");
}

}  // namespace orlith::gx::shader

/*
 * Writes the WGSL text of one TEV stage; the stage number n goes into the names of its locals, so
 * several stages can share one function body. emit_indirect_texture sets up the base coordinate,
 * adds the indirect lookup, lets emit_translation turn it into an offset, then wraps, adds and
 * samples. The text assigns tevcoord, rawtextemp, textemp, alphabump and rastemp without declaring
 * them, so the surrounding shader must do so. emit_bump_raster reads alphabump and therefore
 * belongs after the lookup that sets it.
 */
#include "renderer/gxcore/shaders/indirect_code.hpp"

#include <algorithm>
#include <array>

namespace gxnative::gxcore::shaders {

namespace {

// By offset format: 8, 5, 4 or 3 bits.
constexpr std::array<unsigned, 4> kAlphaShift = {0, 5, 4, 3};
// Drops the low bits that the bump alpha uses: in format 1 a sample of 181 gives the offset 181 >>
// 3 = 22, while its low three bits become the bump alpha (181 << 5) & 248 = 160.
constexpr std::array<unsigned, 4> kOffsetShift = {0, 3, 4, 5};
// The indirect sample is read as alpha, blue, green: x is alpha, y blue, z green.
constexpr std::array<char, 4> kBumpComponent = {'?', 'x', 'y', 'z'};
constexpr std::array<char, 3> kOffsetComponent = {'x', 'y', 'z'};
constexpr unsigned kMatrixStatic = 0;
constexpr unsigned kMatrixScaledS = 1;
constexpr unsigned kMatrixScaledT = 2;
constexpr unsigned kLastWrap = 5;

std::string wrap(const std::string& name, unsigned mode) {
  if (mode == 0) return name;
  if (mode > kLastWrap) return "0";
  // The mask keeps whole texels below a power of two plus the seven fractional bits: mode 1 gives
  // 32767 (256 texels), mode 5 gives 2047 (16 texels).
  return fmt::format("({} & {})", name, ((256u >> (mode - 1)) << 7) - 1);
}

void emit_translation(std::string& out, const TevStageKey& s, unsigned n) {
  const unsigned format = s.ind_format & 3;
  emit(out, "    var ind_coord{0} = ind_raw{0} >> vec3u({1}u);\n", n, kOffsetShift[format]);
  // Full 8-bit offsets are centred around zero, so 128 becomes 0; the shorter formats get 1 added
  // instead. Each bit of ind_bias switches this on for one component.
  const int bias = format == 0 ? -128 : 1;
  for (unsigned k = 0; k < 3; ++k) {
    if ((s.ind_bias & (1u << k)) != 0) emit(out, "    ind_coord{}.{} += {};\n", n, kOffsetComponent[k], bias);
  }
  // Each matrix takes two rows: index 1 starts at row 0, index 2 at row 2, index 3 at row 4. Index
  // 0 would wrap around in the subtraction, so the caller must leave it out.
  const unsigned m = std::min(2u * (s.ind_matrix_index - 1u), 4u);
  if (s.ind_matrix_id == kMatrixStatic) {
    emit(out,
         "    var ind_trans{0} = vec2i(psc.indtexmtx[{1}].x * ind_coord{0}.x + psc.indtexmtx[{1}].y * ind_coord{0}.y + "
         "psc.indtexmtx[{1}].z * ind_coord{0}.z, psc.indtexmtx[{2}].x * ind_coord{0}.x + psc.indtexmtx[{2}].y * "
         "ind_coord{0}.y + psc.indtexmtx[{2}].z * ind_coord{0}.z) >> vec2u(3u);\n",
         n, m, m + 1);
  } else if (s.ind_matrix_id == kMatrixScaledS || s.ind_matrix_id == kMatrixScaledT) {
    // Here the offset scales the stage's own coordinate instead of going through the matrix: an
    // offset of 128 yields half of base_coord before the final scale.
    emit(out, "    var ind_trans{0} = (base_coord{0} * vec2i(ind_coord{0}.{1})) >> vec2u(8u);\n", n,
         s.ind_matrix_id == kMatrixScaledS ? 'x' : 'y');
  } else {
    emit(out, "    var ind_trans{} = vec2i(0,0);\n", n);
  }
  // The scale is a signed shift: right for positive values, left for negative ones.
  emit(out,
       "    if (psc.indtexmtx[{1}].w >= 0) {{ ind_trans{0} = ind_trans{0} >> vec2u(u32(psc.indtexmtx[{1}].w)); }} "
       "else {{ ind_trans{0} = ind_trans{0} << vec2u(u32(-psc.indtexmtx[{1}].w)); }}\n",
       n, m);
}

}  // namespace

void emit_indirect_texture(std::string& out, const ShaderKey& key, const KeyFacts& f, const TevStageKey& s,
                           unsigned n) {
  const bool samples = stage_samples(key, s);
  const unsigned u = f.unit_of(s.tevorders_texmap);
  if (samples) {
    emit(out, "    let stage_dims{0} = vec2i(gx_texdims(psc.texdims[{1}].xy, textureDimensions(tex{1})));\n", n, u);
    emit(out, "    let base_coord{} = fixpoint_uv{};\n", n, texcoord_or_zero(key, s.tevorders_texcoord));
    emit(out, "    var stage_uv{0} = vec2f(base_coord{0}) / (vec2f(stage_dims{0}) * 128.0);\n", n);
  }
  const bool lookup = stage_indirect_lookup(key, s);
  bool translated = false;
  if (lookup) {
    const IndStageKey& ind = key.ind_stages[s.ind_stage];
    const unsigned v = f.unit_of(ind.texmap);
    const unsigned w = texcoord_or_zero(key, ind.texcoord);
    emit(out, "    let ind_coord_scaled{} = fixpoint_uv{} >> vec2u({}u, {}u);\n", n, w, ind.scale_s & 31,
         ind.scale_t & 31);
    emit(out,
         "    let ind_uv{0} = vec2f(ind_coord_scaled{0}) / (gx_texdims(psc.texdims[{1}].xy, textureDimensions(tex{1})) "
         "* "
         "128.0);\n",
         n, v);
    emit(out, "    let ind_raw{0} = vec3i(round(textureSample(tex{1}, samp{1}, ind_uv{0}).abg * 255.0));\n", n, v);
    if (s.ind_bump_alpha != 0) {
      emit(out, "    alphabump = (ind_raw{}.{} << {}u) & 248;\n", n, kBumpComponent[s.ind_bump_alpha & 3],
           kAlphaShift[s.ind_format & 3]);
    }
    // A stage can look up the indirect texture for its bump alpha alone; then no ind_trans is
    // declared and the translation below must be the zero vector.
    if (s.ind_matrix_index != 0 && samples) {
      emit_translation(out, s, n);
      translated = true;
    }
  }
  // The bump alpha is already written at this point, so a stage without a texture can still supply
  // it. tevcoord stays as it was for a later accumulating stage.
  if (!samples) {
    out += key.num_tex_gens != 0 ? "    textemp = vec4i(255,255,255,255);\n" : "    textemp = vec4i(0,0,0,0);\n";
    return;
  }
  emit(out, "    let wrapped{0} = vec2i({1}, {2});\n", n, wrap(fmt::format("base_coord{}.x", n), s.ind_wrap_s),
       wrap(fmt::format("base_coord{}.y", n), s.ind_wrap_t));
  const std::string translation = translated ? fmt::format("ind_trans{}", n) : "vec2i(0,0)";
  emit(out, "    tevcoord {} wrapped{} + {};\n", s.ind_add_prev != 0 ? "+=" : "=", n, translation);
  // Keep the coordinate a signed 24-bit value.
  out += "    tevcoord = (tevcoord << vec2u(8u)) >> vec2u(8u);\n";
  emit(out, "    stage_uv{0} = vec2f(tevcoord) / (vec2f(stage_dims{0}) * 128.0);\n", n);
  emit(out, "    rawtextemp = vec4i(round(textureSample(tex{0}, samp{0}, stage_uv{1}) * 255.0));\n", u, n);
  emit(out, "    textemp = rawtextemp.{};\n", swizzle(s.tex_swap));
}

void emit_bump_raster(std::string& out, const TevStageKey& s) {
  // Channel 5 uses the five-bit value as it is, at most 248; otherwise the top bits are repeated
  // below, so 248 becomes 248 | 7 = 255.
  const char* value = s.tevorders_colorchan == 5 ? "alphabump" : "(alphabump | (alphabump >> 5))";
  emit(out, "    rastemp = vec4i({0},{0},{0},{0}).{1};\n", value, swizzle(s.ras_swap));
}

}  // namespace gxnative::gxcore::shaders
